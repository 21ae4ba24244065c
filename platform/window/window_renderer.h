#pragma once

struct SDL_Renderer;
struct SDL_Window;

namespace platform {

// The renderer that draws a window of the program: SDL's first choice, unless that is GL
// rastered in software (a machine without a working GPU driver), where SDL's own software
// renderer writing into the window's pixels costs a fraction of it; SDL's software renderer
// also where no other can be made. A renderer named in SDL_RENDER_DRIVER is taken as it is.
// Null when none can be made.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window);

}  // namespace platform
