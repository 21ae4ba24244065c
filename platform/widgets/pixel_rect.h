#pragma once

namespace platform {

// A place inside a dialog's client area, or on the game picture, in pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

}  // namespace platform
