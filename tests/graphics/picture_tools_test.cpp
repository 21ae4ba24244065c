/*
 * Runs the colour gradation on a small sprite and the font sheet writer on a real file, then reads
 * pixels back to judge the result. The gradation cases share sprite 5 of the sprite table: the
 * fixture fills it before a test and resets it afterwards, and a test may repaint key pixels
 * before its call. The font cases go through testfont.bmp, which is loaded back into a surface.
 */
#include <gtest/gtest.h>

#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/transitions/picture_tools.h"
#include "platform/system/sjis_text.h"
#include "tests/graphics/image_fixtures.h"

namespace zent::test {
namespace {

constexpr uint32_t kKey = 0x00FF00;
constexpr uint32_t kPlain = 0x123456;

void SetPixel(DIBSurface& surface, int x, int y, uint32_t rgb) {
    // The bytes lie blue, green, red: 0x123456 is stored as 56 34 12.
    uint8_t* p = WritablePixel(surface, x, y);
    p[0] = rgb & 0xFF, p[1] = rgb >> 8 & 0xFF, p[2] = rgb >> 16 & 0xFF;
}

// Sprite 5: a 4 x 5 image with its mask beside it; key pixels in column 1 of rows 1 to 3 and
// in column 2 of row 2.
class Gradation : public ::testing::Test {
protected:
    void SetUp() override {
        DIBSurface& s = Sprite();
        SurfaceCreateBlank(s, 8, 5);
        s.transMode = kTransMaskBeside;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x) SetPixel(s, x, y, kPlain);
        for (int y = 1; y <= 3; ++y) SetPixel(s, 1, y, kKey);
        SetPixel(s, 2, 2, kKey);
    }
    void TearDown() override { SurfaceReset(Sprite()); }
    static DIBSurface& Sprite() { return Sprites().surfaces[5]; }
};

TEST_F(Gradation, GradesKeyPixelsFromTheFirstToTheLastKeyRowAndWritesTheMask) {
    SpriteRgbGradation(5, {0x000000, 0xFF0000, kKey}, 300);
    EXPECT_EQ(PixelOf(Sprite(), 1, 1), 0x000000u);
    // Row 2 lies halfway between key rows 1 and 3, so red is 255 * 1 / 2 = 127, cut down to 0x7F.
    EXPECT_EQ(PixelOf(Sprite(), 1, 2), 0x7F0000u);
    EXPECT_EQ(PixelOf(Sprite(), 2, 2), 0x7F0000u);
    EXPECT_EQ(PixelOf(Sprite(), 1, 3), 0xFF0000u);
    EXPECT_EQ(PixelOf(Sprite(), 0, 2), kPlain);
    EXPECT_EQ(PixelOf(Sprite(), 5, 2), 0xFFFFFFu);  // the mask value, held to 255
    EXPECT_EQ(PixelOf(Sprite(), 4, 2), 0u);          // no key to its left
}

TEST_F(Gradation, KeyOnASingleRowTakesTheStartColour) {
    // With rows 1 and 3 repainted, the first and the last key row are both 2, and the span between
    // them is 0.
    SetPixel(Sprite(), 1, 1, kPlain);
    SetPixel(Sprite(), 1, 3, kPlain);
    SpriteRgbGradation(5, {0x102030, 0xFF0000, kKey}, 0);
    EXPECT_EQ(PixelOf(Sprite(), 1, 2), 0x102030u);
}

TEST_F(Gradation, SpritesWithoutAPictureAreLeftAlone) {
    SpriteRgbGradation(6, {0, 0xFFFFFF, kKey}, 0);
    SpriteRgbGradation(5000, {0, 0xFFFFFF, kKey}, 0);
    SpriteRgbGradation(-7, {0, 0xFFFFFF, kKey}, 0);
    EXPECT_EQ(PixelOf(Sprite(), 1, 2), kKey);
}

class FontSheet : public LoaderTest {};

TEST_F(FontSheet, WritesOneCellPerCharacterBlackOnWhite) {
    Font2Bmp(SJ("ＭＳ ゴシック"), 8, 16);
    DIBSurface sheet;
    ASSERT_TRUE(SurfaceLoadBMPFile(sheet, "testfont.bmp"));
    EXPECT_EQ(sheet.desc.width, 57 * 8);
    EXPECT_EQ(sheet.desc.height, 16);
    auto darkest = [&](int cell) {
        // A cell without ink keeps this start value. The blue byte is enough to judge black on
        // white.
        uint32_t low = 0xFF;
        for (int y = 0; y < 16; ++y)
            for (int x = cell * 8; x < cell * 8 + 8; ++x) low = std::min(low, PixelOf(sheet, x, y) & 0xFF);
        return low;
    };
    EXPECT_EQ(darkest(0), 0xFFu);  // the space
    EXPECT_LT(darkest(1), 0x80u);  // '0'
    EXPECT_LT(darkest(56), 0x80u);  // ':'
}

TEST_F(FontSheet, CellsThatDoNotFitWriteNothing) {
    Font2Bmp(SJ("ＭＳ ゴシック"), 0, 16);
    // 57 cells of 1000 pixels would need a sheet 57000 pixels wide.
    Font2Bmp(SJ("ＭＳ ゴシック"), 1000, 16);
    DIBSurface sheet;
    EXPECT_FALSE(SurfaceLoadBMPFile(sheet, "testfont.bmp"));
}

}  // namespace
}  // namespace zent::test
