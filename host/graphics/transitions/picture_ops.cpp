/*
 * Pixel operations for transitions: copying areas, shifting, two mosaics and the cross-fade step.
 * The copies and shifts go through the surface blit, while the mosaics and the cross-fade address
 * rows directly at 3 bytes per pixel. Row numbers count from the top, and area bounds include the
 * right column and bottom row. The direct operations do not check surface sizes, so their pictures
 * must cover the coordinates they walk.
 */
#include "host/graphics/transitions/picture_ops.h"

#include <algorithm>
#include <cstring>

#include "host/core/engine/app_context.h"
#include "host/graphics/surfaces/alpha_table.h"

namespace zent {
namespace {

void FillRow(uint8_t* pixels, int count, uint8_t blue, uint8_t green, uint8_t red) {
    for (int x = 0; x < count; ++x, pixels += 3) pixels[0] = blue, pixels[1] = green, pixels[2] = red;
}

// Sum of each channel over the w x h pixels from (x, y), rows counted from the top.
BlockColour BlockSum(const DIBSurface& source, int x, int y, int w, int h) {
    BlockColour sum{0, 0, 0};
    for (int row = y; row < y + h; ++row) {
        const uint8_t* p = RowPixels(source, row) + 3 * x;
        for (int col = 0; col < w; ++col, p += 3) sum.blue += p[0], sum.green += p[1], sum.red += p[2];
    }
    return sum;
}

}  // namespace

int ScreenWidth() { return Screen().width; }
int ScreenHeight() { return Screen().height; }

// The mosaics take their extent from the screen, not from the surfaces, so a smaller or non-24-bit
// picture would make them address the wrong memory.
bool IsScreenPicture(const DIBSurface& surface) {
    return SurfaceIsLoaded(surface) && surface.desc.infoHeader.bitCount == 24 &&
           surface.desc.width == ScreenWidth() && surface.desc.height == ScreenHeight();
}

bool PicturesFitScreen() {
    const ScreenSurfaces& s = Screens();
    return IsScreenPicture(s.screen) && IsScreenPicture(s.newPicture) && IsScreenPicture(s.effect);
}

void CopyArea(DIBSurface& target, const DIBSurface& source, const ScreenRect& area) {
    SurfaceBltFrom(target, area.left, area.top, AreaWidth(area), AreaHeight(area), source, area.left, area.top);
}

void PlaceWhole(DIBSurface& target, const DIBSurface& source, int x, int y) {
    SurfaceBltFrom(target, x, y, source.desc.width, source.desc.height, source, 0, 0);
}

void DrawShifted(DIBSurface& target, const DIBSurface& source, int dx, int dy) {
    const int w = target.desc.width, h = target.desc.height;
    // Blackens the strip that the shifted picture leaves uncovered. On a target 640 wide, a dx of
    // -10 fills from column 630; the clamps make a shift beyond the full width fill everything.
    if (dx > 0) SurfaceFillRect(target, 0, 0, 0, std::min(dx, w), h);
    if (dx < 0) SurfaceFillRect(target, 0, std::max(0, w + dx), 0, w, h);
    if (dy > 0) SurfaceFillRect(target, 0, 0, 0, w, std::min(dy, h));
    if (dy < 0) SurfaceFillRect(target, 0, 0, std::max(0, h + dy), w, h);
    PlaceWhole(target, source, dx, dy);
}

void MosaicFromBottomLeft(DIBSurface& target, const DIBSurface& source, int block, const ScreenRect& area) {
    // A block of 0 would divide by zero below; 1 reproduces the source pixels.
    block = std::max(block, 1);
    const int height = ScreenHeight();
    // Rows are walked in stored order, bottom row first, so the grid starts at the bottom.
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored;
        if (y < area.top || y > area.bottom) continue;
        // Rounds down to the first stored row of the block. With height 480 and block 8, stored
        // row 13 goes to 8, which is row 471 from the top.
        const uint8_t* sourceRow = RowPixels(source, height - 1 - stored / block * block);
        uint8_t* out = WritableRow(target, y);
        for (int x = area.left; x <= area.right;) {
            // The grid is anchored at x = 0, not at the area's edge. With left = 10 and block 8,
            // the first run fills columns 10 to 15 with the colour at column 8, so the source is
            // read slightly outside the area.
            const int blockStart = x / block * block;
            const int end = std::min(blockStart + block - 1, area.right);
            const uint8_t* c = sourceRow + 3 * blockStart;
            FillRow(out + 3 * x, end - x + 1, c[0], c[1], c[2]);
            x = end + 1;
        }
    }
}

// Unlike MosaicFromBottomLeft, this grid starts at the top left, covers the whole screen and uses
// each block's mean colour.
void MosaicAverage(DIBSurface& target, const DIBSurface& source, int block, const BlockTone& tone) {
    block = std::max(block, 1);
    const int width = ScreenWidth(), height = ScreenHeight();
    for (int y = 0; y < height; y += block) {
        const int h = std::min(block, height - y);
        for (int x = 0; x < width; x += block) {
            const int w = std::min(block, width - x);
            // Counts the pixels really in the block, so cut-off blocks average correctly: at width
            // 640 and block 48 the last block is 16 wide.
            const uint32_t count = static_cast<uint32_t>(w * h);
            const BlockColour sum = BlockSum(source, x, y, w, h);
            // The tone function sees the averaged colour once per block. Its result is narrowed to
            // bytes below, so its channels must stay within 0 to 255.
            const BlockColour c = tone({sum.blue / count, sum.green / count, sum.red / count});
            for (int row = y; row < y + h; ++row) {
                FillRow(WritableRow(target, row) + 3 * x, w, static_cast<uint8_t>(c.blue),
                        static_cast<uint8_t>(c.green), static_cast<uint8_t>(c.red));
            }
        }
    }
}

void CrossFadeBytes(DIBSurface& work, const DIBSurface& oldPicture, const DIBSurface& newPicture,
                    const ScreenRect& area, int level, int parity) {
    // T[new][L] is T[L][new]: one table row per term serves the whole frame.
    const uint8_t* newPart = Alpha()[level].data();
    // The two row numbers add up to 255: level 64 pairs row 64 for the new picture with row 191
    // for the old one. The level must therefore lie within 0 to 255.
    const uint8_t* oldPart = Alpha()[255 - level].data();
    // Parity selects alternate bytes, not pixels: with left = 10 it starts at byte 30 or 31 and
    // steps by 2. The skipped bytes keep what the work picture held, so it must be filled
    // beforehand, and two calls with opposite parity refresh the whole area.
    const int first = 3 * area.left + parity;
    const int end = 3 * (area.right + 1);
    for (int y = area.top; y <= area.bottom; ++y) {
        uint8_t* out = WritableRow(work, y);
        const uint8_t* n = RowPixels(newPicture, y);
        const uint8_t* o = RowPixels(oldPicture, y);
        for (int i = first; i < end; i += 2) out[i] = static_cast<uint8_t>(newPart[n[i]] + oldPart[o[i]]);
    }
}

}  // namespace zent
