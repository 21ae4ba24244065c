// What the neighbourhood filters (blur, edge, painterly, bilateral and glow kernels) share:
// the target with its cell and clip, the compact cell copy, and the sampling helpers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels {

// The current cell: columns cellLeft .. cellRight, rows 0 .. height - 1.
struct CellSpan {
    int32_t cellLeft = 0;
    int32_t cellRight = -1;
    int32_t height = 0;

    constexpr int32_t Width() const { return cellRight - cellLeft + 1; }
    constexpr int32_t ClampColumn(int32_t x) const { return std::clamp(x, cellLeft, cellRight); }
    constexpr int32_t ClampRow(int32_t y) const { return std::clamp(y, 0, height - 1); }
    // A window reach past the cell's size sees nothing more, and bounding it keeps position +-
    // reach inside int for any script radius.
    constexpr int32_t LimitReach(int32_t radius) const { return std::min(radius, std::max(Width(), height)); }
};

struct FilterTarget {
    uint8_t* pixels = nullptr;
    int32_t stride = 0;
    const uint8_t* areaMask = nullptr;
    CellSpan cell;
    ClipRect clip;
    float strength = 1.0f;
};

// A 24-bit image laid out so that target column x, row y sits at
// y x stride + (x - columnBase) x 3: the compact cell copy has columnBase = cellLeft, a copy
// laid out like the target has columnBase = 0.
struct WorkImage {
    uint8_t* bytes = nullptr;
    int32_t stride = 0;
    int32_t columnBase = 0;

    uint8_t* At(int32_t x, int32_t y) const { return bytes + PixelOffset(x - columnBase, y, stride); }
};

// A filter's visit writes only what belongs to the pixel it is handed, so the order of the
// visits never changes a result. Threads share the clip rectangle out by rows: rows lie side
// by side in memory, whereas neighbouring columns share cache lines on every row, which
// threads writing them would keep taking from each other.
template <class PixelFn>
void ForEachClipPixel(const FilterTarget& target, bool skipLocked, PixelFn&& fn) {
    const ClipRect& clip = target.clip;
    if (clip.IsEmpty()) return;
    ParallelFor(clip.firstRow, clip.lastRow, [&](int32_t y) {
        for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
            const std::ptrdiff_t offset = PixelOffset(x, y, target.stride);
            if (!skipLocked || !IsAreaLocked(target.areaMask, offset)) fn(x, y, target.pixels + offset);
        }
    });
}

// The unlocked pixels of the clip rectangle, the usual visit of a filter.
template <class PixelFn>
void ForEachOpenClipPixel(const FilterTarget& target, PixelFn&& fn) {
    ForEachClipPixel(target, true, fn);
}

// The first locked column among x .. last of a row of the area mask, or last + 1. Masks are
// mostly clear, so eight pixels' bytes are looked at together while they are all zero.
inline int32_t NextLockedColumn(const uint8_t* maskRow, int32_t x, int32_t last) {
    constexpr int32_t kGroup = 8;
    for (; x <= last; ++x) {
        while (last - x + 1 >= kGroup) {
            // Three words read one by one stay in registers; an array of them went through memory.
            const uint8_t* group = maskRow + PixelOffset(x, 0, 0);
            uint64_t first, second, third;
            std::memcpy(&first, group, sizeof(first));
            std::memcpy(&second, group + 8, sizeof(second));
            std::memcpy(&third, group + 16, sizeof(third));
            if ((first | second | third) != 0) break;
            x += kGroup;
        }
        if (x > last || maskRow[PixelOffset(x, 0, 0)] != 0) return x;
    }
    return x;
}

// The runs of unlocked pixels among columns first .. last of row y, each as (first, last).
template <class RunFn>
void ForEachOpenRun(const FilterTarget& target, int32_t y, int32_t first, int32_t last, RunFn&& fn) {
    if (target.areaMask == nullptr) {
        if (first <= last) fn(first, last);
        return;
    }
    const uint8_t* maskRow = target.areaMask + PixelOffset(0, y, target.stride);
    for (int32_t x = first; x <= last;) {
        while (x <= last && maskRow[PixelOffset(x, 0, 0)] != 0) ++x;
        const int32_t runFirst = x;
        x = NextLockedColumn(maskRow, x, last);
        if (runFirst < x) fn(runFirst, x - 1);
    }
}

// The filter mix of a channel: s x effect + (1 - s) x before, clamped to a byte.
inline uint8_t FilterMixByte(float before, float effect, float s) {
    return TruncToByte(FilterStrengthMix(before, effect, s));
}

// Offsets k, step d apart, that keep position + k x d inside first .. last; k within -r .. r.
struct OffsetRange {
    int32_t first;
    int32_t last;
};
inline OffsetRange StepOffsets(int32_t position, int32_t first, int32_t last, int32_t radius, int32_t step) {
    return {std::max(-radius, -((position - first) / step)), std::min(radius, (last - position) / step)};
}

// Weighted average of B, G, R along a line of samples sampleStep bytes apart, normalised by
// the weights of the samples taken; weights point at the centre entry.
inline void WeightedAverage(const uint8_t* centre, std::ptrdiff_t sampleStep, OffsetRange range, const float* weights,
                            float average[3]) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float weightSum = 0.0f;
    for (int32_t k = range.first; k <= range.last; ++k) {
        const uint8_t* sample = centre + k * sampleStep;
        const float w = weights[k];
        for (int c = 0; c < 3; ++c) sum[c] = std::fma(w, static_cast<float>(sample[c]), sum[c]);
        weightSum += w;
    }
    const float scale = 1.0f / weightSum;
    for (int c = 0; c < 3; ++c) average[c] = sum[c] * scale;
}

// Sobel gradient of one channel with clamped neighbours: the edge pixel repeats itself.
struct Gradient {
    float gx;
    float gy;
};
inline Gradient SobelGradient(const WorkImage& image, const CellSpan& cell, int32_t x, int32_t y, int channel) {
    static constexpr int kSobelX[3][3] = {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}};
    static constexpr int kSobelY[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
    Gradient g{0.0f, 0.0f};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const float p = image.At(cell.ClampColumn(x + dx), cell.ClampRow(y + dy))[channel];
            g.gx = std::fma(static_cast<float>(kSobelX[dy + 1][dx + 1]), p, g.gx);
            g.gy = std::fma(static_cast<float>(kSobelY[dy + 1][dx + 1]), p, g.gy);
        }
    }
    return g;
}

inline double GradientMagnitude(Gradient g) {
    const double gx = g.gx;
    const double gy = g.gy;
    return std::clamp(std::sqrt(gx * gx + gy * gy), 0.0, 255.0);
}

}  // namespace zent::kernels
