/*
 * Fills a grid of tiles with their average colours and draws borders, bevels and shaped corners.
 * An offset function sets the grid's start in the parameters, then a kernel hands ForEachTile its
 * way of averaging, in RGB or through the Lab grids. ForEachTile lays out the tiles, and PaintTile
 * writes each result. Averages take in pixels of the cell outside the clip, but painting stays
 * inside the clip. Tiles do not overlap, so a tile's average is not disturbed by painting another.
 */
#include "layer/effects/kernels/tile.h"

#include "layer/effects/kernels/lab_lch.h"

namespace zent::kernels {
namespace {

// Borders are measured on the unclipped rectangle, so a tile cut off by the clip gets no border
// along the cut.
struct Tile {
    ClipRect rect;    // the whole tile, unclipped
    ClipRect inCell;  // its pixels inside the cell
};

// The levels are whole numbers from 0 to 255, which PaintTile relies on when it uses them as table
// indices.
struct TileColour {
    bool valid = false;
    float bgr[3] = {0.0f, 0.0f, 0.0f};
};

// Both sizes are divisors in the grid layout.
bool TileParamsUsable(const TileParams& p) { return p.tileWidth >= 1 && p.tileHeight >= 1; }

void PaintTile(const FilterTarget& target, const TileParams& p, const Tile& tile, const TileColour& colour);

// Tile columns are the parallel loop; every tile is averaged, then painted.
template <class AverageFn>
void ForEachTile(const FilterTarget& target, const TileParams& params, AverageFn&& average) {
    const ClipRect& clip = target.clip;
    if (clip.IsEmpty() || !TileParamsUsable(params)) return;
    // Offsets may be as large as 32 bits allow, so the grid is laid out in 64 bits.
    const int64_t firstColumn = static_cast<int64_t>(clip.firstColumn) - params.offsetColumns;
    const int64_t firstRow = static_cast<int64_t>(clip.firstRow) - params.offsetRows;
    // For a clip of columns 0 to 9, width 4 and offset 2, the grid starts at -2 and has 11 / 4 + 1
    // = 3 tiles: -2 to 1, 2 to 5 and 6 to 9.
    const int64_t tileColumns = (clip.lastColumn - firstColumn) / params.tileWidth + 1;
    const int64_t tileRows = (clip.lastRow - firstRow) / params.tileHeight + 1;
    // A negative offset can start the grid beyond the clip's end.
    if (tileColumns < 1 || tileRows < 1) return;
    const CellSpan& cell = target.cell;
    ParallelFor(0, static_cast<int32_t>(tileColumns - 1), [&](int32_t column) {
        for (int64_t row = 0; row < tileRows; ++row) {
            Tile tile;
            tile.rect.firstColumn = static_cast<int32_t>(firstColumn + column * static_cast<int64_t>(params.tileWidth));
            tile.rect.lastColumn = tile.rect.firstColumn + params.tileWidth - 1;
            tile.rect.firstRow = static_cast<int32_t>(firstRow + row * params.tileHeight);
            tile.rect.lastRow = tile.rect.firstRow + params.tileHeight - 1;
            tile.inCell = {std::max(tile.rect.firstColumn, cell.cellLeft),
                           std::min(tile.rect.lastColumn, cell.cellRight), std::max(tile.rect.firstRow, 0),
                           std::min(tile.rect.lastRow, cell.height - 1)};
            // The average is complete before PaintTile starts to overwrite the pixels it was taken
            // from.
            PaintTile(target, params, tile, average(tile));
        }
    });
}

// dc and dr are the distances to the nearest side, 0 on the outermost pixels. A gap of 1 therefore
// frames one ring; with a gap of 0 only the corner tests can make a border.
bool IsBorder(const TileParams& p, int32_t dc, int32_t dr) {
    const bool framed = p.bevel != kNoBevel || p.gap >= 1;
    if (framed && (dc < p.gap || dr < p.gap)) return true;
    // Squares of a radius and offsets from the script's whole 32-bit range need 64 bits.
    const int64_t c = p.cornerRadius;
    const int64_t column = dc, row = dr;
    if (c > 0) {
        // The circle's centre lies c pixels in from both sides. With c = 4, the pixel (1, 1) gives
        // 9 + 9 = 18 > 16 and is border, while (1, 2) gives 13 and is not.
        return column <= c && row <= c && (c - column) * (c - column) + (c - row) * (c - row) > c * c;
    }
    // Here the circle is centred on the corner itself: with c = -3, the pixel (2, 2) gives 8 < 9
    // and is border, while (0, 3) gives 9 and is not.
    if (c < 0) return c * c > column * column + row * row;
    return false;
}

void PaintTile(const FilterTarget& target, const TileParams& p, const Tile& tile, const TileColour& colour) {
    if (!colour.valid) return;  // a tile with no pixel in the cell has no colour
    const KernelTables& tables = Tables();
    const auto level = [&](int c) { return static_cast<int32_t>(colour.bgr[c]); };
    const float luma =
        static_cast<float>(std::lround(tables.lumaG[level(1)] + tables.lumaR[level(2)] + tables.lumaB[level(0)]));
    const float borderColour[3] = {static_cast<float>(p.borderB), static_cast<float>(p.borderG),
                                   static_cast<float>(p.borderR)};
    const ClipRect& clip = target.clip;
    for (int32_t y = std::max(tile.rect.firstRow, clip.firstRow); y <= std::min(tile.rect.lastRow, clip.lastRow); ++y) {
        for (int32_t x = std::max(tile.rect.firstColumn, clip.firstColumn);
             x <= std::min(tile.rect.lastColumn, clip.lastColumn); ++x) {
            const std::ptrdiff_t offset = PixelOffset(x, y, target.stride);
            if (IsAreaLocked(target.areaMask, offset)) continue;
            uint8_t* pixel = target.pixels + offset;
            // In a tile 4 wide the distances run 0, 1, 1, 0.
            const int32_t dc = std::min(x - tile.rect.firstColumn, tile.rect.lastColumn - x);
            const int32_t dr = std::min(y - tile.rect.firstRow, tile.rect.lastRow - y);
            const bool border = IsBorder(p, dc, dr);
            for (int c = 0; c < 3; ++c) {
                float value = colour.bgr[c];
                // A bevel shifts all three channels by the same amount: -0.5 with a luma of 100
                // takes 50 off each.
                if (border) value = p.bevel == kNoBevel ? borderColour[c] : colour.bgr[c] + p.bevel * luma;
                pixel[c] = FilterMixByte(pixel[c], value, target.strength);
            }
        }
    }
}

TileColour RgbAverage(const FilterTarget& target, const TileParams& p, const Tile& tile) {
    // With this option mask value 255 keeps a pixel out of the average; partly transparent pixels
    // still count in full.
    const bool skipClear = p.maskOption >= 1 && p.targetHasMask;
    const std::ptrdiff_t maskOffset = MaskOffset(target.cell.Width());
    int32_t sum[3] = {0, 0, 0};
    int32_t count = 0;
    for (int32_t y = tile.inCell.firstRow; y <= tile.inCell.lastRow; ++y) {
        for (int32_t x = tile.inCell.firstColumn; x <= tile.inCell.lastColumn; ++x) {
            const uint8_t* pixel = target.pixels + PixelOffset(x, y, target.stride);
            if (skipClear && pixel[maskOffset] == 255) continue;
            for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
            ++count;
        }
    }
    TileColour colour;
    if (count == 0) {
        colour.valid = skipClear && !tile.inCell.IsEmpty();  // only transparent pixels: black
        return colour;
    }
    colour.valid = true;
    // Integer division drops the fraction: levels 100 and 101 average to 100.
    for (int c = 0; c < 3; ++c) colour.bgr[c] = static_cast<float>(sum[c] / count);
    return colour;
}

// Each pixel blends the grid entries at its 8-level bucket and the next, by its remainders.
TileColour LabAverage(const FilterTarget& target, const Tile& tile) {
    const ColourGrids& grids = Grids();
    double sum[3] = {0.0, 0.0, 0.0};
    int32_t count = 0;
    for (int32_t y = tile.inCell.firstRow; y <= tile.inCell.lastRow; ++y) {
        for (int32_t x = tile.inCell.firstColumn; x <= tile.inCell.lastColumn; ++x) {
            const uint8_t* pixel = target.pixels + PixelOffset(x, y, target.stride);
            // Level 255 gives bucket 32, the last entry, which is why the next bucket is held to
            // 32 below.
            const int32_t qB = (pixel[0] + 1) / 8, qG = (pixel[1] + 1) / 8, qR = (pixel[2] + 1) / 8;
            // One fraction, the mean of the three remainders, serves all channels: remainders 4, 2
            // and 0 give 2, so the blend is 6 parts low and 2 parts high out of 8.
            const float fr = static_cast<float>(pixel[0] % 8 + pixel[1] % 8 + pixel[2] % 8) * 0.33333334f;
            const Triple& low = grids.Lab(qR, qG, qB);
            const Triple& high = grids.Lab(std::min(qR + 1, 32), std::min(qG + 1, 32), std::min(qB + 1, 32));
            for (int k = 0; k < 3; ++k) sum[k] += ((8.0f - fr) * low[k] + fr * high[k]) * 0.125;
            // Added once per pixel, these raise the tile's mean by 0.4, 1 and 1 whatever its size.
            sum[0] += 0.4;
            sum[1] += 1.0;
            sum[2] += 1.0;
            ++count;
        }
    }
    TileColour colour;
    if (count == 0) return colour;
    const double l = sum[0] / count, a = sum[1] / count, b = sum[2] / count;
    // The way back uses steps of 2 for l and of 8 for a and b, with 0 at index 16. For l = 51.3, a
    // = 20 and b = 0 the indices are 25, 18 and 16, the remainders 1, 4 and 0, and fr is (0 + 4 +
    // 8) / 3 = 4, an even blend of both entries.
    const int32_t li = std::clamp(static_cast<int32_t>(l * 0.5), 0, 50);
    const int32_t ai = std::clamp(static_cast<int32_t>(a * 0.125 + 16), 0, 32);
    const int32_t bi = std::clamp(static_cast<int32_t>(b * 0.125 + 16), 0, 32);
    const int32_t rl = static_cast<int32_t>(l) % 2;
    const int32_t ra = static_cast<int32_t>(a + 128) % 8;
    const int32_t rb = static_cast<int32_t>(b + 128) % 8;
    const float fr = static_cast<float>(rb + ra + 8 * rl) * 0.33333334f;
    const Triple& low = grids.Rgb(li, ai, bi);
    const Triple& high = grids.Rgb(std::min(li + 1, 50), std::min(ai + 1, 32), std::min(bi + 1, 32));
    colour.valid = true;
    for (int k = 0; k < 3; ++k) {
        const double channel = ((8.0f - fr) * low[k] + fr * high[k]) * 0.125;  // R, G, B
        // The grid holds R, G, B while the pixels are B, G, R, hence 2 - k.
        colour.bgr[2 - k] = static_cast<float>(std::clamp(static_cast<int32_t>(channel), 0, 255));
    }
    return colour;
}

}  // namespace

void PlainTileOffsets(const ClipRect& clip, TileParams& params) {
    params.offsetColumns = 0;
    if (params.tileHeight < 1) return;
    const int32_t r = (clip.lastRow - clip.firstRow + 1) % params.tileHeight;
    // Ten rows with tiles 4 high leave r = 2 and an offset of 2, so the tiles end at rows 1, 5 and
    // 9. A remainder of 1 is not shifted: nine rows start a full tile at the top and end with a
    // single row.
    params.offsetRows = r > 1 ? params.tileHeight - r : 0;
}

void CentredTileOffsets(int32_t areaWidth, int32_t areaHeight, TileParams& params) {
    if (params.tileWidth < 1 || params.tileHeight < 1) return;
    const int32_t rx = areaWidth % params.tileWidth;
    const int32_t ry = areaHeight % params.tileHeight;
    // Half the remainder shows before the first full tile: a width of 10 with tiles of 4 gives rx
    // = 2 and an offset of 3, leaving one column at either end. An odd remainder puts its extra
    // column at the far end.
    params.offsetColumns = rx > 1 ? params.tileWidth - rx / 2 : 0;
    params.offsetRows = ry > 1 ? params.tileHeight - ry / 2 : 0;
}

void RgbTileKernel(const FilterTarget& target, const TileParams& params) {
    ForEachTile(target, params, [&](const Tile& tile) { return RgbAverage(target, params, tile); });
}

void LabTileKernel(const FilterTarget& target, const TileParams& params) {
    // LabAverage takes no parameters, so the mask option has no effect here.
    ForEachTile(target, params, [&](const Tile& tile) { return LabAverage(target, tile); });
}

}  // namespace zent::kernels
