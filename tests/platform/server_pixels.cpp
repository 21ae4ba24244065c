/*
 * Copies a window's pixels back from the X server through XGetImage and packs them as three bytes
 * a pixel, red first.
 */
#include "tests/platform/server_pixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

std::vector<uint8_t> ServerPixels(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo wm;
    // SDL checks this version before it fills the struct, so it is set first.
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return {};
    XImage* image = XGetImage(wm.info.x11.display, wm.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red is taken from bits 16 to 23, green from 8 to 15, blue from 0 to 7.
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb.insert(rgb.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                   static_cast<uint8_t>(pixel)});
        }
    XDestroyImage(image);
    return rgb;
}
