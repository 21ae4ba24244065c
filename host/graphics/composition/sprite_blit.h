#pragma once
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// Blend operations of the rotated sprites.
constexpr int kBlendNormal = 0;
constexpr int kBlendAdd = 1;
constexpr int kBlendSubtract = 2;

// Draws the current cell of `source` with its top-left corner at (x, y) of the 24-bit
// `target`, by the source's transparency mode and alpha, clipped to `clip` (inclusive right
// and bottom edges; null: the whole target). Sources of 1, 4 and 8 bits are read through their
// palette, their key in mode 2 being the palette index `keyIndex`. An alpha outside 0..254
// draws at full strength; in the key modes an alpha blends the pixels that are drawn.
void BlitSpriteCell(const ScreenRect* clip, const DIBSurface& source, int x, int y, DIBSurface& target);

// Draws the current cell of `source` scaled by the percentages and turned `rotation` degrees
// anticlockwise about its centre, which lands at (centreX, centreY) of the 24-bit `target`.
// Only the target bounds clip. A zero scale draws nothing; a negative alpha counts as full.
void DrawSpriteRotated(int rotation, const DIBSurface& source, DIBSurface& target, int centreX, int centreY,
                       int scaleX, int scaleY, int blendOp);

// Draws the current cell of `source` through the 2 x 2 matrix (thousandths), its centre at
// (x, y) of `target`. The source is drawn as an image with its mask beside it and is left in
// transparency mode 1.
void DrawSpriteQuad(DIBSurface& source, DIBSurface& target, int x, int y, int m11, int m12, int m21, int m22);

}  // namespace zent
