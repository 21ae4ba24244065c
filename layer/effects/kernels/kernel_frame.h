// The frame that the generator, tone and colour kernels share: the target, its lock map, the
// clip and area rectangles and the strength, plus the loops that walk the unlocked pixels.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels {

struct KernelFrame {
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    uint8_t* areaMask = nullptr;  // may be null: nothing is locked
    int32_t width = 0;            // W: the cell width for a sprite, the screen width otherwise
    int32_t height = 0;           // H
    ClipRect clip;                // where kernels may write
    ClipRect area;                // the effect area before clipping to the drawing area
    int32_t cellLeft = 0;         // first buffer column of the target's cell
    float strength = 1.0f;
};

// Halves away from zero, as the luma rounding of the old kernels did.
inline int32_t Nearest(float v) { return static_cast<int32_t>(std::lround(v)); }

// Truncation toward zero that saturates instead of overflowing for absurd script numbers.
inline int32_t TruncToInt(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

inline float ClampLevel(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

inline float LumaRgb(const uint8_t* pixel) {
    const KernelTables& t = Tables();
    return t.lumaR[pixel[2]] + t.lumaG[pixel[1]] + t.lumaB[pixel[0]];
}

// The colour kernels sum green first; the float sum differs in the last bit from LumaRgb.
inline int32_t RoundedLumaGrb(const uint8_t* pixel) {
    const KernelTables& t = Tables();
    return Nearest(t.lumaG[pixel[1]] + t.lumaR[pixel[2]] + t.lumaB[pixel[0]]);
}

// c - s*c fused first, then s*effect fused in: the mix of every kernel here that blends with a
// value it computed itself.
inline float FusedBlend(float s, float effect, float before) {
    return std::fma(s, effect, std::fma(-s, before, before));
}

// (1 - s) * before + s * target with s * target rounded to float and the fused step in double.
inline double DoubleFusedMix(float s, float before, float target) {
    return std::fma(static_cast<double>(1.0f - s), static_cast<double>(before),
                    static_cast<double>(s * target));
}

// The unlocked pixels of the clip rectangle. Each kernel writes only the pixel it is handed,
// so the order never changes a result; threads share the rectangle out by rows, which lie
// side by side in memory (columns would share cache lines on every row).
template <class PixelFn>
void ForEachOpenPixel(const KernelFrame& frame, PixelFn&& fn) {
    const ClipRect clip = frame.clip;
    if (clip.IsEmpty()) return;
    const int64_t rowBytes = (int64_t{clip.lastColumn} - clip.firstColumn + 1) * 3;
    ParallelForWhenWorthIt(clip.firstRow, clip.lastRow, rowBytes * kPixelKernelWeight, [&](int32_t y) {
        for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
            const std::ptrdiff_t offset = PixelOffset(x, y, frame.stride);
            if (!IsAreaLocked(frame.areaMask, offset)) fn(frame.pixels + offset, x, y);
        }
    });
}

}  // namespace zent::kernels
