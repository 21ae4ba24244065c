// Mosaic tiles: every tile of a grid filled with its average colour, with optional gaps in a
// border colour or a bevel, and rounded or notched corners. "tile"/"abstile" average in RGB,
// "labtile" in L*a*b*.
#pragma once

#include <cstdint>

#include "layer/effects/kernels/filter_frame.h"

namespace zent::kernels {

constexpr float kNoBevel = -999.0f;

struct TileParams {
    int32_t tileWidth = 4;
    int32_t tileHeight = 4;
    int32_t gap = 0;
    float bevel = kNoBevel;  // n / 100 - 1 when given; kNoBevel paints borders in the colour
    uint8_t borderB = 0, borderG = 0, borderR = 0;
    int32_t cornerRadius = 0;    // > 0 rounds the corners, < 0 notches them
    int32_t maskOption = 0;      // >= 1: fully transparent pixels stay out of the average
    bool targetHasMask = false;  // the mask option needs a mask beside the cell
    int32_t offsetColumns = 0;   // the grid starts this far before the clip rectangle
    int32_t offsetRows = 0;
};

// Grid offsets: "tile"/"labtile" put a tile boundary on the clip's last row; "abstile"
// centres the grid on the effect area (areaWidth x areaHeight).
void PlainTileOffsets(const ClipRect& clip, TileParams& params);
void CentredTileOffsets(int32_t areaWidth, int32_t areaHeight, TileParams& params);

void RgbTileKernel(const FilterTarget& target, const TileParams& params);
void LabTileKernel(const FilterTarget& target, const TileParams& params);

}  // namespace zent::kernels
