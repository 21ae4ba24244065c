/*
 * Works on the mask bytes stored beside a cell's pixels: it rounds corners by raising them, and
 * paints an outline or offset shadow around areas of low mask value. The shadow needs its tables
 * filled and the mask copied, in either order, before OutlineShadowKernel runs. That kernel writes
 * the mask in place while searching neighbours, so it reads them from the copy. Higher row numbers
 * are the top.
 */
#include "layer/effects/kernels/corner.h"

#include <cstring>

namespace zent::kernels {
namespace {

struct CornerSquare {
    ClipRect square;
    // Not limited as the square is: a radius larger than the clip puts the centre outside it and
    // the arc keeps its shape.
    double centreX;
    double centreY;
};

// Squares of r + 1 columns and rows at each corner, limited to the clip rectangle.
CornerSquare SquareOf(const ClipRect& clip, int corner, double r) {
    // The cap keeps the cast in range for a huge or infinite radius.
    const auto reach = static_cast<int32_t>(std::min(r, 1e9));
    const bool left = corner == 0 || corner == 3;
    const bool top = corner == 0 || corner == 1;
    CornerSquare c;
    c.square.firstColumn = left ? clip.firstColumn : std::max(clip.lastColumn - reach, clip.firstColumn);
    c.square.lastColumn = left ? std::min(clip.firstColumn + reach, clip.lastColumn) : clip.lastColumn;
    c.square.firstRow = top ? std::max(clip.lastRow - reach, clip.firstRow) : clip.firstRow;
    c.square.lastRow = top ? clip.lastRow : std::min(clip.firstRow + reach, clip.lastRow);
    c.centreX = left ? clip.firstColumn + r : clip.lastColumn - r;
    c.centreY = top ? clip.lastRow - r : clip.firstRow + r;
    return c;
}

void RoundCorner(const FilterTarget& target, int corner, double r) {
    // Written this way round so that NaN is refused along with negative radii.
    if (!(r >= 0.0)) return;
    const CornerSquare c = SquareOf(target.clip, corner, r);
    FilterTarget square = target;
    square.clip = c.square;
    const std::ptrdiff_t maskOffset = MaskOffset(target.cell.Width());
    ForEachOpenClipPixel(square, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const double dx = x - c.centreX;
        const double dy = y - c.centreY;
        // Below 4 the mask stays as it is, from 4 to 16 it ramps: q = 4 gives 127, q = 9 gives
        // 191, q = 16 gives 255, meeting the solid part without a step.
        const double q = std::trunc(dx * dx + dy * dy) - r * r;
        if (q > 16.0) {
            pixel[maskOffset] = 255;
        } else if (q >= 4.0) {
            pixel[maskOffset] = static_cast<uint8_t>(std::sqrt(q) * 63.75);
        }
    });
}

struct Reach {
    int32_t left, right, down, up;  // offsets: columns -left .. right, rows -down .. up
};

// With offsetMode the window extends just left and up, so the shadow falls right and down. Size
// 2500 gives n = 2 and a reach of 3.
Reach ReachOf(const OutlineShadow& shadow) {
    const int32_t n = shadow.size / 1000;
    const int32_t e = shadow.offsetMode ? 0 : n + 1;
    return {n + 1, e, e, n + 1};
}

}  // namespace

void RoundCornersKernel(const FilterTarget& target, const std::array<double, 4>& radii) {
    if (target.clip.IsEmpty()) return;
    for (int corner = 0; corner < 4; ++corner) RoundCorner(target, corner, radii[corner]);
}

void OutlineShadowTablesKernel(const OutlineShadow& shadow, ShadowTables& tables) {
    const int32_t fraction = shadow.size % 1000;
    for (int32_t i = 0; i < 256; ++i) {
        // Weakens the window's outermost ring: fraction 500 turns mask 0 into 128, while fraction
        // 0 makes every entry 255, so the ring adds nothing.
        tables.edge[i] = 255 - fraction * (255 - i) / 1000;
        tables.alpha[i] = std::clamp(static_cast<float>(i) * kInv255, 0.0f, 1.0f);
    }
}

void OutlineShadowMaskCopyKernel(const FilterTarget& target, const OutlineShadow& shadow, const WorkImage& maskCopy) {
    const ClipRect& clip = target.clip;
    const CellSpan& cell = target.cell;
    if (clip.IsEmpty() || shadow.size < 0) return;
    const Reach reach = ReachOf(shadow);
    // The same cell limits bound the search, so with equal arguments it stays within the copied
    // area.
    const int32_t first = std::max(clip.firstColumn - reach.left, cell.cellLeft);
    const int32_t last = std::min(clip.lastColumn + reach.right, cell.cellRight);
    if (first > last) return;
    const std::ptrdiff_t maskOffset = MaskOffset(cell.Width());
    const int64_t rowBytes = (int64_t{last} - first + 1) * 3;
    ParallelForWhenWorthIt(std::max(clip.firstRow - reach.down, 0), std::min(clip.lastRow + reach.up, cell.height - 1),
                           rowBytes, [&](int32_t y) {
                               std::memcpy(maskCopy.At(first, y),
                                           target.pixels + PixelOffset(first, y, target.stride) + maskOffset,
                                           static_cast<std::size_t>(rowBytes));
                           });
}

void OutlineShadowKernel(const FilterTarget& target, const OutlineShadow& shadow, const WorkImage& maskCopy,
                         const ShadowTables& tables) {
    if (shadow.size < 0) return;
    const Reach reach = ReachOf(shadow);
    const CellSpan& cell = target.cell;
    const std::ptrdiff_t maskOffset = MaskOffset(cell.Width());
    const uint8_t colour[3] = {shadow.b, shadow.g, shadow.r};
    ForEachClipPixel(target, false, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const int32_t m0 = *maskCopy.At(x, y);
        if (shadow.offsetMode ? m0 <= 120 : m0 == 0) return;
        int32_t cur = 255;
        for (int32_t dy = -reach.down; dy <= reach.up; ++dy) {
            if (y + dy < 0 || y + dy >= cell.height) continue;
            const bool outerRow = dy == -reach.down || dy == reach.up;
            for (int32_t dx = -reach.left; dx <= reach.right; ++dx) {
                if (x + dx < cell.cellLeft || x + dx > cell.cellRight) continue;
                int32_t m = *maskCopy.At(x + dx, y + dy);
                // Can precede the edge lookup because the table never lowers a value.
                if (m >= cur) continue;
                const bool outerColumn = dx == -reach.left || dx == reach.right;
                if (shadow.offsetMode) {
                    // Right and down reach are 0 here, so outerColumn and outerRow would also
                    // match the pixel's own column and row.
                    if (dx == -reach.left || dy == reach.up) m = tables.edge[m];
                } else {
                    // Corner samples are weakened twice: with fraction 500, mask 0 becomes 128,
                    // then 192.
                    if (outerRow) m = tables.edge[m];
                    if (outerColumn) m = tables.edge[m];
                }
                cur = std::min(cur, m);
            }
        }
        // The window includes the pixel itself, so cur never exceeds m0; an offset shadow
        // therefore needs a strictly lower neighbour.
        const bool casts = cur < 255 && (shadow.offsetMode ? cur < m0 : cur <= m0);
        if (casts) {
            const double a = tables.alpha[m0];
            for (int c = 0; c < 3; ++c) pixel[c] = TruncToByte((1.0 - a) * pixel[c] + a * colour[c]);
            pixel[maskOffset] = static_cast<uint8_t>(cur);
        }
        // Follows the mask write so that 0 wins over cur.
        if (!shadow.offsetMode && m0 < shadow.threshold) pixel[maskOffset] = 0;
    });
}

}  // namespace zent::kernels
