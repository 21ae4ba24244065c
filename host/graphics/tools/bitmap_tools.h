#pragma once
#include <cstdint>
#include <string_view>

#include "host/graphics/surfaces/dib_surface.h"

// Picture tools that authors run while they prepare a game's images; they write BMP files
// into the current folder.

namespace zent {

// A 24-bit picture of the source's size holding the source, palettes expanded; false when
// the source has no picture or the copy cannot be made.
bool CopyAs24Bit(const DIBSurface& source, DIBSurface& target);

// The loader's fatal error for a picture file that is missing or does not read.
[[noreturn]] void ReportUnreadablePicture(std::string_view fileName);

// `bmpcut`: the picture of the tag cut into columns x rows cells of equal size, each written
// as "_<tag><column><row>.bmp"; fewer than one column or row writes nothing.
void BmpCut(std::string_view tag, int32_t columns, int32_t rows);

// `chainbmp`: the BMP file placed to the right of "out.bmp" (which it starts when missing);
// the joined picture takes the new file's height.
void ChainBmp(std::string_view fileName);

// `convgif`: the first cell of a picture file decoded by the JPEG loader becomes the
// conversion picture.
void ConvGif(std::string_view fileName);
const DIBSurface& ConversionPicture();

}  // namespace zent
