/*
 * Implements two smoothing filters. Paint takes three passes: an edge map, a table of window means
 * and luma ranges, then a choice that replaces each open pixel with a blend towards its calmest
 * quadrant. The first two read the target's own pixels and the third overwrites them, so both must
 * finish before it starts, and the table must be built, filled and read with one radius. Oil is a
 * single pass that reads a cell copy, so that finished pixels never enter a neighbour's window.
 */
#include "layer/effects/kernels/painterly.h"

#include <algorithm>

namespace zent::kernels {
namespace {

std::size_t StatsSize(int32_t cellWidth, int32_t height, int32_t radius) {
    // Invalid sizes give empty tables, which the statistics and choice passes test for through
    // meanB before indexing.
    if (cellWidth <= 0 || height <= 0 || radius < 0) return 0;
    // Each factor is widened before the product, so a large cell does not overflow int.
    return static_cast<std::size_t>(cellWidth + radius) * static_cast<std::size_t>(height + radius);
}

int32_t TruncatedLuma(const KernelTables& tables, const uint8_t* pixel) {
    return static_cast<int32_t>(tables.lumaG[pixel[1]] + tables.lumaR[pixel[2]] + tables.lumaB[pixel[0]]);
}

// The extremes start reversed so that the first pixel sets both. An empty window would report a
// range of -255, hence the count test before use.
struct WindowSums {
    int32_t count = 0;
    int32_t sum[3] = {0, 0, 0};
    int32_t smallest = 255;
    int32_t largest = 0;
};

// The window reaches up and left from (x, y), covering radius + 1 pixels each way before it is cut
// to the cell. x and y may lie past the right or bottom edge: at cellRight + radius only the
// column cellRight remains. Locked pixels count like any other.
WindowSums ScanWindow(const FilterTarget& target, const KernelTables& tables, int32_t x, int32_t y, int32_t radius) {
    const CellSpan& cell = target.cell;
    WindowSums window;
    for (int32_t sy = std::max(y - radius, 0); sy <= std::min(y, cell.height - 1); ++sy) {
        for (int32_t sx = std::max(x - radius, cell.cellLeft); sx <= std::min(x, cell.cellRight); ++sx) {
            const uint8_t* pixel = target.pixels + PixelOffset(sx, sy, target.stride);
            for (int c = 0; c < 3; ++c) window.sum[c] += pixel[c];
            const int32_t luma = TruncatedLuma(tables, pixel);
            window.smallest = std::min(window.smallest, luma);
            window.largest = std::max(window.largest, luma);
            ++window.count;
        }
    }
    return window;
}

}  // namespace

// The other vectors take their length from meanB, which works because meanB is declared, and
// therefore initialised, before them.
PaintStats::PaintStats(int32_t cellWidth, int32_t height, int32_t radius)
    : rowLength(cellWidth + radius),
      meanB(StatsSize(cellWidth, height, radius)),
      meanG(meanB.size()),
      meanR(meanB.size()),
      lumaRange(meanB.size()) {}

void PaintEdgeMapKernel(const FilterTarget& target, const WorkImage& edgeMap) {
    const WorkImage image{target.pixels, target.stride, 0};
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t*) {
        uint8_t* edge = edgeMap.At(x, y);
        for (int c = 0; c < 3; ++c) {
            edge[c] = static_cast<uint8_t>(GradientMagnitude(SobelGradient(image, target.cell, x, y, c)));
        }
    });
}

// Windows near the borders hold fewer pixels, so rows are handed out as threads come free.
void PaintStatsKernel(const FilterTarget& target, int32_t radius, PaintStats& stats) {
    const ClipRect& clip = target.clip;
    if (clip.IsEmpty() || radius < 0 || stats.meanB.empty()) return;
    const KernelTables& tables = Tables();
    // The choice pass looks up to radius rows down and radius columns right of a pixel, so the
    // table must be filled that far beyond the clip. With height 100 and radius 4 the last row is
    // 103, the table's last. Nothing above or left of the clip is looked up.
    const int32_t lastRow = std::min(clip.lastRow + radius, target.cell.height - 1 + radius);
    const int32_t lastColumn = std::min(clip.lastColumn + radius, target.cell.cellRight + radius);
    ParallelForDynamic(clip.firstRow, lastRow, [&](int32_t y) {
        for (int32_t x = clip.firstColumn; x <= lastColumn; ++x) {
            const WindowSums window = ScanWindow(target, tables, x, y, radius);
            // Avoids dividing by zero; the entry keeps the value it had.
            if (window.count == 0) continue;
            const std::size_t i = static_cast<std::size_t>(stats.rowLength) * y + (x - target.cell.cellLeft);
            stats.meanB[i] = window.sum[0] / window.count;
            stats.meanG[i] = window.sum[1] / window.count;
            stats.meanR[i] = window.sum[2] / window.count;
            stats.lumaRange[i] = window.largest - window.smallest;
        }
    });
}

void PaintChoiceKernel(const FilterTarget& target, const WorkImage& edgeMap, int32_t radius, const PaintStats& stats,
                       float flatFactor) {
    if (radius < 0 || stats.meanB.empty()) return;
    const float s = target.strength;
    const std::size_t down = static_cast<std::size_t>(stats.rowLength) * radius;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const std::size_t i = static_cast<std::size_t>(stats.rowLength) * y + (x - target.cell.cellLeft);
        // The windows ending at these four places are the upper left, upper right, lower left and
        // lower right quadrants, and each contains the pixel itself. With rowLength 110 and radius
        // 4 they are i, i + 4, i + 440 and i + 444.
        const std::size_t candidates[4] = {i, i + radius, i + down, i + down + radius};
        std::size_t best = candidates[0];
        for (std::size_t candidate : candidates) {
            // The smallest luma range marks the quadrant least likely to cross an edge, which
            // keeps edges sharp. The strict comparison leaves a tie to the earlier quadrant.
            if (stats.lumaRange[candidate] < stats.lumaRange[best]) best = candidate;
        }
        const int32_t mean[3] = {stats.meanB[best], stats.meanG[best], stats.meanR[best]};
        const uint8_t* edge = edgeMap.At(x, y);
        for (int c = 0; c < 3; ++c) {
            // Decided per channel, so one pixel may take full strength in red and less in blue.
            // With s 1, flatFactor 0.25 and a calm edge value, channel 100 and mean 200 give 75 +
            // 50 = 125.
            const float f = edge[c] < 168 ? s * flatFactor : s;
            pixel[c] = TruncToByte(std::fma(static_cast<float>(pixel[c]), 1.0f - f, static_cast<float>(mean[c]) * f));
        }
    });
}

namespace {

struct OilHistogram {
    std::vector<int32_t> count;
    std::vector<int64_t> sumR, sumG, sumB;  // a whole large cell of 255s passes the int range
    explicit OilHistogram(std::size_t length) : count(length), sumR(length), sumG(length), sumB(length) {}
    void Clear() {
        std::fill(count.begin(), count.end(), 0);
        std::fill(sumR.begin(), sumR.end(), 0);
        std::fill(sumG.begin(), sumG.end(), 0);
        std::fill(sumB.begin(), sumB.end(), 0);
    }
};

// Only pure white reaches the top level.
int32_t IntensityLevel(const uint8_t* sample, float levels, int32_t topLevel) {
    // The factor is slightly above one third, so rounding cannot drop white below the top level.
    // With levels 20, a channel sum of 765 gives 20, 764 gives 19 and 300 gives 7. The min keeps
    // the index inside the histogram's topLevel + 1 entries.
    const double level = static_cast<double>(sample[0] + sample[1] + sample[2]) * static_cast<double>(0.33333334f) *
                         static_cast<double>(levels) * (1.0 / 255.0);
    return std::min(static_cast<int32_t>(level), topLevel);
}

}  // namespace

void OilKernel(const FilterTarget& target, const WorkImage& cellCopy, int32_t radius, float levels) {
    const ClipRect& clip = target.clip;
    if (clip.IsEmpty() || radius < 0) return;
    const float clampedLevels = std::clamp(levels, 0.0f, 255.0f);
    const int32_t topLevel = static_cast<int32_t>(clampedLevels);
    if (topLevel < 1) return;  // no level below white to choose from
    const CellSpan& cell = target.cell;
    const int32_t reach = cell.LimitReach(radius);
    ParallelFor(clip.firstRow, clip.lastRow, [&](int32_t y) {
        // Created inside the row's task so that no two threads share counts; it is reused along
        // the row, which is why each pixel clears it first.
        OilHistogram histogram(static_cast<std::size_t>(topLevel) + 1);
        for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
            histogram.Clear();
            for (int32_t sy = std::max(y - reach, 0); sy <= std::min(y + reach, cell.height - 1); ++sy) {
                for (int32_t sx = std::max(x - reach, cell.cellLeft); sx <= std::min(x + reach, cell.cellRight); ++sx) {
                    const uint8_t* sample = cellCopy.At(sx, sy);
                    const int32_t level = IntensityLevel(sample, clampedLevels, topLevel);
                    ++histogram.count[level];
                    histogram.sumB[level] += sample[0];
                    histogram.sumG[level] += sample[1];
                    histogram.sumR[level] += sample[2];
                }
            }
            // Pure white fills the top level, which is counted but never chosen: a white
            // neighbourhood keeps its pixels.
            int32_t winner = 0;
            for (int32_t level = 1; level < topLevel; ++level) {
                if (histogram.count[level] > histogram.count[winner]) winner = level;
            }
            const int32_t count = histogram.count[winner];
            // The winner is empty only if every class below the top is, so this both avoids a
            // division by zero and leaves the pixel alone.
            if (count <= 0) continue;
            uint8_t* pixel = target.pixels + PixelOffset(x, y, target.stride);
            // A mean of count bytes, so it fits a byte without clamping.
            pixel[0] = static_cast<uint8_t>(histogram.sumB[winner] / count);
            pixel[1] = static_cast<uint8_t>(histogram.sumG[winner] / count);
            pixel[2] = static_cast<uint8_t>(histogram.sumR[winner] / count);
        }
    });
}

}  // namespace zent::kernels
