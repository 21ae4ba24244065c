#pragma once
#include <cstdint>
#include <functional>

#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// Pixel work shared by the transitions and the screen effects. Every picture here is a 24-bit
// surface of the screen's size (`PicturesFitScreen` checks that before any of it runs).

int ScreenWidth();
int ScreenHeight();
bool IsScreenPicture(const DIBSurface& surface);
bool PicturesFitScreen();  // the screen, new-picture and effect surfaces

inline int AreaWidth(const ScreenRect& area) { return area.right - area.left + 1; }
inline int AreaHeight(const ScreenRect& area) { return area.bottom - area.top + 1; }
inline ScreenRect WholeScreen() { return {0, 0, ScreenWidth() - 1, ScreenHeight() - 1}; }

// Copies `area` of `source` to the same place of `target`.
void CopyArea(DIBSurface& target, const DIBSurface& source, const ScreenRect& area);
// Copies the whole of `source` with its top-left corner at (x, y) of `target`, clipped.
void PlaceWhole(DIBSurface& target, const DIBSurface& source, int x, int y);
// The whole of `source` moved by (dx, dy), the uncovered strips black.
void DrawShifted(DIBSurface& target, const DIBSurface& source, int dx, int dy);

// Square blocks of `block` pixels laid from the bottom-left corner, each filled with its
// bottom-left pixel; only the pixels of `target` inside `area` are written.
void MosaicFromBottomLeft(DIBSurface& target, const DIBSurface& source, int block, const ScreenRect& area);

struct BlockColour {
    uint32_t blue, green, red;
};
// Maps the average colour of a block to the colour it is filled with.
using BlockTone = std::function<BlockColour(const BlockColour& average)>;
// Square blocks of `block` pixels laid from the top-left corner over the whole screen, each
// filled with the tone of the average colour of its pixels in `source`.
void MosaicAverage(DIBSurface& target, const DIBSurface& source, int block, const BlockTone& tone);

// One frame of the cross-fade: every second byte of `area`, from byte `parity` of each row,
// becomes new x level / 255 + old x (255 - level) / 255, each product truncated.
void CrossFadeBytes(DIBSurface& work, const DIBSurface& oldPicture, const DIBSurface& newPicture,
                    const ScreenRect& area, int level, int parity);

}  // namespace zent
