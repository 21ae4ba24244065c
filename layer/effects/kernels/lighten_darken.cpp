/*
 * Shifts pixels by luma in two ways. The spread pair adds the gap between a pixel's luma and the
 * extreme of its neighbourhood to all three channels, reading one buffer and writing another. The
 * scan line passes need no copy: they rewrite single pixels in place, adding a fraction of each
 * pixel's own luma. Columns work on what the rows pass left, so a pixel on both kinds of line is
 * shaded twice, the second time from its already shaded value.
 */
#include "layer/effects/kernels/lighten_darken.h"

#include <algorithm>
#include <cmath>

namespace zent::kernels {
namespace {

// Selects which side of the threshold qualifies, max or min over the neighbours, and whether the
// shifted channel is clamped before the blend.
enum class Spread { Light, Dark };

// Extreme luma of the 3x3 neighbourhood: columns from 0 up to the area's right edge, rows
// over the whole target, the pixel itself included.
float NeighbourhoodLuma(const KernelFrame& frame, const uint8_t* source, int32_t x, int32_t y, float start,
                        Spread spread) {
    // Starting from the pixel's own rounded luma fixes the sign of the later shift: at least 0 for
    // Light, at most 0 for Dark.
    float extreme = start;
    const int32_t lastDx = std::min(frame.area.lastColumn - x, 1);
    const int32_t lastDy = std::min(frame.height - 1 - y, 1);
    for (int32_t dx = std::max(-x, -1); dx <= lastDx; ++dx) {
        for (int32_t dy = std::max(-y, -1); dy <= lastDy; ++dy) {
            const float luma = LumaRgb(source + PixelOffset(x + dx, y + dy, frame.stride));
            extreme = spread == Spread::Light ? std::max(extreme, luma) : std::min(extreme, luma);
        }
    }
    return extreme;
}

void SpreadKernel(const KernelFrame& frame, const uint8_t* source, int32_t threshold, Spread spread) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t x, int32_t y) {
        const uint8_t* before = source + PixelOffset(x, y, frame.stride);
        const int32_t luma = Nearest(LumaRgb(before));
        // A luma equal to the threshold qualifies in both modes.
        if (spread == Spread::Light ? luma < threshold : luma > threshold) return;
        // Own luma 100 and a brightest neighbour of 140 give a shift of 40: channels 90, 100, 110
        // become 130, 140, 150 before the blend.
        const float shift = NeighbourhoodLuma(frame, source, x, y, static_cast<float>(luma), spread) - luma;
        for (int32_t channel = 0; channel < 3; ++channel) {
            const float c = before[channel];
            int32_t changed = TruncToInt(c + shift);
            // Lightening may leave 255 before the blend; the final clamp takes it back.
            if (spread == Spread::Dark) changed = std::clamp(changed, 0, 255);
            pixel[channel] = TruncToByte(ClampLevel(FusedBlend(s, static_cast<float>(changed), c)));
        }
    });
}

float LumaFactor(const ScanlineSettings& settings) {
    // 50 gives -0.5 and darkens, 100 gives 0 and shifts nothing, 150 gives 0.5 and brightens.
    return static_cast<float>(settings.percent) / 100.0f - 1.0f;
}

void ShadeLinePixel(uint8_t* pixel, float factor, float s) {
    // Taken once before the loop, because the loop overwrites the bytes the luma comes from. With
    // factor -0.5, luma 200 takes 100 off each channel, and a channel of 60 stops at 0.
    const float shift = static_cast<float>(Nearest(LumaRgb(pixel))) * factor;
    for (int32_t channel = 0; channel < 3; ++channel) {
        const float c = pixel[channel];
        const int32_t changed = std::clamp(TruncToInt(c + shift), 0, 255);
        pixel[channel] = TruncToByte(FusedBlend(s, static_cast<float>(changed), c));
    }
}

void ShadeLineAt(const KernelFrame& frame, int32_t x, int32_t y, float factor) {
    const std::ptrdiff_t offset = PixelOffset(x, y, frame.stride);
    if (!IsAreaLocked(frame.areaMask, offset)) {
        ShadeLinePixel(frame.pixels + offset, factor, frame.strength);
    }
}

// First line column for the columns pass: the spacing counts from the column after `left`.
int32_t FirstLineColumn(const KernelFrame& frame, float spacing) {
    // Counting whole steps from the area, not the clip, keeps the line positions independent of
    // the clip. A clip starting 10 columns into the area with spacing 4 gives 3 steps, so 3 * 4 +
    // 1 = 13 columns after the area's first.
    const float steps =
        std::ceil(static_cast<float>(frame.clip.firstColumn - frame.area.firstColumn) / spacing);
    return TruncToInt(steps * spacing + static_cast<float>(frame.area.firstColumn + 1));
}

void ShadeColumnLine(const KernelFrame& frame, int32_t x, int32_t thickness, float factor) {
    const int32_t width = std::min(thickness, frame.clip.lastColumn - x + 1);
    for (int32_t column = std::max(x, frame.clip.firstColumn); column < x + width; ++column) {
        for (int32_t y = frame.clip.firstRow; y <= frame.clip.lastRow; ++y) {
            ShadeLineAt(frame, column, y, factor);
        }
    }
}

}  // namespace

void LightenKernel(const KernelFrame& frame, const uint8_t* source, int32_t threshold) {
    SpreadKernel(frame, source, threshold, Spread::Light);
}

void DarkenKernel(const KernelFrame& frame, const uint8_t* source, int32_t threshold) {
    SpreadKernel(frame, source, threshold, Spread::Dark);
}

void ScanRowsKernel(const KernelFrame& frame, const ScanlineSettings& settings) {
    const ClipRect clip = frame.clip;
    // A spacing of 0 would also divide by zero below and keep the row loop from ever advancing.
    if (clip.IsEmpty() || settings.rowSpacing <= 0) return;
    const float spacing = static_cast<float>(settings.rowSpacing);
    const float factor = LumaFactor(settings);
    const int32_t top = frame.area.firstRow;
    const float steps = std::ceil(static_cast<float>(clip.firstRow - top) / spacing);
    const int32_t firstLine = TruncToInt(steps * spacing + static_cast<float>(top + 1));
    // Work is split by column, so where rowThickness exceeds rowSpacing one worker shades the
    // overlapping rows in order and no two workers touch the same pixel.
    ParallelFor(clip.firstColumn, clip.lastColumn, [&](int32_t x) {
        for (int32_t y = firstLine; y <= clip.lastRow; y = TruncToInt(static_cast<float>(y) + spacing)) {
            const int32_t rows = std::min(settings.rowThickness, clip.lastRow - y + 1);
            for (int32_t row = std::max(y, clip.firstRow); row < y + rows; ++row) {
                ShadeLineAt(frame, x, row, factor);
            }
        }
    });
}

void ScanColumnsKernel(const KernelFrame& frame, const ScanlineSettings& settings) {
    const ClipRect clip = frame.clip;
    if (clip.IsEmpty() || settings.columnSpacing <= 0) return;
    const float spacing = static_cast<float>(settings.columnSpacing);
    const float factor = LumaFactor(settings);
    const int32_t step = settings.columnSpacing;
    const int32_t first = FirstLineColumn(frame, spacing);
    if (settings.columnThickness <= step) {
        // Lines share no column here: spacing 4 with thickness 4 covers x to x + 3, and the next
        // line starts at x + 4.
        ParallelForStep(first, clip.lastColumn, step,
                        [&](int32_t x) { ShadeColumnLine(frame, x, settings.columnThickness, factor); });
        return;
    }
    // Lines thicker than their spacing overlap; in order they shade the overlap twice, which
    // parallel workers could not do without racing on the same pixels.
    for (int32_t x = first; x <= clip.lastColumn; x += step) {
        ShadeColumnLine(frame, x, settings.columnThickness, factor);
    }
}

void ApplyScanlines(const KernelFrame& frame, const ScanlineSettings& settings) {
    ScanRowsKernel(frame, settings);
    ScanColumnsKernel(frame, settings);
}

}  // namespace zent::kernels
