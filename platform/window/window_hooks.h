#pragma once
#include <vector>

#include "platform/window/window.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace platform {

// How the widget layer hangs itself into the main window: it sees each message before the
// accelerators and the window procedure, draws over the game picture, and reads the SDL
// events that have no message (text composition).
struct WindowHooks {
    bool (*filterMessage)(const Message& message) = nullptr;  // true: the message is taken
    void (*drawOverlay)(SDL_Renderer* renderer) = nullptr;
    // False while drawOverlay draws nothing; otherwise the rectangle outside which it draws
    // nothing, in the client area's game pixels (the menu strip's top at 0).
    bool (*overlayBounds)(SDL_Rect& bounds) = nullptr;
    void (*rawEvent)(const SDL_Event& event) = nullptr;
    bool (*modalOpen)() = nullptr;  // a modal dialog holds the program's input
};

// Returns the hooks it replaces.
WindowHooks InstallWindowHooks(const WindowHooks& hooks);
// While a modal dialog is open every window of the program is disabled: the dialog alone
// takes input, through the main window's filter.
bool ModalDialogOpen();

// Both null in headless mode.
SDL_Window* MainSdlWindow();
SDL_Renderer* MainSdlRenderer();
void MainClientSize(int& width, int& height);
// Shows the last game picture again with whatever the overlay draws now.
void RepaintMainWindow();

// The menu bar's strip above the picture while the main window is a window (0 in full screen,
// headless, or while another window shows the picture): game pixel y lies this much lower in
// the client area. The menu bar sets the strip's height when it is attached.
int PictureTop();
void SetMenuStrip(int height);
// False while another window shows the picture instead of the main window.
bool MainWindowShownToPlayer();

// Headless shots draw with one software renderer that lives as long as the program, since the
// widget layer keeps its font texture per renderer; null when none can be made.
SDL_Renderer* ShotRenderer();
// The widgets over the picture, in game pixels of the renderer's viewport and scale.
void DrawOverlay(SDL_Renderer* renderer);
// True while the widgets draw anything over the picture.
bool OverlayShown();
// The main window's picture as top-down RGB, and a count that changes with every frame.
const std::vector<uint8_t>& MainWindowFrame();
uint64_t MainFrameSerial();

}  // namespace platform
