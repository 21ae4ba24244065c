#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "glyph/font_entry.h"
#include "platform/system/codepage.h"
#include "tests/glyph/glyph_canvas.h"

namespace glyph {
namespace {

// Sprite 1 is a white 2 x 2 cell: a sprite glyph covers its whole box, which pins down where
// the layout put it regardless of font shapes.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseFakeSprites();
        TheFakeSprite().Make(2, 2, 1, false, 255);
    }

    std::optional<std::string> Draw(TestCanvas& canvas, const std::string& params,
                                     TextEncoding encoding = TextEncoding::ShiftJis) {
        return DrawMarkedText(canvas.Data(), canvas.Width(), canvas.Height(), params.c_str(), encoding);
    }

    static bool IsColour(const TestCanvas& canvas, int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue) {
        const uint8_t* p = canvas.At(x, y);
        return p[0] == blue && p[1] == green && p[2] == red && p[3] == 255;
    }

    static int32_t LeftmostCovered(const TestCanvas& canvas, int32_t top, int32_t bottom) {
        for (int32_t x = 0; x < canvas.Width(); ++x)
            if (canvas.Count(x, top, x + 1, bottom) > 0) return x;
        return -1;
    }

    static bool HasPartialCoverage(const TestCanvas& canvas) {
        for (int32_t y = 0; y < canvas.Height(); ++y)
            for (int32_t x = 0; x < canvas.Width(); ++x)
                if (canvas.Alpha(x, y) != 0 && canvas.Alpha(x, y) != 255) return true;
        return false;
    }
};

TEST_F(TextLayoutTest, SpriteGlyphsAdvanceAndWrapPastTheRightEdge) {
    TestCanvas canvas(20, 30);
    ASSERT_EQ(Draw(canvas, "4,10,%P1%P1%P1%P1"), std::nullopt);
    // Boxes of 2 x 4 by 10: the third crosses the edge and is cut, the fourth starts line two.
    EXPECT_EQ(canvas.Count(0, 0, 20, 10), 200);
    EXPECT_EQ(canvas.Count(0, 10, 8, 20), 80);
    EXPECT_EQ(canvas.Count(8, 10, 20, 30), 0);
}

TEST_F(TextLayoutTest, ColourEscapesTakeSixHexadecimalBytes) {
    TestCanvas canvas(40, 10);
    ASSERT_EQ(Draw(canvas, "4,10,%#ff8001%P1%#zzzzzz%P1%P1"), std::nullopt);
    EXPECT_TRUE(IsColour(canvas, 0, 0, 0xFF, 0x80, 0x01));
    EXPECT_TRUE(IsColour(canvas, 8, 0, 0, 0, 0));  // nothing hexadecimal: black
    // A seventh hexadecimal byte is text, not colour.
    TestCanvas seventh(40, 10);
    ASSERT_EQ(Draw(seventh, "4,10,%#0000ffA"), std::nullopt);
    EXPECT_GT(seventh.CountAll(), 0);
}

TEST_F(TextLayoutTest, DecorationsUseTheLastColourOnEveryLineWithWidth) {
    TestCanvas canvas(20, 30);
    ASSERT_EQ(Draw(canvas, "4,10,,su,%P1\n\n%P1%#00ff00"), std::nullopt);
    EXPECT_TRUE(IsColour(canvas, 0, 4, 255, 255, 255));
    EXPECT_TRUE(IsColour(canvas, 0, 5, 0, 255, 0));  // strike: height / 2
    EXPECT_TRUE(IsColour(canvas, 7, 9, 0, 255, 0));  // underline: height - 1
    EXPECT_EQ(canvas.Count(0, 10, 20, 20), 0);       // the empty line between gets none
    EXPECT_TRUE(IsColour(canvas, 0, 25, 0, 255, 0));
    EXPECT_TRUE(IsColour(canvas, 0, 29, 0, 255, 0));
}

TEST_F(TextLayoutTest, RubyWiderThanItsBaseIsCentredAndMayLeaveTheCanvas) {
    TestCanvas canvas(40, 16);
    // Base: one box 16 wide. Ruby "%P1%P1" is 6 bytes of 4 pixels: 8 wider, so it starts at -4.
    ASSERT_EQ(Draw(canvas, "8,10,,r,4,6,,(%P1/%P1%P1)%P1"), std::nullopt);
    EXPECT_EQ(canvas.Count(0, 0, 12, 6), 12 * 6);
    EXPECT_EQ(canvas.Count(12, 0, 40, 6), 0);
    // The main text goes on where the base ended, in the main band below the ruby band.
    EXPECT_EQ(canvas.Count(0, 6, 32, 16), 32 * 10);
    EXPECT_EQ(canvas.Count(32, 6, 40, 16), 0);
}

TEST_F(TextLayoutTest, RubyNarrowerThanItsBaseSpreadsOverItsGaps) {
    TestCanvas canvas(60, 16);
    // Base 48 wide; ruby 9 bytes of 2 pixels is 30 short, spread over 3 gaps: 10 each.
    ASSERT_EQ(Draw(canvas, "8,10,,r,2,6,,(%P1%P1%P1/%P1%P1%P1)"), std::nullopt);
    for (int32_t left : {0, 14, 28}) EXPECT_EQ(canvas.Count(left, 0, left + 4, 6), 24) << left;
    EXPECT_EQ(canvas.Count(0, 0, 60, 6), 3 * 24);
    // Three bytes leave no gap at all: the ruby is centred instead.
    TestCanvas centred(60, 16);
    ASSERT_EQ(Draw(centred, "8,10,,r,4,6,,(%P1%P1/%P1)"), std::nullopt);
    EXPECT_EQ(centred.Count(10, 0, 18, 6), 48);
    EXPECT_EQ(centred.Count(0, 0, 60, 6), 48);
}

TEST_F(TextLayoutTest, WithoutTheRubyStyleMarkupIsPlainText) {
    TestCanvas canvas(80, 16);
    ASSERT_EQ(Draw(canvas, "8,10,,,4,6,,(%P1/%P1)"), std::nullopt);
    EXPECT_EQ(canvas.Count(0, 0, 80, 6), 0);  // nothing in the ruby band
    EXPECT_EQ(canvas.Count(8, 6, 24, 16), 160);  // the box after the drawn '('
    EXPECT_GT(canvas.Count(24, 6, 32, 16), 0);   // the '/' itself
    EXPECT_GT(canvas.Count(0, 6, 8, 16), 0);     // the '('
}

TEST_F(TextLayoutTest, MarkupErrorsKeepWhatWasDrawn) {
    const struct {
        const char* text;
        const char* message;  // UTF-8
    } cases[] = {
        {"%P1%", "終端に達しました。"},
        {"%P1%#12345", "色指定の途中で終端に達しました。"},
        {"%P1%P", "スプライト指定の途中で終端に達しました。"},
        {"%P1%Px", "conversion x"},
        {"%P1%P1.x", "conversion x"},
        {"%P1%q", "不明な命令です。"},
        {"%P1%P7", "指定のスプライト7が読み込まれていません。"},
        {"%P1%P99999999999", "Error: overflow 99999999999"},
    };
    for (const auto& c : cases) {
        TestCanvas canvas(40, 10);
        EXPECT_EQ(Draw(canvas, std::string("4,10,,u,") + c.text), platform::Utf8ToCp932(c.message)) << c.text;
        EXPECT_EQ(canvas.Count(0, 0, 8, 10), 80) << c.text;
        EXPECT_EQ(canvas.Count(8, 0, 40, 10), 0) << c.text;
    }
}

TEST_F(TextLayoutTest, ADotEndingTheTextAfterASpriteIsDrawn) {
    TestCanvas canvas(40, 10);
    ASSERT_EQ(Draw(canvas, "4,10,%P1."), std::nullopt);
    EXPECT_GT(canvas.Count(8, 0, 16, 10), 0);
}

TEST_F(TextLayoutTest, AGlyphQueryFailureEndsQuietlyWithoutDecorations) {
    TestCanvas canvas(40, 10);
    // A lead byte at the very end pairs with the NUL: no such character.
    ASSERT_EQ(Draw(canvas, "4,10,,u,%P1%#ff0000\x82"), std::nullopt);
    EXPECT_TRUE(IsColour(canvas, 0, 9, 255, 255, 255));
}

TEST_F(TextLayoutTest, NullParametersDrawNothing) {
    TestCanvas canvas(8, 8);
    EXPECT_EQ(DrawMarkedText(canvas.Data(), 8, 8, nullptr, TextEncoding::ShiftJis),
              platform::Utf8ToCp932("フォントのDLLにパラメータを渡していません。"));
    EXPECT_EQ(DrawMarkedText(canvas.Data(), 8, 8, nullptr, TextEncoding::Utf8),
              "フォントのDLLにパラメータを渡していません。");
    EXPECT_EQ(canvas.CountAll(), 0);
}

TEST_F(TextLayoutTest, ExtremeSizesStayInsideTheCanvas) {
    for (const char* params : {"2147483647,2147483647,,su,%P1A\nB%P1", "-2147483648,-2147483648,,su,AB\n%P1",
                               "0,0,,su,4,-9,,AB\n\n%P1", "8,16,,rsu,2147483647,2147483647,,(AB/CD)E"}) {
        TestCanvas canvas(16, 16);
        EXPECT_EQ(Draw(canvas, params), std::nullopt) << params;
    }
}

TEST_F(TextLayoutTest, GrayGlyphsBlendAndOneBitGlyphsDoNot) {
    TestCanvas gray(32, 32);
    ASSERT_EQ(Draw(gray, "16,32,,あ"), std::nullopt);
    EXPECT_GT(gray.CountAll(), 40);
    EXPECT_TRUE(HasPartialCoverage(gray));

    TestCanvas mono(32, 32);
    ASSERT_EQ(Draw(mono, "16,32,,n,あ"), std::nullopt);
    EXPECT_GT(mono.CountAll(), 40);
    EXPECT_FALSE(HasPartialCoverage(mono));
}

TEST_F(TextLayoutTest, EscapedMarkupCharactersAreDrawnAsText) {
    TestCanvas canvas(40, 16);
    ASSERT_EQ(Draw(canvas, "8,10,,r,4,6,,%(%%%)%P1"), std::nullopt);
    EXPECT_EQ(canvas.Count(0, 0, 40, 6), 0);
    EXPECT_GT(canvas.Count(0, 6, 24, 16), 0);
    EXPECT_EQ(canvas.Count(24, 6, 40, 16), 160);  // three one-unit characters before the box
}

TEST_F(TextLayoutTest, TheUtf8BuildDrawsTheSameCharactersFromUtf8Bytes) {
    TestCanvas sjis(48, 16);
    TestCanvas utf8(48, 16);
    ASSERT_EQ(Draw(sjis, platform::Utf8ToCp932("8,16,,あ%P1")), std::nullopt);
    ASSERT_EQ(Draw(utf8, "8,16,,あ%P1", TextEncoding::Utf8), std::nullopt);
    // Three bytes, still two units: the box follows at 16 in both builds.
    EXPECT_EQ(utf8.Count(16, 0, 32, 16), 256);
    EXPECT_EQ(utf8.Count(32, 0, 48, 16), 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 48; ++x) ASSERT_EQ(sjis.Alpha(x, y), utf8.Alpha(x, y)) << x << "," << y;
}

TEST_F(TextLayoutTest, TheUtf8BuildCountsRubyBytesAndRefusesBrokenSequences) {
    // One kana of ruby over a 16-pixel base: 2 bytes (8 pixels) in Shift-JIS, 3 (12) in UTF-8,
    // so the centred ruby starts 4 and 2 pixels in.
    TestCanvas sjis(40, 24);
    TestCanvas utf8(40, 24);
    ASSERT_EQ(Draw(sjis, platform::Utf8ToCp932("8,10,,r,4,14,,(%P1/あ)")), std::nullopt);
    ASSERT_EQ(Draw(utf8, "8,10,,r,4,14,,(%P1/あ)", TextEncoding::Utf8), std::nullopt);
    const int32_t sjisLeft = LeftmostCovered(sjis, 0, 14);
    ASSERT_GE(sjisLeft, 0);
    EXPECT_EQ(sjisLeft - LeftmostCovered(utf8, 0, 14), 2);

    TestCanvas broken(16, 16);
    EXPECT_EQ(Draw(broken, "8,16,,A\xE3\x81", TextEncoding::Utf8), "UTF-8 decode error: invalid byte sequence at byte 1");
    EXPECT_GT(broken.CountAll(), 0);  // the 'A' before it stays
    EXPECT_NE(Draw(broken, "8,16,,\xC0\x80", TextEncoding::Utf8), std::nullopt);  // overlong NUL
}

}  // namespace
}  // namespace glyph
