#pragma once

struct SDL_Window;

namespace platform {

// Full screen on the desktop asks the window manager to cover the display with the window.
// Where none runs (a kiosk, a bare X session) nobody does, and the window keeps its size while
// SDL lays out a display-sized picture into it: there the window is moved and sized to the
// display's bounds itself. Elsewhere (a window manager, another video driver) nothing happens.
void CoverDisplayWithoutWindowManager(SDL_Window* window);

}  // namespace platform
