/*
 * Checks how a comma-separated parameter string becomes a glyph request: the split into fields,
 * the meaning each field takes from their count, the parsing of numbers and style letters, the
 * failure messages and the shortening of face names. The parsing tests share the Shift-JIS default
 * face and FailureOf, which turns a thrown GlyphFailure into text to compare. Cases in UTF-8 show
 * which results follow the encoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "glyph/failure.h"
#include "glyph/font_params.h"
#include "platform/system/codepage.h"

namespace glyph {
namespace {

// The literal is UTF-8, so it is converted to the bytes a Shift-JIS parse returns.
const std::string kDefaultFaceSjis = platform::Utf8ToCp932("ＭＳ ゴシック");

std::string FailureOf(const char* params, TextEncoding encoding = TextEncoding::ShiftJis) {
    try {
        ParseFontParams(params, encoding);
    } catch (const GlyphFailure& failure) {
        return failure.what();
    }
    // A parse that succeeds gives this marker, so it cannot be mistaken for a failure with an
    // empty message.
    return "(no failure)";
}

TEST(SplitOnComma, EveryCommaSeparatesButATrailingOneAddsNothing) {
    EXPECT_EQ(SplitOnComma(""), (std::vector<std::string>{}));
    // The comma closes one empty field, and the nothing behind it is not counted as a second.
    EXPECT_EQ(SplitOnComma(","), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitOnComma("a,,b,"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitOnComma(",a"), (std::vector<std::string>{"", "a"}));
}

// One input and the fields expected from it; the ruby sizes stay 0 when there are fewer than seven
// fields.
struct ParamsCase {
    const char* params;
    int32_t width, height;
    std::string face;
    const char* text;
    int32_t rubyWidth, rubyHeight;
    std::string rubyFace;
};

TEST(ParseFontParams, FieldCountsChooseTheFields) {
    // The last field is the text. Four fields add a face, five a style, seven the ruby sizes and
    // eight the ruby face; an empty face field takes the default.
    const ParamsCase cases[] = {
        {"8,16,abc", 8, 16, "", "abc", 0, 0, ""},  // three fields: no default face
        {"8,16,,abc", 8, 16, kDefaultFaceSjis, "abc", 0, 0, ""},
        {"8,16,Face,bi,abc", 8, 16, "Face", "abc", 0, 0, ""},
        {"8,16,Face,r,4,8,abc", 8, 16, "Face", "abc", 4, 8, ""},
        {"8,16,Face,r,4,8,,abc", 8, 16, "Face", "abc", 4, 8, kDefaultFaceSjis},
        {"+8,-16,x,y,z", 8, -16, "x", "z", 0, 0, ""},
        {"8,16,a,b", 8, 16, "a", "b", 0, 0, ""},  // "a,b" as the text: the comma splits it
        {"8,16,abc,", 8, 16, "", "abc", 0, 0, ""},
        {"-2147483648,2147483647,t", INT32_MIN, INT32_MAX, "", "t", 0, 0, ""},
    };
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.params);
        const FontParams p = ParseFontParams(c.params, TextEncoding::ShiftJis);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.face, c.face);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.rubyWidth, c.rubyWidth);
        EXPECT_EQ(p.rubyHeight, c.rubyHeight);
        EXPECT_EQ(p.rubyFace, c.rubyFace);
    }
}

TEST(ParseFontParams, StyleLettersAreCaseSensitiveAndOnlyFromTheFifthField) {
    // The letters are shuffled and include an x, so neither their order nor the extra letter may
    // upset the flags.
    const StyleFlags all = ParseFontParams("1,1,f,xnruisb,t", TextEncoding::ShiftJis).style;
    EXPECT_TRUE(all.bold && all.italic && all.strike && all.underline && all.ruby && all.noAntialias);
    const StyleFlags upper = ParseFontParams("1,1,f,BISURN,t", TextEncoding::ShiftJis).style;
    EXPECT_FALSE(upper.bold || upper.italic || upper.strike || upper.underline || upper.ruby || upper.noAntialias);
    // With four fields the third is the face, so these letters set no style.
    EXPECT_FALSE(ParseFontParams("1,1,bisurn,t", TextEncoding::ShiftJis).style.bold);
}

TEST(ParseFontParams, BadCountsAndNumbersFailWithTheirMessages) {
    // The message ends in the number of fields found: an empty string has 0, and 6 fails although
    // 5 and 7 are accepted.
    const std::string count = platform::Utf8ToCp932("フォントのDLLに渡したパラメータ数が不正です。: ");
    const struct {
        const char* params;
        std::string message;
    } cases[] = {
        {"", count + "0"},
        {"1,2", count + "2"},
        {"1,2,3,4,5,6", count + "6"},
        {"1,2,3,4,5,6,7,8,9", count + "9"},
        {"x8,16,t", "conversion x8"},
        {"8 ,16,t", "conversion 8 "},
        {",16,t", "conversion "},
        {"8,-,t", "conversion -"},
        {"2147483648,16,t", "Error: overflow 2147483648"},
        {"8,-99999999999999999999999,t", "Error: overflow -99999999999999999999999"},
        {"8,16,f,s,4x,8,t", "conversion 4x"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureOf(c.params), c.message) << c.params;
}

TEST(ParseFontParams, TheUtf8BuildKeepsItsDefaultFaceAndMessagesInUtf8) {
    EXPECT_EQ(ParseFontParams("8,16,,t", TextEncoding::Utf8).face, "ＭＳ ゴシック");
    EXPECT_EQ(FailureOf("1", TextEncoding::Utf8), "フォントのDLLに渡したパラメータ数が不正です。: 1");
}

TEST(FaceForRequest, CutsAtThirtyOneCharactersOfTheBuildsWidth) {
    const std::string longAscii(40, 'a');
    EXPECT_EQ(FaceForRequest(longAscii, TextEncoding::ShiftJis), std::string(31, 'a'));
    EXPECT_EQ(FaceForRequest(longAscii, TextEncoding::Utf8), std::string(31, 'a'));
    // 30 bytes, then a two-byte character that does not fit whole.
    const std::string sjis = std::string(30, 'a') + platform::Utf8ToCp932("あ");
    EXPECT_EQ(FaceForRequest(sjis, TextEncoding::ShiftJis), std::string(30, 'a'));
    // Sixteen kana are 48 UTF-8 bytes but 16 UTF-16 code units: they fit.
    std::string kana;
    for (int k = 0; k < 16; ++k) kana += "あ";
    // The limit counts UTF-16 units here, but the name comes back in code page 932, where these 16
    // kana take 32 bytes.
    EXPECT_EQ(FaceForRequest(kana, TextEncoding::Utf8), platform::Utf8ToCp932(kana));
}

}  // namespace
}  // namespace glyph
