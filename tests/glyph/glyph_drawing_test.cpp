/*
 * Checks glyph drawing pixel by pixel: blending one pixel, placing and clipping whole bitmap
 * glyphs, drawing strike and underline rows, and drawing sprite cells as glyphs. Most glyph inputs
 * are solid boxes, so the expected result is a rectangle that can be worked out by hand. The tests
 * draw through a canvas view, then compare the covered pixels inside that rectangle with those on
 * the whole canvas; when both numbers agree, nothing landed outside. Rectangles are left, top,
 * right, bottom, with right and bottom exclusive. The sprite tests share one fake sprite, and
 * those that draw from it shape it first.
 */
#include <gtest/gtest.h>

#include <string>

#include "glyph/failure.h"
#include "glyph/glyph_drawing.h"
#include "platform/system/codepage.h"
#include "tests/glyph/glyph_canvas.h"

namespace glyph {
namespace {

// Colour lists red, green, blue, but canvas pixels are stored blue first, so this colour shows up
// as 255 in byte 0.
constexpr Colour kBlue{0, 0, 255};

// An alpha of 0 marks a pixel as empty: it takes the colour outright and the coverage becomes its
// alpha. Any other alpha is kept and each channel moves by (colour - old) * coverage / 255, cut
// toward zero. In the last row blue goes from 100 by 155 * 128 / 255 = 77 to 177, and green by -50
// * 128 / 255 = -25 to 75.
TEST(BlendCoverage, TransparentPixelsTakeTheColourOthersMoveTowardIt) {
    const struct {
        uint8_t before[4];  // blue, green, red, alpha
        Colour colour;
        uint8_t coverage;
        uint8_t after[4];
    } cases[] = {
        {{9, 9, 9, 0}, {10, 20, 30}, 255, {30, 20, 10, 255}},
        {{9, 9, 9, 0}, {10, 20, 30}, 127, {30, 20, 10, 127}},
        {{9, 9, 9, 0}, {10, 20, 30}, 0, {9, 9, 9, 0}},  // no coverage: untouched
        {{255, 255, 255, 255}, {0, 0, 0}, 127, {128, 128, 128, 255}},
        {{0, 0, 200, 40}, {0, 0, 255}, 255, {255, 0, 0, 40}},  // opaque: colour replaced, alpha kept
        {{100, 100, 100, 1}, {0, 50, 255}, 128, {177, 75, 50, 1}},  // toward in both directions, truncated
    };
    for (const auto& c : cases) {
        uint8_t pixel[4] = {c.before[0], c.before[1], c.before[2], c.before[3]};
        BlendCoverage(pixel, c.coverage, c.colour);
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(c.after, c.after + 4))
            << "coverage " << int(c.coverage);
    }
    // No expectation follows, because returning without touching memory is the whole check.
    BlendCoverage(nullptr, 255, kBlue);  // outside the canvas: nothing to do
}

// A glyph whose every pixel is one gray level, or set when one-bit.
platform::GlyphBitmap SolidGlyph(int32_t width, int32_t height, int32_t originX, int32_t originY,
                                 platform::GlyphFormat format = platform::GlyphFormat::Gray65, uint8_t level = 64) {
    platform::GlyphBitmap glyph;
    glyph.format = format;
    glyph.metrics = {width, height, originX, originY, width, 0};
    const bool mono = format == platform::GlyphFormat::Mono;
    // Rows are padded to four bytes in both formats, so a 9 pixel one-bit row takes 4 bytes and a
    // 5 pixel gray row takes 8. Indexing by width instead of rowBytes would shear the glyph.
    glyph.rowBytes = mono ? (width + 31) / 32 * 4 : (width + 3) / 4 * 4;
    glyph.bits.assign(static_cast<size_t>(glyph.rowBytes) * height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* row = &glyph.bits[static_cast<size_t>(y) * glyph.rowBytes];
            if (mono) {
                // The leftmost pixel is the highest bit of its byte: x = 0 sets 0x80 in byte 0,
                // and x = 8 sets 0x80 in byte 1.
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                row[x] = level;
            }
        }
    return glyph;
}

class BlitGlyphTest : public ::testing::Test {
protected:
    // With an ascent of 10, a glyph whose originY is 10 starts exactly at the top of the band,
    // which is why most cases here use that value. The pen points at the fixture's own font, so
    // both must live equally long.
    BlitGlyphTest() : canvas(16, 16) {
        font.metrics.ascent = 10;
        pen.font = &font;
        pen.colour = kBlue;
        pen.cellHeight = 12;
    }
    FontRecord font;
    Pen pen;
    TestCanvas canvas;
};

TEST_F(BlitGlyphTest, GrayLevelsBecomeCoverageOnATransparentCanvas) {
    // Gray65 runs from 0 to 64, not to 255. The division truncates: level 1 gives 3, 32 gives 127,
    // 63 gives 251, and only 64 reaches full coverage.
    for (uint8_t level : {0, 1, 32, 63, 64}) {
        TestCanvas one(1, 1);
        BlitGlyph(one.View(), SolidGlyph(1, 1, 0, 10, platform::GlyphFormat::Gray65, level), pen, 0, 0);
        EXPECT_EQ(one.Alpha(0, 0), level * 255 / 64) << int(level);
    }
}

TEST_F(BlitGlyphTest, PlacementFollowsOriginAndAscent) {
    // Origin (1, 7) under an ascent of 10: the black box starts one column right of the pen
    // and three rows below the band's top.
    BlitGlyph(canvas.View(), SolidGlyph(2, 2, 1, 7), pen, 4, 2);
    // The left column is 4 + 1 = 5 and the top row is 2 + 10 - 7 = 5, so the 2 x 2 box must fill
    // columns and rows 5 and 6.
    EXPECT_EQ(canvas.CountAll(), 4);
    EXPECT_EQ(canvas.Count(5, 5, 7, 7), 4);
}

TEST_F(BlitGlyphTest, ClipsAtThePenTheBandAndTheCanvas) {
    // Each expected rectangle is the glyph's box cut by the pen, the band and the canvas. In the
    // first case the box starts at 6 - 2 = 4 and is 5 wide, so columns 4 and 5 are lost and 6 to 8
    // remain. In the second, originY 12 exceeds the ascent by 2, so the box spans rows 1 to 5 and
    // the band keeps rows 3 to 5.
    const struct {
        const char* what;
        platform::GlyphBitmap glyph;
        int32_t x, yTop, cellHeight;
        int32_t left, top, right, bottom;  // the covered rectangle
    } cases[] = {
        {"left of the pen loses columns", SolidGlyph(5, 2, -2, 10), 6, 0, 12, 6, 0, 9, 2},
        {"above the band loses rows", SolidGlyph(2, 5, 0, 12), 0, 3, 12, 0, 3, 2, 6},
        {"taller than the band is cut at its bottom", SolidGlyph(2, 9, 0, 10), 0, 0, 4, 0, 0, 2, 4},
        {"right edge of the canvas", SolidGlyph(5, 2, 0, 10), 14, 0, 12, 14, 0, 16, 2},
        {"pen left of the canvas", SolidGlyph(5, 2, 0, 10), -3, 0, 12, 0, 0, 2, 2},
        {"band past the canvas's last row", SolidGlyph(2, 5, 0, 10), 0, 13, 12, 0, 13, 2, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestCanvas picture(16, 16);
        pen.cellHeight = c.cellHeight;
        BlitGlyph(picture.View(), c.glyph, pen, c.x, c.yTop);
        const int area = (c.right - c.left) * (c.bottom - c.top);
        EXPECT_EQ(picture.Count(c.left, c.top, c.right, c.bottom), area);
        EXPECT_EQ(picture.CountAll(), area);
    }
}

TEST_F(BlitGlyphTest, OneBitGlyphsCoverCompletely) {
    canvas.Fill(0, 0, 200, 90);
    // Nine pixels reach into the second byte of the bit row, so x = 8 checks the step between
    // bytes. The pixel at x = 9 belongs to the row's padding and must keep its old red.
    BlitGlyph(canvas.View(), SolidGlyph(9, 1, 0, 10, platform::GlyphFormat::Mono), pen, 0, 0);
    for (int32_t x = 0; x < 9; ++x) {
        const uint8_t* p = canvas.At(x, 0);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{255, 0, 0, 90})) << x;
    }
    EXPECT_EQ(canvas.At(9, 0)[2], 200);
}

TEST(DrawLineDecorations, StrikeAndUnderlineEveryLineWithAWidthInTheLastColour) {
    TestCanvas canvas(16, 40);
    const std::vector<int32_t> widths = {5, 0, 30};
    StyleFlags style;
    style.strike = style.underline = true;
    // The 20 is the top of the last line and the 10 is the line pitch, so the first line's top is
    // 20 - 2 * 10 = 0. Its strike is at 0 + 2 + 6 / 2 = 5 and its underline at 0 + 2 + 6 - 1 = 7.
    DrawLineDecorations(canvas.View(), {&widths, 20, 10, 2, 6, style, kBlue});
    // Last line (top 20): strike at 20 + 2 + 3, underline at 20 + 2 + 5, cut at the canvas.
    EXPECT_EQ(canvas.Count(0, 25, 16, 26), 16);
    EXPECT_EQ(canvas.Count(0, 27, 16, 28), 16);
    // The empty middle line gets nothing; the first line is 5 pixels wide.
    EXPECT_EQ(canvas.Count(0, 5, 16, 6), 5);
    EXPECT_EQ(canvas.Count(0, 7, 16, 8), 5);
    EXPECT_EQ(canvas.CountAll(), 16 + 16 + 5 + 5);
    EXPECT_EQ(canvas.At(0, 5)[0], 255);

    TestCanvas plain(16, 40);
    DrawLineDecorations(plain.View(), {&widths, 20, 10, 2, 6, StyleFlags{}, kBlue});
    EXPECT_EQ(plain.CountAll(), 0);
}

TEST(DrawLineDecorations, AZeroLinePitchEndsWithTheRecordedLines) {
    TestCanvas canvas(8, 8);
    const std::vector<int32_t> widths = {3, 4};
    StyleFlags style;
    style.underline = true;
    // With a pitch of 0 both lines share row 0, so the 3 pixel underline lies under the 4 pixel
    // one and 4 pixels are covered, not 7. The walk over the lines has to stop by their number,
    // since the row never changes.
    DrawLineDecorations(canvas.View(), {&widths, 0, 0, 0, 1, style, kBlue});
    EXPECT_EQ(canvas.CountAll(), 4);
}

class SpriteGlyphTest : public ::testing::Test {
protected:
    void SetUp() override { UseFakeSprites(); }
    // The reference is bound when the fixture is constructed, before SetUp runs, so it relies on
    // UseFakeSprites leaving the same object in place.
    FakeSprite& sprite = TheFakeSprite();
    TestCanvas canvas{16, 16};
};

TEST_F(SpriteGlyphTest, AnEmptySlotFailsWithItsNumber) {
    try {
        DrawSpriteGlyph(canvas.View(), kBlue, TextEncoding::ShiftJis, 5, 0, 0, 0, 4, 4);
        // Reached only when nothing was thrown; without it a silent return would pass the test.
        FAIL() << "no failure";
    } catch (const GlyphFailure& failure) {
        EXPECT_EQ(failure.what(), platform::Utf8ToCp932("指定のスプライト5が読み込まれていません。"));
    }
}

TEST_F(SpriteGlyphTest, BrightnessScalesIntoTheBoxFromTheTopRowDown) {
    sprite.Make(2, 2, 1, false, 0);
    sprite.Set(0, 0, 255);  // top left
    sprite.Set(1, 1, 90);   // bottom right
    // Doubling a 2 x 2 cell into a 4 x 4 box turns each sprite pixel into a 2 x 2 block. The two
    // lit pixels give 8 covered ones, and the two dark ones leave the canvas untouched.
    DrawSpriteGlyph(canvas.View(), kBlue, TextEncoding::ShiftJis, 1, 0, 3, 2, 4, 4);
    EXPECT_EQ(canvas.Count(3, 2, 5, 4), 4);
    EXPECT_EQ(canvas.Alpha(3, 2), 255);
    EXPECT_EQ(canvas.Alpha(6, 5), 90);
    EXPECT_EQ(canvas.CountAll(), 8);
    EXPECT_EQ(canvas.At(4, 3)[0], 255);  // drawn in the colour, not the sprite's own
}

TEST_F(SpriteGlyphTest, CellsWithAMaskBesideAreReadFromTheirColourHalf) {
    // The sheet is 8 wide with two cells of 4, each holding 2 colour columns followed by 2 mask
    // columns. Cell 1 therefore reads columns 4 and 5. Taking cell 0 would give 50, and stretching
    // over the mask as well would give 0 on the right.
    sprite.Make(8, 2, 2, true, 0);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) sprite.Set(x, y, 50);   // cell 0 colour
        for (int32_t x = 4; x < 6; ++x) sprite.Set(x, y, 200);  // cell 1 colour; its mask stays 0
    }
    DrawSpriteGlyph(canvas.View(), kBlue, TextEncoding::ShiftJis, 1, 1, 0, 0, 4, 2);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas.Alpha(x, 1), 200) << x;
}

TEST_F(SpriteGlyphTest, BoxesAreCutAtTheCanvasAndBadCellsDrawNothing) {
    sprite.Make(2, 2, 1, false, 255);
    // From (12, 14) only 4 columns and 2 rows are left on the canvas. The box at (-6, -6) ends at
    // 2, which leaves a 2 x 2 corner.
    DrawSpriteGlyph(canvas.View(), kBlue, TextEncoding::ShiftJis, 1, 0, 12, 14, 8, 8);
    EXPECT_EQ(canvas.CountAll(), 4 * 2);
    DrawSpriteGlyph(canvas.View(), kBlue, TextEncoding::ShiftJis, 1, 0, -6, -6, 8, 8);
    EXPECT_EQ(canvas.Count(0, 0, 2, 2), 4);
    TestCanvas untouched(16, 16);
    // The sprite has one cell, so 1 is just past the end and -1 just before the start. Neither may
    // throw, unlike an empty slot.
    DrawSpriteGlyph(untouched.View(), kBlue, TextEncoding::ShiftJis, 1, 1, 0, 0, 8, 8);
    DrawSpriteGlyph(untouched.View(), kBlue, TextEncoding::ShiftJis, 1, -1, 0, 0, 8, 8);
    EXPECT_EQ(untouched.CountAll(), 0);
}

}  // namespace
}  // namespace glyph
