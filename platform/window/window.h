#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/end_signals.h"
#include "platform/window/messages.h"

namespace platform {

struct Message {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t window = 0;  // 0 the main window, else a further top-level window
};

// The main window's procedure: every message the pump takes goes through it.
using WindowProcedure = intptr_t (*)(const Message&);

// A plug-in's hook on the main window, standing for subclassing: the hook added last sees
// each message first and either answers it (the message goes no further) or returns nothing
// to pass it on to the older hooks and then the procedure.
using WindowHook = std::optional<intptr_t> (*)(const Message&);
void AddWindowHook(WindowHook hook);  // a hook already in the chain stays where it is
void RemoveWindowHook(WindowHook hook);

// Each frame the main window is given goes through the hooks as a Paint message whose lParam
// points to this record: a hook holds back the painting of part of the window by adding a
// rectangle (game pixels, right and bottom one past the last pixel), or of all of it.
struct PaintUpdate {
    struct Box {
        int left, top, right, bottom;
    };
    std::vector<Box> held;
    bool wholeHeld = false;
};

// Headless: SDL's dummy video driver, no visible window, the main window always in front.
// False too where no display opened and only SDL's off-screen or dummy driver would run.
bool InitDisplay(bool headless);
bool IsHeadless();
// The display the environment names, for a message on a failed start.
std::string DisplayNamed();

// Creates the main window centred on the display with a client area of the game's size.
void CreateMainWindow(int clientWidth, int clientHeight, WindowProcedure procedure);
void ResizeMainWindow(int clientWidth, int clientHeight);  // keeps it centred
void ShowMainWindow();
// Desktop full screen with the picture scaled and its aspect kept; false when refused.
bool SetFullScreen(bool on);
// Minimises the main window; headless there is nothing to minimise.
void MinimizeMainWindow();
// Restores the main window and brings it in front of the desktop's other windows.
void RaiseMainWindow();
void SetMainWindowTitle(std::string_view cp932Title);
// Sends Destroy to the procedure at once, as the engine's shutdown relies on.
void DestroyMainWindow();
bool MainWindowExists();
// Whether the main window has been shown and draws with a renderer (never headless).
bool MainWindowOnScreen();
// A pending end signal (see end_signals.h) goes to the procedure as EndSession, past the
// message filters, and the program ends: the procedure ends it, or else it ends with code 0.
// A time limit passed on the real clock ends the program as the clock ends it.
// The pump serves it on every take; loops that do not pump call it themselves, the interpreter
// before every statement, so the look at the request is inline.
void EndOnSignal();
inline void ServiceEndSignal() {
    if (EndAsked()) EndOnSignal();
}

// Accelerator table: a key with Alt becomes a Command message with `command` in wParam.
void AddAccelerator(int virtualKey, bool alt, uint16_t command);

// Takes one message (input, posted, timer or scripted), applies the accelerators and
// dispatches it; 1 when a message was handled, 0 when none was waiting.
int ProcessOneMessage();
// The same, but sleeps 5 ms when nothing was waiting.
int ProcessOneMessageOrSleep();
void PostMessage(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
// Queued for the window the message names.
void PostWindowMessage(const Message& message);
// Hands a message to the main window at once, as the system's send does: through the widget
// layer, the hooks and the procedure (no accelerators: those apply to queued keys only).
intptr_t SendToMainWindow(const Message& message);
// Removes the first waiting message with an id in [first, last], leaving the others.
std::optional<Message> RemoveMessage(uint32_t first, uint32_t last);
// The last message the procedure received.
const Message& LastMessage();

// Window timers post Timer messages with the id in wParam while the queue is idle; a timer of
// a further window names it.
void SetTimer(uint32_t id, uint32_t intervalMs, uint32_t window = 0);
void KillTimer(uint32_t id, uint32_t window = 0);

// Input state, counted only while one of the program's windows has the focus.
bool IsMainWindowForeground();
uint16_t AsyncKeyState(int virtualKey);  // 0x8000 while held
void PointerPosition(int& x, int& y);    // game pixels
// Moves the pointer to a point of the game picture; the tracked position follows at once.
void WarpPointer(int x, int y);

// The input method: on, typed text comes composed through it (SDL text input); off, keys type
// their plain characters directly, as with the system's input method switched off.
void SetInputMethodOn(bool on);
bool InputMethodOn();

// Puts code page 932 text on the system clipboard; false when the clipboard cannot be had.
bool SetClipboardText(std::string_view cp932Text);
// The clipboard's text as code page 932, empty when it holds none.
std::string ClipboardText();

// Shows a bottom-up 24-bit BGR picture of the game's size; also what `shot` captures.
void PresentFrame(const uint8_t* pixels, int width, int height, int stride);
// Writes what the window shows as a PNG file (UTF-8 path); false on failure.
bool SaveWindowPicture(const std::string& utf8Path);
// The whole client area as the player sees it, the menu bar included; headless the same as
// the picture.
bool SaveWindowScreen(const std::string& utf8Path);

// Scripted input enters the queue as if the player made it.
void InjectInput(const Message& message);
void InjectKey(int virtualKey, bool down, uint32_t window = 0);

}  // namespace platform
