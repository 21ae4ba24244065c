/*
 * Owns the full-screen surfaces and the dirty rectangle that sprite changes add to. The
 * invalidating functions work out a sprite's bounds in 64 bits, saturate them and merge them into
 * that one rectangle, which is cut to the screen. The surfaces are created together at the current
 * screen size, blanked together, and the screen surface is handed to the window from here.
 */
#include <algorithm>
#include <cmath>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "platform/window/window.h"

namespace zent {
namespace {

int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Sums of positions and sizes can leave the 32-bit range, so they are saturated here; a plain cast
// could wrap a far right edge round to a negative one.
void AddDirtyRect64(int64_t left, int64_t right, int64_t top, int64_t bottom) {
    AddDirtyRect(ClampToInt32(left), ClampToInt32(right), ClampToInt32(top), ClampToInt32(bottom));
}

void FillBlack(DIBSurface& surface) { SurfaceFillRect(surface, 0, 0, 0, surface.desc.width, surface.desc.height); }

}  // namespace

ScreenSurfaces& Screens() {
    static ScreenSurfaces surfaces;
    return surfaces;
}

DirtyRect& Dirty() {
    static DirtyRect dirty;
    return dirty;
}

void AddDirtyRect(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    ScreenRect& r = Dirty().area;
    // An empty rectangle is replaced, not merged: a union with its zeros would stretch the area to
    // the screen's top-left corner.
    if (Dirty().IsEmpty()) {
        r = {left, top, right, bottom};
    } else {
        r.left = std::min(r.left, left);
        r.right = std::max(r.right, right);
        r.top = std::min(r.top, top);
        r.bottom = std::max(r.bottom, bottom);
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, Screen().width - 1);
    r.bottom = std::min(r.bottom, Screen().height - 1);
}

void InvalidateSprite(int n) {
    if (!IsSpriteNumber(n)) return;
    const SpriteTable& sprites = Sprites();
    const DIBSurface& surface = sprites.surfaces[n];
    const int64_t x = sprites.x[n], y = sprites.y[n];
    // Reads the position and size held at the time of the call, so moving a sprite takes one call
    // before and one after. The right and bottom edges are generous: x 100 with a cell 50 wide
    // marks 100 to 151, though the last pixel is at 149.
    AddDirtyRect64(x, x + SurfaceCellWidth(surface) + 1, y, y + surface.desc.height + 1);
}

// The square that holds the rotated sprite at any angle: half its side is half the diagonal
// of the scaled cell, the root kept in single precision.
void InvalidateSprite2(int n) {
    if (!IsSprite2Number(n)) return;
    const Sprite2& sprite = Sprite2Table()[n];
    const int64_t w = int64_t{SurfaceCellWidth(sprite.surface)} * sprite.scaleX / 100;
    const int64_t h = int64_t{sprite.surface.desc.height} * sprite.scaleY / 100;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
    // The minimum keeps the float inside the range of int64_t, as a larger one has no defined
    // conversion. A scaled cell of 300 x 400 has the root 500, so e = 501 / 2 = 250.
    const int64_t e = static_cast<int64_t>(std::min(root + 1.0f, 4.0e18f)) / 2;
    AddDirtyRect64(sprite.centreX - e, sprite.centreX + e, sprite.centreY - e, sprite.centreY + e);
}

ScreenFollowsRedraw::ScreenFollowsRedraw(bool follow) { Screens().newPicture.desc.borrowerShowsRedraw = follow; }

// Clears the flag instead of restoring its former value, so an inner object of this class would
// end the effect of an outer one.
ScreenFollowsRedraw::~ScreenFollowsRedraw() { Screens().newPicture.desc.borrowerShowsRedraw = false; }

void RecreateScreenSurfaces() {
    ScreenSurfaces& s = Screens();
    const int width = Screen().width, height = Screen().height;
    for (DIBSurface* surface : {&s.background, &s.screen, &s.newPicture, &s.work, &s.effect})
        SurfaceCreateBlank(*surface, width, height);
    RecreateTextLayer();
}

void ClearScreenSurfaces() {
    ScreenSurfaces& s = Screens();
    for (DIBSurface* surface : {&s.background, &s.screen, &s.newPicture, &s.work, &s.effect}) FillBlack(*surface);
    ClearTextLayer();
    ShowScreenSurface();
}

void ShowScreenSurface() {
    const DIBDescriptor& d = Screens().screen.desc;
    // Presents nothing while the surface is missing or still has another size than the screen, as
    // between a size change and RecreateScreenSurfaces.
    if (!d.bits || d.width != Screen().width || d.height != Screen().height) return;
    platform::PresentFrame(d.bits, d.width, d.height, DibStride(24, d.width));
}

}  // namespace zent
