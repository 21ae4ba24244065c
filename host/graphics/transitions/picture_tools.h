#pragma once
#include <cstdint>
#include <string_view>

namespace zent {

struct GradationColours {
    uint32_t start = 0;  // 0xRRGGBB of the first key-coloured row
    uint32_t end = 0;    // 0xRRGGBB of the last one
    uint32_t key = 0;    // 0xRRGGBB: the pixels that take the gradation
};

// `sp_rgb_gradation`: in the first cell of sprite `sprite` (-1: the text window's picture)
// every pixel of the key colour takes a colour graded from top to bottom between the first and
// the last row that hold the key; the mask beside the image takes `maskValue` there. A sprite
// without a picture is left alone.
void SpriteRgbGradation(int32_t sprite, const GradationColours& colours, int32_t maskValue);

// `font2bmp`: the characters of the bitmap-font set, one cell each, black on white in the face
// at the cell size, written to "testfont.bmp".
void Font2Bmp(std::string_view cp932Face, int32_t cellWidth, int32_t cellHeight);

// `createdummy`: a 640 x 480 white picture with its own file name written on it in black,
// saved under that name.
void CreateDummyPicture(std::string_view cp932Name);

}  // namespace zent
