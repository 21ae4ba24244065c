// "paint" (four-quadrant smoothing that keeps edges) and "oil" (the most frequent intensity).
#pragma once

#include <cstdint>
#include <vector>

#include "layer/effects/kernels/filter_frame.h"

namespace zent::kernels {

// Mean B, G, R and luma range of the square window ending at (X, Y), for X up to the clip's
// last column + r and Y up to its last row + r: (w + r) x (h + r) entries each, index
// (w + r) x Y + (X - cellLeft).
struct PaintStats {
    int32_t rowLength = 0;  // w + r
    std::vector<int32_t> meanB, meanG, meanR, lumaRange;

    PaintStats(int32_t cellWidth, int32_t height, int32_t radius);
};

// The Sobel magnitudes of the target per channel into the compact cell copy (the edge map).
void PaintEdgeMapKernel(const FilterTarget& target, const WorkImage& edgeMap);
void PaintStatsKernel(const FilterTarget& target, int32_t radius, PaintStats& stats);
// flatFactor scales the strength where the edge map is below 168; the chain passes
// (100 - detail) / 100, so detail 100 leaves calm regions alone.
void PaintChoiceKernel(const FilterTarget& target, const WorkImage& edgeMap, int32_t radius, const PaintStats& stats,
                       float flatFactor);

// Writes every pixel of the clip rectangle from the cell copy, locked or not, strength unused:
// the mean of the most frequent intensity class below pure white in the window (the lowest
// class on a tie). A window of pure white, or levels 0, leaves the pixel as it is.
void OilKernel(const FilterTarget& target, const WorkImage& cellCopy, int32_t radius, float levels);

}  // namespace zent::kernels
