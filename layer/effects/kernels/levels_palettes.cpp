/*
 * Recolours pixels by gamma, brightness and contrast, tint, luma bands, inversion, level tables or
 * the nearest palette entry. Apart from HistogramKernel, which only counts levels, each kernel
 * walks the unlocked pixels of the clip and works out a new level per channel. Except for gamma,
 * that level is mixed with the old one by frame.strength. The kernels keep no state between calls.
 * Three-element arrays here are in B, G, R order, so one index serves both the settings and the
 * pixel bytes.
 */
#include "layer/effects/kernels/levels_palettes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zent::kernels {
namespace {

// The old level's share of a mix: 200 at strength 0.25 keeps 150. Callers copy the level before
// they overwrite the channel.
float KeepOf(float level, float s) { return level - s * level; }

// Both limits belong to the middle band: with 100 and 200, lumas 100 and 200 are between, 99 is
// below and 201 above. The upper limit is tested first, so if it is smaller than the lower one, no
// luma is between.
const BandColour& BandFor(const BinarySettings& settings, int32_t luma) {
    if (settings.upper < luma) return settings.above;
    if (settings.lower <= luma) return settings.between;
    return settings.below;
}

// Only exact white and black count; a single channel at 254 or 1 makes the pixel an ordinary one.
bool IsKeptExtreme(const uint8_t* pixel, const PaletteOptions& options) {
    const bool white = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
    const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
    return (options.keepWhite && white) || (options.keepBlack && black);
}

// Sum of the channel differences, at most 3 x 255 = 765 for entries on 0 .. 255.
int32_t NearestDistance(const uint8_t* pixel, const PaletteRecord& palette, int32_t k) {
    return std::abs(pixel[0] - palette.blue[k]) + std::abs(pixel[1] - palette.green[k]) +
           std::abs(pixel[2] - palette.red[k]);
}

// Green and red count 1.2 times as much as blue.
int32_t WeightedDistance(const uint8_t* pixel, const PaletteRecord& palette, int32_t k) {
    const int32_t greenRed = std::abs(pixel[1] - palette.green[k]) + std::abs(pixel[2] - palette.red[k]);
    // Dropping the fraction makes more ties: a green difference of 1 gives 1.2 and so 1, as near
    // as a blue difference of 1. The order of the palette then decides.
    return TruncToInt(1.2 * greenRed + std::abs(pixel[0] - palette.blue[k]));
}

// The first of equally near entries wins; an empty palette falls back to entry 0.
template <class DistanceFn>
void PaletteKernel(const KernelFrame& frame, const PaletteRecord& palette, const PaletteOptions& options,
                   int32_t startDistance, DistanceFn&& distance) {
    const float s = frame.strength;
    // Limits the search to 256 entries whatever count the record carries; a negative one counts as
    // empty.
    const int32_t count = std::clamp(palette.count, 0, 256);
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        // Kept pixels skip the mix as well, so the strength has no effect on them.
        if (IsKeptExtreme(pixel, options)) return;
        int32_t best = 0;
        int32_t bestDistance = startDistance;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t d = distance(pixel, palette, k);
            // Must stay a strict comparison: with <= the last of equally near entries would win.
            if (d < bestDistance) {
                bestDistance = d;
                best = k;
            }
        }
        const float levels[3] = {static_cast<float>(palette.blue[best]),
                                 static_cast<float>(palette.green[best]),
                                 static_cast<float>(palette.red[best])};
        for (int32_t c = 0; c < 3; ++c) {
            const float level = pixel[c];
            // The limit matters when the strength exceeds 1: at 1.5, level 50 towards 255 gives
            // 382.5 - 25 = 357.5, which is held at 255.
            pixel[c] = TruncToByte(ClampLevel(s * levels[c] + KeepOf(level, s)));
        }
    });
}

void AddHistograms(LevelHistogram& into, const LevelHistogram& from) {
    for (int32_t i = 0; i < 256; ++i) {
        into.blue[i] += from.blue[i];
        into.green[i] += from.green[i];
        into.red[i] += from.red[i];
    }
}

}  // namespace

void GammaKernel(const KernelFrame& frame, float gammaPercent) {
    // Above 100 brightens and below 100 darkens: 200 gives exponent 0.5, which takes level 64 to
    // about 127.7. At 100 the exponent is 1. The strength is not read here.
    const float exponent = 100.0f / gammaPercent;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        for (int32_t c = 0; c < 3; ++c) {
            pixel[c] =
                TruncToByte(ClampLevel(255.0f * std::pow(static_cast<float>(pixel[c]) * kInv255, exponent)));
        }
    });
}

void BriconKernel(const KernelFrame& frame, const BriconSettings& settings) {
    const float s = frame.strength;
    const float contrast[3] = {settings.blueContrast, settings.greenContrast, settings.redContrast};
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        // One shift for all three channels, proportional to the pixel's luma: luma 100 at
        // brightness 0.2 adds 20, and black stays black before the contrast step. It is taken
        // before the loop overwrites the channels it depends on.
        const float shift = static_cast<float>(RoundedLumaGrb(pixel)) * settings.brightness;
        for (int32_t c = 0; c < 3; ++c) {
            const float level = pixel[c];
            // Not limited to 0 .. 255 yet, so contrast can bring a level back into range: 300 at
            // contrast 0.5 gives 213.5, where limiting first would give 191.
            const float brightened = static_cast<float>(TruncToInt(level + shift));
            // Contrast pivots on 127, not 127.5 or 128.
            const float contrasted = ClampLevel((brightened - 127.0f) * contrast[c] + 127.0f);
            pixel[c] = TruncToByte(s * contrasted + KeepOf(level, s));
        }
    });
}

void MonoKernel(const KernelFrame& frame, const TintFactors& tint) {
    const float s = frame.strength;
    const float factors[3] = {tint.blue, tint.green, tint.red};
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        // Read once before the channel loop; inside it, later channels would see a luma made of
        // already tinted ones.
        const float luma = static_cast<float>(RoundedLumaGrb(pixel));
        for (int32_t c = 0; c < 3; ++c) {
            const float level = pixel[c];
            pixel[c] = TruncToByte(s * (luma * factors[c]) + KeepOf(level, s));
        }
    });
}

void BinaryKernel(const KernelFrame& frame, const BinarySettings& settings) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        // The whole pixel takes one band's colour, chosen from its luma before any channel is
        // written. At strength 1 nothing of the old colour is left.
        const BandColour& band = BandFor(settings, RoundedLumaGrb(pixel));
        const float levels[3] = {band.blue, band.green, band.red};
        for (int32_t c = 0; c < 3; ++c) pixel[c] = TruncToByte(DoubleFusedMix(s, pixel[c], levels[c]));
    });
}

void InvertKernel(const KernelFrame& frame) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        for (int32_t c = 0; c < 3; ++c) {
            const float level = pixel[c];
            // At strength 0.5 every level meets at 127.5, since half of 255 - level plus half of
            // level is constant.
            pixel[c] = TruncToByte(s * (255.0f - level) + KeepOf(level, s));
        }
    });
}

// Counts over the given cell rather than frame.clip, and adds to what the histogram already holds,
// so a caller who wants fresh counts must clear it first.
void HistogramKernel(const KernelFrame& frame, const ClipRect& cell, LevelHistogram& histogram) {
    if (cell.IsEmpty()) return;
    // Each block of columns counts into its own histogram; they are added once all have finished.
    const int64_t bytes = (int64_t{cell.lastColumn} - cell.firstColumn + 1) * (int64_t{cell.lastRow} - cell.firstRow + 1) * 3;
    // One block per kParallelWorkBytes of pixels, but no more than there are threads; a small cell
    // gets a single block. The counts are whole numbers, so the number of blocks does not change
    // the result.
    const auto blocks = static_cast<int32_t>(std::clamp<int64_t>(bytes / kParallelWorkBytes, 1, KernelThreadCount()));
    std::vector<LevelHistogram> counts(static_cast<std::size_t>(blocks));
    ParallelFor(0, blocks - 1, [&](int32_t block) {
        const IterationBlock columns = SplitBlock(cell.firstColumn, cell.lastColumn, blocks, block);
        // Its own element for each block, so counting needs no lock or atomic.
        LevelHistogram& count = counts[static_cast<std::size_t>(block)];
        for (int32_t x = columns.first; x <= columns.last; ++x) {
            for (int32_t y = cell.firstRow; y <= cell.lastRow; ++y) {
                const std::ptrdiff_t offset = PixelOffset(x, y, frame.stride);
                if (IsAreaLocked(frame.areaMask, offset)) continue;
                const uint8_t* pixel = frame.pixels + offset;
                ++count.blue[pixel[0]];
                ++count.green[pixel[1]];
                ++count.red[pixel[2]];
            }
        }
    });
    for (const LevelHistogram& count : counts) AddHistograms(histogram, count);
}

void LevelLookupKernel(const KernelFrame& frame, const LevelTables& tables) {
    const float s = frame.strength;
    const std::array<uint8_t, 256>* perChannel[3] = {&tables.blue, &tables.green, &tables.red};
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        for (int32_t c = 0; c < 3; ++c) {
            const float level = pixel[c];
            // The table is indexed with the old level, read before this assignment replaces it. At
            // strength 1 the table's entry is written unmixed.
            pixel[c] = TruncToByte(s * static_cast<float>((*perChannel[c])[pixel[c]]) + KeepOf(level, s));
        }
    });
}

void PaletteNearestKernel(const KernelFrame& frame, const PaletteRecord& palette,
                          const PaletteOptions& options) {
    // The start value only has to exceed every real distance, at most 765 for entries on 0 .. 255,
    // so that the first entry always beats it.
    PaletteKernel(frame, palette, options, 99999, NearestDistance);
}

void PaletteWeightedKernel(const KernelFrame& frame, const PaletteRecord& palette,
                           const PaletteOptions& options) {
    // Here the largest distance is 1.2 x 510 + 255 = 867, again far below the start value.
    PaletteKernel(frame, palette, options, 999999, WeightedDistance);
}

}  // namespace zent::kernels
