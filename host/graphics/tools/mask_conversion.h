#pragma once
#include <string_view>

#include "host/graphics/surfaces/dib_surface.h"

// `bw2a`, `bw2a2`, `bw2a3`: from a picture drawn once over black and once over white, the
// picture with its alpha mask beside it (0 opaque, 255 clear), written as a 24-bit BMP into
// the folder "out".

namespace zent {

enum class WhiteInput { File, PlainWhite };

// Turns the over-white picture into the mask, in place; both pictures are 24-bit, same size.
void MakeMaskFromPair(const DIBSurface& overBlack, DIBSurface& overWhite);

struct MaskCrop {
    int side = 0;  // columns cut on the left and on the right
    int top = 0;   // rows cut at the top
};
// The fully clear columns on both sides (in pairs, up to half the width) and the fully clear
// rows at the top; the bottom is never cut.
MaskCrop ClearBorders(const DIBSurface& mask);

// "<base>_b.bmp" with "<base>_w.bmp" (or plain white), cropped, to "out\<base>.bmp".
void Bw2a(std::string_view base, WhiteInput white);
// "b\<name>" with "w\<name>", not cropped, to "out\<name>".
void Bw2a3(std::string_view name);

}  // namespace zent
