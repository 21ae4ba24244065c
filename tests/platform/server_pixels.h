#pragma once
#include <cstdint>
#include <vector>

struct SDL_Window;

// The first `width` x `height` pixels of an SDL window on an X display as the X server holds
// them, top-down RGB; empty when the window is on no X display. Apart from the tests, since
// Xlib's macros (None, Bool) clash with names the tests use.
std::vector<uint8_t> ServerPixels(SDL_Window* window, int width, int height);
