#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/messages.h"

namespace platform {

struct Message {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The main window's procedure: every message the pump takes goes through it.
using WindowProcedure = intptr_t (*)(const Message&);

// Headless: SDL's dummy video driver, no visible window, the main window always in front.
bool InitDisplay(bool headless);
bool IsHeadless();

// Creates the main window centred on the display with a client area of the game's size.
void CreateMainWindow(int clientWidth, int clientHeight, WindowProcedure procedure);
void ResizeMainWindow(int clientWidth, int clientHeight);  // keeps it centred
void ShowMainWindow();
// Desktop full screen with the picture scaled and its aspect kept; false when refused.
bool SetFullScreen(bool on);
// Minimises the main window; headless there is nothing to minimise.
void MinimizeMainWindow();
void SetMainWindowTitle(std::string_view cp932Title);
// Sends Destroy to the procedure at once, as the engine's shutdown relies on.
void DestroyMainWindow();
bool MainWindowExists();
// A pending end signal (see end_signals.h) goes to the procedure as EndSession, past the
// message filters, and the program ends: the procedure ends it, or else it ends with code 0.
// The pump serves it on every take; loops that do not pump call it themselves.
void ServiceEndSignal();

// Accelerator table: a key with Alt becomes a Command message with `command` in wParam.
void AddAccelerator(int virtualKey, bool alt, uint16_t command);

// Takes one message (input, posted, timer or scripted), applies the accelerators and
// dispatches it; 1 when a message was handled, 0 when none was waiting.
int ProcessOneMessage();
// The same, but sleeps 5 ms when nothing was waiting.
int ProcessOneMessageOrSleep();
void PostMessage(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
// Removes the first waiting message with an id in [first, last], leaving the others.
std::optional<Message> RemoveMessage(uint32_t first, uint32_t last);
// The last message the procedure received.
const Message& LastMessage();

// Window timers post Timer messages with the id in wParam while the queue is idle.
void SetTimer(uint32_t id, uint32_t intervalMs);
void KillTimer(uint32_t id);

// Input state, counted only while the main window has the focus.
bool IsMainWindowForeground();
uint16_t AsyncKeyState(int virtualKey);  // 0x8000 while held
void PointerPosition(int& x, int& y);    // game pixels
// Moves the pointer to a point of the game picture; the tracked position follows at once.
void WarpPointer(int x, int y);

// Puts code page 932 text on the system clipboard; false when the clipboard cannot be had.
bool SetClipboardText(std::string_view cp932Text);
// The clipboard's text as code page 932, empty when it holds none.
std::string ClipboardText();

// Shows a bottom-up 24-bit BGR picture of the game's size; also what `shot` captures.
void PresentFrame(const uint8_t* pixels, int width, int height, int stride);
// Writes what the window shows as a PNG file (UTF-8 path); false on failure.
bool SaveWindowPicture(const std::string& utf8Path);

// Scripted input enters the queue as if the player made it.
void InjectInput(const Message& message);
void InjectKey(int virtualKey, bool down);

}  // namespace platform
