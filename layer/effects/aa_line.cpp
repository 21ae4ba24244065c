/*
 * Draws a line by its direction: vertical and horizontal ones as solid runs, sloped ones by
 * stepping along the longer axis and sharing each step between two neighbouring pixels. DrawAALine
 * picks the path and swaps x and y for steep lines, which BlendPair swaps back when it writes.
 * Pixels of both paths pass the same clip test before the buffer is touched.
 */
#include "layer/effects/aa_line.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::morrow {
namespace {

struct LineTarget {
    uint8_t* pixels;
    int32_t stride;
    LineClip clip;
    LineColour colour;

    // The only bounds check before a write, so the clip rectangle must lie inside the buffer;
    // outside the rectangle the result is null and the pixel is dropped.
    uint8_t* At(int32_t x, int32_t y) const {
        if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return nullptr;
        return pixels + kernels::PixelOffset(x, y, stride);
    }

    void Set(int32_t x, int32_t y) const {
        if (uint8_t* p = At(x, y)) {
            p[0] = colour.blue;
            p[1] = colour.green;
            p[2] = colour.red;
        }
    }

    void Blend(int32_t x, int32_t y, double weight) const {
        uint8_t* p = At(x, y);
        if (p == nullptr) return;
        const float w = static_cast<float>(std::min(weight, 1.0));
        const uint8_t levels[3] = {colour.blue, colour.green, colour.red};
        for (int c = 0; c < 3; ++c) {
            const float old = p[c];
            p[c] = kernels::TruncToByte(old - w * old + w * static_cast<float>(levels[c]));
        }
    }

    // Blends the two pixels across the line at one step of the major axis.
    void BlendPair(int32_t along, double position, double weight, bool yMajor) const {
        // A position of 3.25 gives pixel 3 three quarters of the weight and pixel 4 one quarter.
        const int32_t near = kernels::TruncToInt(position);
        const double fraction = position - near;
        if (yMajor) {
            Blend(near, along, (1.0 - fraction) * weight);
            Blend(near + 1, along, fraction * weight);
        } else {
            Blend(along, near, (1.0 - fraction) * weight);
            Blend(along, near + 1, fraction * weight);
        }
    }
};

// Wu's method along the major axis a (the other axis b); coordinates already swapped for y-major.
void DrawSloped(const LineTarget& target, double a0, double b0, double a1, double b1, bool yMajor) {
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    // The caller has already taken out lines with equal ends on either axis, so the divisor is not
    // zero, and the slope stays within -1 to 1.
    const double gradient = (b1 - b0) / (a1 - a0);
    const int32_t firstEnd = kernels::TruncToInt(a0 + 0.5);
    const double firstB = b0 + gradient * (firstEnd - a0);
    // Whole-number ends, as DrawAALine passes them, get half weight: for a0 = 2, 1 - (2.5 - 2) =
    // 0.5.
    target.BlendPair(firstEnd, firstB, 1.0 - ((a0 + 0.5) - firstEnd), yMajor);
    const int32_t lastEnd = kernels::TruncToInt(a1 + 0.5);
    const double lastB = b1 + gradient * (lastEnd - a1);
    target.BlendPair(lastEnd, lastB, (a1 + 0.5) - lastEnd, yMajor);
    double b = firstB + gradient;
    for (int32_t a = firstEnd + 1; a < lastEnd; ++a, b += gradient) target.BlendPair(a, b, 1.0, yMajor);
}

}  // namespace

void DrawAALine(uint8_t* pixels, int32_t x0, int32_t y0, int32_t x1, int32_t y1, LineColour colour, int32_t stride,
                const LineClip& clip) {
    const LineTarget target{pixels, stride, clip, colour};
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    // Two identical end points land here too and draw nothing, as the last pixel is left out.
    if (dx == 0.0) {
        const int32_t last = std::min(std::max(y0, y1), clip.bottom + 1);
        for (int32_t y = std::max(std::min(y0, y1), clip.top); y < last; ++y) target.Set(x0, y);
    } else if (dy == 0.0) {
        const int32_t last = std::min(std::max(x0, x1), clip.right + 1);
        for (int32_t x = std::max(std::min(x0, x1), clip.left); x < last; ++x) target.Set(x, y0);
    } else if (std::fabs(dx) > std::fabs(dy)) {
        DrawSloped(target, x0, y0, x1, y1, false);
    } else {
        DrawSloped(target, y0, x0, y1, x1, true);
    }
}

}  // namespace zent::morrow
