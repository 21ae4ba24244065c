// Anti-aliased lines into a 24-bit buffer, for the cell borders of the voronoi effect.
#pragma once

#include <cstdint>

namespace zent::morrow {

struct LineColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// Inclusive clip rectangle in buffer columns and stored rows.
struct LineClip {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
};

// Pixel (x, y) lies at y x stride + 3x. Vertical and horizontal lines are drawn solid and
// without their last pixel; others spread each step over the two nearest pixels.
void DrawAALine(uint8_t* pixels, int32_t x0, int32_t y0, int32_t x1, int32_t y1, LineColour colour, int32_t stride,
                const LineClip& clip);

}  // namespace zent::morrow
