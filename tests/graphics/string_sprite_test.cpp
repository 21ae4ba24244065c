/*
 * Draws text into a picture as a strip of cells and checks the strip's size, colours and masks. A
 * colour gives one cell, made of an image half and a mask half of the same width, so a strip is 2
 * * cellCount cell widths wide. The two pixel readers address that layout directly in the stored
 * bytes. The size of a cell comes from call arguments, from the text window's settings, from a tag
 * string or from the window's box, depending on the entry point.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/string_sprite.h"
#include "tests/interaction/text_window_fixture.h"

namespace zent::test::textwin {
namespace {

using ::testing::HasSubstr;

// Pixels are stored blue, green, red, so the third byte becomes the top one and the result reads
// as 0xRRGGBB.
uint32_t ImagePixel(const DIBSurface& s, int x, int y) {
    const uint8_t* p = s.desc.bits + SurfaceRowAddress(s.desc, y) + 3 * static_cast<size_t>(x);
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// x counts from the left edge of the cell's mask half. In a 96-pixel strip of two cells cellWidth
// is 24, so the mask of cell 1 starts at (2 * 1 + 1) * 24 = 72.
uint8_t MaskByte(const DIBSurface& s, int cell, int x, int y) {
    const int cellWidth = s.desc.width / (2 * s.cellCount);
    return s.desc.bits[SurfaceRowAddress(s.desc, y) + 3 * static_cast<size_t>((2 * cell + 1) * cellWidth + x)];
}

class StringSpriteTest : public TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        SurfaceReset(sprite_);
    }
    DIBSurface sprite_;
};

TEST_F(StringSpriteTest, EachCellIsTheTextInItsColourWithAMaskThatFollowsTheLetters) {
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00};
    StringSprite(sprite_, colours, Sj("田"), 24, 24, 24, 0);
    ASSERT_EQ(sprite_.desc.width, 24 * 2 * 2);
    ASSERT_EQ(sprite_.desc.height, 24);
    int solid = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint8_t mask = MaskByte(sprite_, 0, x, y);
            EXPECT_EQ(mask, MaskByte(sprite_, 1, x, y));
            // Cell 1's image starts two cell widths in, at 48, behind the image and mask of cell
            // 0.
            const uint32_t red = ImagePixel(sprite_, x, y), green = ImagePixel(sprite_, 48 + x, y);
            EXPECT_EQ(red >> 16, green >> 8 & 0xFF) << "the same letter in both colours";
            EXPECT_EQ(red & 0xFFFF, 0u);
            if (mask == 255) {
                EXPECT_EQ(red, 0u) << "nothing drawn where the mask is clear";
            }
            if (mask == 0) {
                EXPECT_EQ(red, 0xFF0000u);
                ++solid;
            }
        }
    EXPECT_GT(solid, 10) << "the strokes of 田 are solid";
}

TEST_F(StringSpriteTest, CellSizeFollowsTextPitchShadowAndOutline) {
    struct Case {
        const char* name;
        const char* text;
        bool english;
        bool shadow;
        bool offset;
        int32_t mode;
        int32_t width;  // of one cell
        int32_t height;
    };
    const Case cases[] = {
        {"two characters", "あい", false, false, false, 0, 2 * 18, 16},
        {"one English byte gets a space", "a", true, false, false, 0, 18, 16},
        {"shadow to the right", "あ", false, true, false, 0, 18 + 1, 16},
        {"offset shadow", "あ", false, true, true, 0, 18 + 3, 16 + 2},
        {"outline", "あ", false, false, false, 2, 18 + 2, 16 + 2},
    };
    for (const Case& c : cases) {
        TextWindow& w = TextWin();
        // The flags are written on each pass, so a case doesn't inherit the one before. The
        // distances count only with the offset on: -3 adds 3 columns and 2 adds 2 rows.
        w.englishMode = c.english;
        w.shadow = c.shadow;
        w.shadowOffsetOn = c.offset;
        w.shadowDx = -3;
        w.shadowDy = 2;
        StringSpriteDefault(sprite_, {}, Sj(c.text), c.mode);
        // An empty colour list still gives one cell, and the doubling is its mask half.
        EXPECT_EQ(sprite_.desc.width, 2 * c.width) << c.name;
        EXPECT_EQ(sprite_.desc.height, c.height) << c.name;
        EXPECT_EQ(sprite_.cellCount, 1) << c.name;
    }
}

TEST_F(StringSpriteTest, TheTagMakesOneCellPerColourUpToEleven) {
    std::string tag = ":s/16,16,0;";
    for (int i = 0; i < 12; ++i) tag += "#102030";
    tag += "A";
    LoadImageTag(sprite_, tag);
    EXPECT_EQ(sprite_.cellCount, 11);
    EXPECT_EQ(sprite_.isStringSprite, 1);
    EXPECT_EQ(sprite_.transMode, kTransMaskBeside);
    // Eight single-byte characters take half a cell each, so the text is 4 * 16 = 64 wide and the
    // strip 11 * 2 * 64 = 1408.
    EXPECT_EQ(sprite_.desc.width, 11 * 2 * 4 * 16) << "the twelfth colour is text: \"#102030A\" is four cells";
    EXPECT_EQ(SurfaceName(sprite_), tag);
}

TEST_F(StringSpriteTest, EmptyTextAndSizesBelowOneAreRefused) {
    EXPECT_THAT(FatalTextOf([&] { StringSprite(sprite_, {}, "", 16, 16, 16, 0); }), HasSubstr("文字列が空"));
    EXPECT_THAT(FatalTextOf([&] { StringSprite(sprite_, {}, "ab", 16, 16, 0, 0); }), HasSubstr("大きさ"));
    EXPECT_THAT(FatalTextOf([&] { StringSprite(sprite_, {}, "ab", 16, -4, 16, 0); }), HasSubstr("大きさ"));
}

TEST_F(StringSpriteTest, WindowLayoutSpritesTakeTheWindowBoxAndBreakLines) {
    UseSmallWindow(4, 3);
    const std::vector<uint32_t> colours = {0xFFFFFF};
    ParseStringSpriteText(Sj("あい\\う"), 7, colours);
    const DIBSurface& s = Sprites().surfaces[7];
    // The cell spans the window's 4 by 3 grid at its 18 x 20 pitch plus 2 pixels, 74 x 62,
    // although the text fills only part of it.
    const int32_t cellWidth = 4 * 18 + 2, cellHeight = 3 * 20 + 2;
    ASSERT_EQ(s.desc.width, 2 * cellWidth);
    ASSERT_EQ(s.desc.height, cellHeight);
    EXPECT_EQ(s.transMode, kTransMaskBeside);
    // Looks for a mask byte other than 255 in a 16 x 16 box, so it finds a letter at a grid
    // position without depending on its shape.
    auto inked = [&](int left, int top) {
        for (int y = top; y < top + 16; ++y)
            for (int x = left; x < left + 16; ++x)
                if (MaskByte(s, 0, x, y) != 255) return true;
        return false;
    };
    EXPECT_TRUE(inked(0, 0));
    EXPECT_TRUE(inked(18, 0));
    EXPECT_FALSE(inked(36, 0));
    EXPECT_TRUE(inked(0, 20)) << "the yen mark starts a new line";
}

}  // namespace
}  // namespace zent::test::textwin
