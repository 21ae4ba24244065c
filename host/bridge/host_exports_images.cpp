// Sprite and picture exports: what a plug-in reads of the host's images and how it draws them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "include/zent/host_exports.h"

namespace zent {
namespace {

// A sprite number from a plug-in, or null for one outside the table.
DIBSurface* SpriteSurface(int sprite) {
    return IsSpriteNumber(sprite) ? &Sprites().surfaces[static_cast<size_t>(sprite)] : nullptr;
}

// Indexes the table unchecked, so the number must have passed SpriteSurface first. An empty tag
// counts as no picture.
bool SpriteHasTag(int sprite) { return Scene().spriteTags[static_cast<size_t>(sprite)][0] != '\0'; }

// The bits are passed separately because they may be a copy the plug-in owns, as in AllocDIB, or
// the sprite's own pixels, as in GetSpriteDIB.
void DescribePixels(const DIBDescriptor& desc, uint8_t* bits, DibInfo& out) {
    out.width = desc.width;
    out.height = desc.height;
    out.paletteColours = desc.paletteEntries;
    out.bits = bits;
}

// Both factors are widened before multiplying. A 24-bit picture 10 wide and 5 high has rows of 30
// bytes, padded to 32 as DIB rows are, so 160 bytes.
size_t PixelBytes(const DIBDescriptor& desc) {
    return static_cast<size_t>(DibStride(desc.infoHeader.bitCount, desc.width)) * static_cast<size_t>(desc.height);
}

// The cell and alpha the screen drawing exports store before they draw.
void StoreClampedCellAndAlpha(DIBSurface& surface, int cell, int alpha) {
    // The inner max keeps the upper bound at 0 or more, which std::clamp needs when cellCount is
    // 0. With 4 cells, cell 7 becomes 3.
    surface.cell = std::clamp(cell, 0, std::max(surface.cellCount - 1, 0));
    surface.alpha = std::clamp(alpha, 0, 255);
}

void FillScreenSurface(uint32_t colorRef) {
    DIBSurface& screen = Screens().screen;
    SurfaceFillRect(screen, colorRef, 0, 0, Screen().width, Screen().height);
    SetSurfaceName(screen, "");  // it no longer shows a named picture
}

}  // namespace
}  // namespace zent

using namespace zent;

extern "C" void AllocDIB(DibInfo* out, const char* imageSpec) {
    if (!out) return;
    *out = DibInfo{};
    // The result is already cleared, so this and each later early exit leaves an empty
    // description.
    if (!imageSpec) return;
    // This surface lives only until the function returns, which is why the plug-in gets a copy of
    // its pixels.
    DIBSurface loaded;
    LoadSurfaceImage(loaded, imageSpec);
    if (!loaded.desc.bits) return;
    const size_t bytes = PixelBytes(loaded.desc);
    // malloc, not new: FreeDIB hands the block back with free, as plug-ins expect of it.
    auto* copy = static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes, 1)));
    // The size is at least 1 because malloc(0) may return null, so a null here does mean failure.
    if (!copy) return;
    std::memcpy(copy, loaded.desc.bits, bytes);
    DescribePixels(loaded.desc, copy, *out);
}

extern "C" void FreeDIB(DibInfo* info) {
    // Meant for blocks from AllocDIB only; the bits GetSpriteDIB hands out belong to the sprite. A
    // null pointer in bits is fine for free.
    if (info) std::free(info->bits);
}

extern "C" void GetSpriteDIB(int sprite, DibInfo* out) {
    if (!out) return;
    DIBSurface* surface = SpriteSurface(sprite);
    // The order matters: the tag may be looked up only after the number proved valid.
    if (!surface || !SpriteHasTag(sprite)) {
        // Width 0 tells the plug-in there is no picture; the other fields keep what they held.
        out->width = 0;
        return;
    }
    DescribePixels(surface->desc, WritableBits(surface->desc), *out);  // the plug-in may draw into it
}

extern "C" int GetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount) {
    const DIBSurface* surface = SpriteSurface(sprite);
    const int width = surface ? SurfaceCellWidth(*surface) : 0;
    const int rows = surface ? surface->desc.height : 0;
    const int cells = surface ? surface->cellCount : 0;
    // Each output may be null, and a number outside the table yields zeros instead of leaving the
    // outputs unset.
    if (cellWidth) *cellWidth = width;
    if (height) *height = rows;
    if (cellCount) *cellCount = cells;
    return cells;
}

extern "C" int GetSpriteCellNum(int sprite) {
    const DIBSurface* surface = SpriteSurface(sprite);
    return surface ? surface->cellCount : 0;
}

extern "C" void RenderSprite(int sprite, int cell, int x, int y, int alpha) {
    DIBSurface* surface = SpriteSurface(sprite);
    if (!surface) return;
    surface->cell = cell;  // kept as given: the blit draws nothing for a cell the image lacks
    surface->alpha = alpha;
    // The far edges are inclusive: a cell 64 wide at x 100 gives a right edge of 163.
    const ScreenRect clip{x, y, x + SurfaceCellWidth(*surface) - 1, y + surface->desc.height - 1};
    // Draws into the new picture, whereas DrawSP and DrawSP2 draw straight to the screen surface.
    BlitSpriteCell(&clip, *surface, x, y, Screens().newPicture);
}

extern "C" void DrawSP(int sprite, int cell, int alpha, int x, int y) {
    DIBSurface* surface = SpriteSurface(sprite);
    if (!surface) return;
    StoreClampedCellAndAlpha(*surface, cell, alpha);
    // No clip rectangle is passed; unlike RenderSprite, cell and alpha were brought into range
    // first.
    BlitSpriteCell(nullptr, *surface, x, y, Screens().screen);
}

extern "C" void DrawSP2(int sprite, int cell, int alpha, int cx, int cy, int xscale, int yscale, int rotation) {
    DIBSurface* surface = SpriteSurface(sprite);
    if (!surface) return;
    StoreClampedCellAndAlpha(*surface, cell, alpha);
    DrawSpriteRotated(rotation, *surface, Screens().screen, cx, cy, xscale, yscale, kBlendNormal);
}

extern "C" void DrawBG() {
    ScreenSurfaces& screens = Screens();
    SurfaceBltFrom(screens.screen, 0, 0, Screen().width, Screen().height, screens.background, 0, 0);
}

extern "C" void DrawBG2(int cx, int cy, int xscale, int yscale, int rotation) {
    ScreenSurfaces& screens = Screens();
    DIBSurface& background = screens.background;
    // The background goes through the sprite drawing, so it is set up as one opaque cell first.
    // These values stay in the surface after the call.
    background.transMode = kTransOpaque;
    background.cellCount = 1;
    background.cell = 0;
    background.alpha = 255;
    DrawSpriteRotated(rotation, background, screens.screen, cx, cy, xscale, yscale, kBlendNormal);
}

extern "C" void DrawFill(int r, int g, int b) {
    // Each component keeps its low 8 bits and is not clamped: 255, 128, 0 gives 0xFF8000, while a
    // red of 256 becomes 0.
    const uint32_t rrggbb = (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g) & 0xFF) << 8 |
                            (static_cast<uint32_t>(b) & 0xFF);
    FillScreenSurface(ColorRefFromRgb(rrggbb));
}

// Black is 0 in either byte order, so no conversion is needed.
extern "C" void DrawClear() { FillScreenSurface(0); }
