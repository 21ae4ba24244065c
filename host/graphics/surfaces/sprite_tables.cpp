/*
 * Holds the two sprite tables, each built on first use and shared by all callers, and answers
 * which sprite button lies under a screen point. The hit test turns the point into sprite
 * coordinates and, if asked, has the pixel judged by the surface's transparency mode.
 */
#include "host/graphics/surfaces/sprite_tables.h"

#include <algorithm>
#include <cstring>

namespace zent {
namespace {

// Returns 0 for a surface that is not loaded or has another format, which callers take as "do not
// read pixels".
int BytesPerPixel(const DIBSurface& surface) {
    if (!SurfaceIsLoaded(surface)) return 0;
    const DIBDescriptor& d = surface.desc;
    if (d.infoHeader.bitCount == 24 && d.paletteEntries == 0) return 3;
    if (d.infoHeader.bitCount == 8 && d.paletteEntries == 256) return 1;
    return 0;
}

const uint8_t* PixelAt(const DIBSurface& surface, int bytesPerPixel, int x, int y) {
    return surface.desc.bits + SurfaceRowAddress(surface.desc, y) + static_cast<size_t>(x) * bytesPerPixel;
}

}  // namespace

SpriteTable& Sprites() {
    static SpriteTable table;
    return table;
}

std::array<Sprite2, kSprite2Count>& Sprite2Table() {
    static std::array<Sprite2, kSprite2Count> table;
    return table;
}

bool SurfaceIsTransparentAt(const DIBSurface& surface, int x, int y) {
    const int bpp = BytesPerPixel(surface);
    if (bpp == 0) return false;
    const DIBDescriptor& d = surface.desc;
    const int cellWidth = d.width / std::max(surface.cellCount, 1);  // mask half included
    if (x < 0 || x >= SurfaceCellWidth(surface) || y < 0 || y >= d.height || surface.cell < 0 ||
        surface.cell >= surface.cellCount) {
        // Answered before any pixel address is formed from the point or the cell number.
        return true;
    }
    const int column = x + cellWidth * surface.cell;
    switch (surface.transMode) {
    // The mask lies half a cell to the right: with 64-pixel cells, x 5 in cell 1 is column 69 and
    // its mask pixel is column 101.
    case kTransMaskBeside: return PixelAt(surface, bpp, column + cellWidth / 2, y)[0] > 240;
    case kTransOpaque: return false;
    case kTransTopLeft: return std::memcmp(PixelAt(surface, bpp, column, y), PixelAt(surface, bpp, 0, 0), bpp) == 0;
    case kTransTopRight:
        return std::memcmp(PixelAt(surface, bpp, column, y), PixelAt(surface, bpp, d.width - 1, 0), bpp) == 0;
    case kTransColourKey: {
        // Pixels are stored blue, green, red; an 8-bit surface compares only the first byte, the
        // palette index.
        const uint8_t key[3] = {static_cast<uint8_t>(bpp == 1 ? surface.keyIndex : surface.keyBlue),
                                static_cast<uint8_t>(surface.keyGreen), static_cast<uint8_t>(surface.keyRed)};
        return std::memcmp(PixelAt(surface, bpp, column, y), key, bpp) == 0;
    }
    default: return false;
    }
}

int SpriteButtonHitTest(std::span<const int32_t> buttonSprites, bool testTransparency, int x, int y) {
    // A sprite placed partly off the screen could otherwise cover this point.
    if (x == -1 && y == -1) return -1;
    const SpriteTable& sprites = Sprites();
    int hit = -1;
    for (size_t i = 0; i < buttonSprites.size(); ++i) {
        const int n = buttonSprites[i];
        if (!IsSpriteNumber(n)) continue;
        const DIBSurface& surface = sprites.surfaces[n];
        const int left = sprites.x[n], top = sprites.y[n];
        const bool inside = x >= left && x < left + SurfaceCellWidth(surface) && y >= top && y < top + surface.desc.height;
        // No early exit, so a later button replaces an earlier hit.
        if (inside && !(testTransparency && SurfaceIsTransparentAt(surface, x - left, y - top))) hit = static_cast<int>(i);
    }
    return hit;
}

}  // namespace zent
