/*
 * Turns a cell over or copies one half onto the other by pairing each position with its reflection
 * about a centre line. The clip is first cut to one side of that line, then each open pixel there
 * is swapped or mixed with its partner on the other side. The mask to the right of the cell
 * follows through a fixed byte offset when there is one.
 */
#include "layer/effects/kernels/flip.h"

#include <utility>

namespace zent::kernels {
namespace {

// With a centre of 2, positions 0 and 1 pair with 3 and 2. In a cell five wide, column 4 would
// pair with -1, outside the cell.
int32_t Partner(float centre, int32_t position) {
    return static_cast<int32_t>(2.0f * centre - 1.0f - static_cast<float>(position));
}

void SwapPixels(uint8_t* a, uint8_t* b, std::ptrdiff_t maskOffset, bool hasMask) {
    for (int c = 0; c < 3; ++c) std::swap(a[c], b[c]);
    if (hasMask) std::swap(a[maskOffset], b[maskOffset]);
}

// Clip rectangle cut at the centre line on the side that a kernel visits.
ClipRect Below(ClipRect clip, float centre, bool columns) {
    // For a centre of 2 this side ends at 1 and FromCentreUp starts at 2, so the two never
    // overlap. A clip wholly on the other side becomes empty and nothing is visited.
    const auto limit = static_cast<int32_t>(std::ceil(centre)) - 1;  // last whole position < centre
    (columns ? clip.lastColumn : clip.lastRow) = std::min(columns ? clip.lastColumn : clip.lastRow, limit);
    return clip;
}
ClipRect FromCentreUp(ClipRect clip, float centre, bool columns) {
    const auto limit = static_cast<int32_t>(std::ceil(centre));
    (columns ? clip.firstColumn : clip.firstRow) = std::max(columns ? clip.firstColumn : clip.firstRow, limit);
    return clip;
}

}  // namespace

// Only the lower half is visited, since a visit to both would swap every pair back. With the
// centre at cellLeft + floor(w / 2) the partners stay inside the cell, so no bounds test is
// needed; on an odd width the last column stays put.
void FlipColumnsKernel(const FilterTarget& target, const MirrorFrame& frame) {
    FilterTarget half = target;
    half.clip = Below(target.clip, frame.cx, true);
    const std::ptrdiff_t maskOffset = MaskOffset(target.cell.Width());
    ForEachOpenClipPixel(half, [&](int32_t x, int32_t y, uint8_t* pixel) {
        SwapPixels(pixel, target.pixels + PixelOffset(Partner(frame.cx, x), y, target.stride), maskOffset,
                   frame.hasMask);
    });
}

// Each visited row touches only itself and its own partner row above the centre, so threads
// working on different rows do not meet.
void FlipRowsKernel(const FilterTarget& target, const MirrorFrame& frame) {
    FilterTarget half = target;
    half.clip = Below(target.clip, frame.cy, false);
    const std::ptrdiff_t maskOffset = MaskOffset(target.cell.Width());
    ForEachOpenClipPixel(half, [&](int32_t x, int32_t y, uint8_t* pixel) {
        SwapPixels(pixel, target.pixels + PixelOffset(x, Partner(frame.cy, y), target.stride), maskOffset,
                   frame.hasMask);
    });
}

// On an odd width or height the last line of the upper half has no partner inside the cell;
// it is left as it is instead of being read from outside.
void MirrorKernel(const FilterTarget& target, const MirrorFrame& frame, MirrorSide side) {
    const bool columns = side == MirrorSide::kLeftFromRight || side == MirrorSide::kRightFromLeft;
    const bool belowCentre = side == MirrorSide::kLeftFromRight || side == MirrorSide::kBottomFromTop;
    const float centre = columns ? frame.cx : frame.cy;
    FilterTarget half = target;
    half.clip = belowCentre ? Below(target.clip, centre, columns) : FromCentreUp(target.clip, centre, columns);
    const CellSpan& cell = target.cell;
    const std::ptrdiff_t maskOffset = MaskOffset(cell.Width());
    const float s = target.strength;
    // The partner lies in the half that is not written, so reading it from the live target still
    // gives its original colour, in whatever order the rows run.
    ForEachOpenClipPixel(half, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const int32_t px = columns ? Partner(centre, x) : x;
        const int32_t py = columns ? y : Partner(centre, y);
        if (px < cell.cellLeft || px > cell.cellRight || py < 0 || py >= cell.height) return;
        const uint8_t* partner = target.pixels + PixelOffset(px, py, target.stride);
        for (int c = 0; c < 3; ++c) pixel[c] = FilterMixByte(pixel[c], partner[c], s);
        if (!frame.hasMask) return;
        for (int c = 0; c < 3; ++c) {
            pixel[maskOffset + c] = FilterMixByte(pixel[maskOffset + c], partner[maskOffset + c], s);
        }
    });
}

}  // namespace zent::kernels
