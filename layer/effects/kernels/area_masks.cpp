/*
 * Marks pixels in an area mask, by rectangle or by hue, and converts top-down rows to stored ones.
 * The mask shares the pixels' byte offsets, so only the byte at a pixel's first channel is
 * written. Both kernels do nothing without a mask.
 */
#include "layer/effects/kernels/area_masks.h"

#include <algorithm>
#include <cmath>

#include "layer/effects/kernels/colour_models.h"

namespace zent::kernels {
namespace {

float WrappedPixelHue(const uint8_t* pixel) {
    // Pixels are stored blue, green, red, hence the reversed order.
    const Hsv hsv = HsvFromRgb(pixel[2], pixel[1], pixel[0]);
    return NormaliseTargetHue(hsv.h);
}

// The shorter way round the hue circle.
float HueDistance(float hue, float target) {
    // For hues 350 and 10 the direct way is 340 and the way round 20, so 20 is returned.
    const float direct = std::fabs(hue - target);
    const float around = 360.0f - std::fabs(target - hue);
    return around <= direct ? around : direct;
}

}  // namespace

void AddMaskKernel(const ClipRect& rectangle, int32_t stride, uint8_t* areaMask) {
    if (areaMask == nullptr) return;
    const int64_t rowBytes = int64_t{rectangle.lastColumn} - rectangle.firstColumn + 1;
    ParallelForWhenWorthIt(rectangle.firstRow, rectangle.lastRow, rowBytes, [&](int32_t y) {
        for (int32_t x = rectangle.firstColumn; x <= rectangle.lastColumn; ++x) {
            areaMask[PixelOffset(x, y, stride)] = 1;
        }
    });
}

ClipRect BufferRowsOf(const ClipRect& topDown, int32_t height) {
    // With a height of 100, rows 0 to 9 become 90 to 99; first and last swap roles.
    return {topDown.firstColumn, topDown.lastColumn, height - 1 - topDown.lastRow,
            height - 1 - topDown.firstRow};
}

float NormaliseTargetHue(float hue) {
    // Corrects one turn only: -30 becomes 330, but 800 becomes 440.
    if (hue < 0) return hue + 360.0f;
    if (hue > 360) return hue - 360.0f;
    return hue;
}

void AreaColorKernel(const KernelFrame& frame, float tolerance, float targetHue) {
    if (frame.areaMask == nullptr || frame.clip.IsEmpty()) return;
    const float target = NormaliseTargetHue(targetHue);
    const ClipRect clip = frame.clip;
    const int64_t rowBytes = (int64_t{clip.lastColumn} - clip.firstColumn + 1) * 3;
    ParallelForWhenWorthIt(clip.firstRow, clip.lastRow, rowBytes * kPixelKernelWeight, [&](int32_t y) {
        for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
            const std::ptrdiff_t offset = PixelOffset(x, y, frame.stride);
            const float distance = HueDistance(WrappedPixelHue(frame.pixels + offset), target);
            // Pixels within the tolerance are reset to 0, overwriting earlier marks.
            frame.areaMask[offset] = distance > tolerance ? 1 : 0;
        }
    });
}

}  // namespace zent::kernels
