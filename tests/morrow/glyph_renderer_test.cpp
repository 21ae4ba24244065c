/*
 * Follows glyph text from its comma-separated parameter string to finished pixels. Parsing and
 * markup are checked first on plain values, with Describe turning tokens into short words. The
 * later tests draw into zeroed four-byte-per-pixel buffers through Draw, find the inked area with
 * Drawn::Bounds and compare it with boxes that ExpectedBox works out from the font's own metrics.
 * Message boxes arrive on stderr, so MessagesOf captures that stream around the call under test.
 * The last tests go through the sprite tables and Lua, and need the tables emptied afterwards.
 */
#include "layer/shell/glyph_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "layer/shell/memory_sprites.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/window/window.h"
#include "tests/morrow/morrow_fixture.h"

namespace zent::test {
namespace {

// ExpectedBox measures this face and Params draws with it. The two must agree, or the measured
// boxes would not fit the drawn glyphs.
constexpr const char* kFace = "MS Gothic";

class GlyphTest : public ::testing::Test {
protected:
    // Runs once before the first test of this suite rather than before each one. GlyphSpriteTest
    // has another base class and does not get its display from here.
    static void SetUpTestSuite() { platform::InitDisplay(true); }
};

// The message boxes shown while `run` runs, as "caption: text" lines (UTF-8).
template <class Run>
std::string MessagesOf(Run&& run) {
    ::testing::internal::CaptureStderr();
    // The capture has to begin before this call and end after it. GoogleTest allows one stderr
    // capture at a time, so `run` must not call MessagesOf itself.
    run();
    return ::testing::internal::GetCapturedStderr();
}

// The caller supplies the style, a comma and the text. Params(",A") becomes "12,24,MS Gothic,,A",
// an empty style followed by the text A.
std::string Params(const std::string& styleAndText) { return std::string("12,24,") + kFace + "," + styleAndText; }

TEST_F(GlyphTest, SizesFaceStyleAndTextAreReadFromTheParameterText) {
    std::optional<morrow::GlyphParameters> p = morrow::ParseGlyphParameters("24,0,MS Gothic,,A");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->height, 48) << "height 0 is twice the width";
    // Only the first four commas separate fields. Everything after the style belongs to the text,
    // and %C stays undecoded here because markup is read in a later step.
    p = morrow::ParseGlyphParameters("0,24,MS Gothic,b,A%Cb,c");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 12.0f) << "width 0 is half the height";
    EXPECT_EQ(p->face, kFace);
    EXPECT_TRUE(p->style.bold);
    EXPECT_EQ(p->text, "A%Cb,c") << "the text keeps its commas";

    // The comma inside r(8,10) belongs to the style, so the style field ends at the comma before
    // the final x. The letters are read as a run with optional values: gS#102030 carries a mode
    // and a colour, e#FF0000 a colour, l150 a number.
    p = morrow::ParseGlyphParameters(Params("r(8,10)gS#102030e#FF0000l150t,x").c_str());
    ASSERT_TRUE(p);
    const morrow::GlyphStyle& s = p->style;
    EXPECT_TRUE(s.ruby);
    EXPECT_EQ((std::array{s.rubyCharWidth, s.rubySize, s.linePitch}), (std::array{8, 10, 150}));
    EXPECT_EQ(s.gradientMode, morrow::GradientMode::kStripe);
    EXPECT_TRUE(s.gradientColourGiven);
    EXPECT_EQ(s.gradientColour, (morrow::GlyphRgb{0x10, 0x20, 0x30}));
    EXPECT_TRUE(s.edge);
    EXPECT_EQ(s.edgeColour, (morrow::GlyphRgb{255, 0, 0}));
    EXPECT_EQ(s.placement, morrow::GlyphPlacement::kLineTop);

    // A bare r takes its ruby size from the glyph: width 12 gives 6 and height 24 gives 12. The
    // doubled z sets both zPass and doubleEdge, and its colour follows the second z. No e appears,
    // yet the edge is expected to be on, so another letter in the run has to enable it.
    p = morrow::ParseGlyphParameters(Params("rzz#00FF00pnmtUx,x").c_str());
    ASSERT_TRUE(p);
    EXPECT_EQ((std::array{p->style.rubyCharWidth, p->style.rubySize}), (std::array{6, 12})) << "half the width and height";
    EXPECT_TRUE(p->style.zPass && p->style.doubleEdge && p->style.edge && p->style.edgeSecondForm && p->style.utf8);
    EXPECT_FALSE(p->style.antialiased);
    EXPECT_EQ(p->style.zColour, (morrow::GlyphRgb{0, 255, 0}));
    EXPECT_EQ(p->style.placement, morrow::GlyphPlacement::kLineTop) << "t wins over m";
    // The style above had m before t; this one has t before m. Both give kLineTop, so the order of
    // the letters does not decide the placement.
    EXPECT_EQ(morrow::ParseGlyphParameters(Params("tm,x").c_str())->style.placement, morrow::GlyphPlacement::kLineTop);
    EXPECT_EQ(morrow::ParseGlyphParameters(Params("m,x").c_str())->style.placement, morrow::GlyphPlacement::kHalfway);
}

TEST_F(GlyphTest, AMalformedParameterTextShowsItsMessageAndDrawsNothing) {
    const std::string longFace(40, 'F');
    // The first rows stop one field later each time, from no text at all to a missing style. "bi"
    // is a style with no comma after it, and "e#12" has two of the six colour digits. The messages
    // are matched as substrings, since the captured line also holds the caption.
    const struct {
        const char* params;
        std::string message;
    } cases[] = {
        {nullptr, "エラー: フォントのDLLにパラメータを渡していません。"},
        {"12", "1番目に幅を指定してください。"},
        {"12,24", "2番目に高さを指定してください。"},
        {"12,24,MS Gothic", "フォントスタイル指定が異常です。"},
        {"12,24,MS Gothic,bi", "フォントスタイル指定が異常です。"},
        {"12,24,MS Gothic,e#12", "カラーコードが異常です。"},
    };
    for (const auto& c : cases) {
        // The buffer starts as zeros, so a nonzero byte written before the error was noticed would
        // show up in the comparison below.
        std::vector<uint8_t> buffer(32 * 32 * 4, 0);
        const std::string shown = MessagesOf([&] { morrow::DrawGlyphText(buffer.data(), 32, 32, c.params); });
        EXPECT_NE(shown.find(c.message), std::string::npos) << (c.params ? c.params : "null") << ": " << shown;
        EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0)) << (c.params ? c.params : "null");
    }
    // The face name has 40 letters, but the message quotes the first 33. The search string has the
    // closing words directly after the 33rd F, so a longer quotation would not match.
    const std::string params = "12,24," + longFace + ",b,x";
    const std::string shown = MessagesOf([&] { EXPECT_FALSE(morrow::ParseGlyphParameters(params.c_str())); });
    EXPECT_NE(shown.find("フォント名" + std::string(33, 'F') + "が異常です。"), std::string::npos) << shown;
}

TEST_F(GlyphTest, EdgeThicknessGrowsWithTheWidthAndTheMarginMakesRoomForIt) {
    // `pixels` and `fraction` split `thousandths`: 2900 gives 2 whole pixels and 900 left over.
    // The whole part stops at 4, so width 200 with 19100 gives 4 and not 19, while the fraction is
    // still the remainder 100. The double edge adds 800 at both widths tried with it.
    const struct {
        float width;
        bool doubleEdge;
        std::array<int, 3> expected;  // thousandths, whole pixels, fraction
    } cases[] = {{12, false, {1100, 1, 100}}, {60, false, {2100, 2, 100}}, {12, true, {1900, 1, 900}},
                 {60, true, {2900, 2, 900}},  {200, false, {19100, 4, 100}}};
    for (const auto& c : cases) {
        const morrow::EdgeThickness t = morrow::EdgeThicknessFor(c.width, c.doubleEdge);
        EXPECT_EQ((std::array{t.thousandths, t.pixels, t.fraction}), c.expected) << c.width << " " << c.doubleEdge;
    }
    // The edge and the z pass each claim room, and the claims add up. At width 12 they take 1 each
    // and 2 together; at width 60 the edge takes 2 and the pair 4.
    const struct {
        const char* params;
        int margin;
    } margins[] = {{"12,24,F,,x", 0}, {"12,24,F,e,x", 1}, {"12,24,F,zz,x", 1}, {"12,24,F,ezz,x", 2},
                   {"60,120,F,e,x", 2}, {"60,120,F,ezz,x", 4}};
    for (const auto& m : margins)
        EXPECT_EQ(morrow::GlyphMargin(*morrow::ParseGlyphParameters(m.params)), m.margin) << m.params;
}

// The tokens as short words: characters as themselves (code page 932 codes in hex when wide).
std::string Describe(const morrow::GlyphMarkup& markup) {
    std::string out;
    for (const morrow::GlyphToken& t : markup.tokens) {
        if (!out.empty()) out += ' ';
        // Red is printed first, the order in which the markup writes its colours. The drawn
        // buffers further down hold blue first.
        auto rgb = [&] {
            char text[8];
            std::snprintf(text, sizeof text, "%02X%02X%02X", t.colour.r, t.colour.g, t.colour.b);
            return std::string(text);
        };
        switch (t.kind) {
            case morrow::GlyphTokenKind::kCharacter: {
                char text[16];
                // A character prints as itself only when it is not Unicode and lies below 0x80. An
                // x read from UTF-8 text therefore shows as U+78, which lets the expected words
                // tell the two encodings apart.
                if (!t.code.unicode && t.code.value < 0x80) std::snprintf(text, sizeof text, "%c", static_cast<char>(t.code.value));
                else std::snprintf(text, sizeof text, "%s%X", t.code.unicode ? "U+" : "0x", t.code.value);
                out += text;
                // The caret marks a combining character, such as U+3099 after U+304B in the UTF-8
                // row.
                if (t.combining) out += "^";
                break;
            }
            case morrow::GlyphTokenKind::kLineBreak: out += "NL"; break;
            case morrow::GlyphTokenKind::kTextColour: out += "text#" + rgb(); break;
            case morrow::GlyphTokenKind::kEdgeColour: out += "edge#" + rgb(); break;
            case morrow::GlyphTokenKind::kGradientColour: out += "grad#" + rgb(); break;
            // G stands for a memory sprite and P for a host sprite. The number after the point is
            // the cell, which is 0 when the markup gives none.
            case morrow::GlyphTokenKind::kPicture:
                out += (t.memoryPicture ? "G" : "P") + std::to_string(t.picture) + "." + std::to_string(t.cell);
                break;
            // std::to_string writes six decimals, which is why %W3,1 is expected as
            // W3.000000,1.000000.
            case morrow::GlyphTokenKind::kMoveOnce: out += "W" + std::to_string(t.across) + "," + std::to_string(t.down); break;
            case morrow::GlyphTokenKind::kMoveEach: out += "Wg" + std::to_string(t.across); break;
            case morrow::GlyphTokenKind::kMoveEnd: out += "We"; break;
            case morrow::GlyphTokenKind::kRubyOpen: out += "("; break;
            // The two counts differ for wide characters: in the UTF-8 ruby row a half-width kana
            // is 1 unit and a full-width one 2, giving /3:2.
            case morrow::GlyphTokenKind::kRubyText:
                out += "/" + std::to_string(t.rubyUnits) + ":" + std::to_string(t.rubyCharacters);
                break;
            case morrow::GlyphTokenKind::kRubyClose: out += ")"; break;
        }
    }
    return out;
}

TEST_F(GlyphTest, InlineMarkupBecomesCharactersColoursPicturesAndMoves) {
    // Some rows rest on quiet rules. The colon in %P12.3:x and the semicolon in %#u1F600;x end the
    // number and vanish. A percent sign before a character that starts no code is dropped, so %漢
    // leaves the character alone. Without `ruby`, brackets and slashes are plain characters. With
    // it, %( still gives a literal bracket, so in "%(a(b/cd)/)" ruby opens at the second bracket,
    // and the slash and bracket after its close are ordinary text.
    const struct {
        std::string text;
        // True reads the text as UTF-8 and yields Unicode codes; false reads it as code page 932,
        // where a wide character is one two-byte code.
        bool utf8;
        bool ruby;
        std::string expected;
    } cases[] = {
        {"A%Cb%Sc", false, false, "A , b ; c"},
        {"a\\nb\\x", false, false, "a NL b \\ x"},
        {"%#FF8000A%#x00FF00%#n0000FFB", false, false, "text#FF8000 A edge#00FF00 grad#0000FF B"},
        {"%#u1F600;x%#u41", false, false, "U+1F600 x U+41"},
        {"%P12.3:x%g5%p7", false, false, "P12.3 x G5.0 P7.0"},
        {"%W3,1%w2.5%Wg4%We", false, false, "W3.000000,1.000000 W2.500000,0.000000 Wg4.000000 We"},
        {"(a/bc)", false, false, "( a / b c )"},
        {"%(a(b/cd)/)", false, true, "( a ( b /2:2 c d ) / )"},
        {SJ("漢(字/じ)"), false, true, "0x8ABF ( 0x8E9A /2:1 0x82B6 )"},
        {SJ("%漢%%q"), false, false, "0x8ABF % q"},
        {"\xE3\x81\x8B\xE3\x82\x99x\xF0\x9F\x98\x80", true, false, "U+304B U+3099^ U+78 U+1F600"},
        {"(\xEF\xBD\xB1/\xEF\xBD\xB1\xE3\x81\x82)", true, true, "( U+FF71 /3:2 U+FF71 U+3042 )"},
    };
    for (const auto& c : cases) {
        const morrow::GlyphMarkup markup = morrow::ParseGlyphMarkup(c.text, c.utf8, c.ruby);
        EXPECT_EQ(Describe(markup), c.expected) << c.text;
        EXPECT_TRUE(markup.error.empty()) << c.text;
    }
}

// The errors come back in code page 932, so the expected text is converted with SJ before it is
// compared.
TEST_F(GlyphTest, TextEndingInsideACodeIsReported) {
    EXPECT_EQ(morrow::ParseGlyphMarkup("ab%#12", false, false).error, SJ("カラーコード指定の途中で終端に達しました。"));
    // Six digits are needed after %#x and four are present, so the end of the text falls inside
    // the colour.
    EXPECT_EQ(morrow::ParseGlyphMarkup("%#x1234", false, false).error, SJ("カラーコード指定の途中で終端に達しました。"));
    EXPECT_EQ(morrow::ParseGlyphMarkup("ab%P", false, false).error, SJ("スプライト指定の途中で終端に達しました。"));
    // The point announces a cell number, so ending there counts as an unfinished code although the
    // picture number is complete.
    EXPECT_EQ(morrow::ParseGlyphMarkup("%G3.", false, false).error, SJ("スプライト指定の途中で終端に達しました。"));
    // Characters read before the broken code stay in the token list; the broken code adds no
    // token.
    EXPECT_EQ(Describe(morrow::ParseGlyphMarkup("ab%#12", false, false)), "a b");
}

// This works on colour values alone, so it is a plain TEST and skips the display setup of
// GlyphTest.
TEST(GradientPartnerTest, TheNearestListedTextColourGivesThePartner) {
    EXPECT_EQ(morrow::GradientPartner({57, 154, 247}), (morrow::GlyphRgb{247, 251, 255}));
    EXPECT_EQ(morrow::GradientPartner({0, 0, 0}), (morrow::GlyphRgb{206, 203, 206}));
    EXPECT_EQ(morrow::GradientPartner({240, 130, 40}), (morrow::GlyphRgb{255, 235, 206}));
}

// A drawn buffer and where its pixels are.
struct Drawn {
    // Draw fills this struct by position, so the order width, height, pixels, margins has to stay
    // as it is.
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::pair<int32_t, int32_t> margins;

    // Rows follow one another from the top with no padding. A pixel is four bytes: blue, green,
    // red, opacity. The coordinates are not checked and must lie inside the buffer.
    const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
    // Left, top, right and bottom (inclusive) of the pixels with any opacity in rows [from, to).
    std::array<int, 4> Bounds(int from = 0, int to = -1) const {
        // With nothing drawn the result stays {width, height, -1, -1}, where left exceeds right.
        // Otherwise the coordinates count from the top of the buffer, not from `from`.
        std::array<int, 4> b{width, height, -1, -1};
        // A negative `to` means the full height. A given `to` is used as it is, so it must not
        // exceed the height.
        for (int y = from; y < (to < 0 ? height : to); ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y)[3] > 0) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    }
};

Drawn Draw(const std::string& params, int width, int height) {
    // All pixels start with zero opacity, which is what lets Bounds treat nonzero opacity as
    // drawn.
    Drawn d{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0), {}};
    d.margins = morrow::DrawGlyphText(d.pixels.data(), width, height, params.c_str());
    return d;
}

// Where the glyph renderer must put the black box of `c` with the pen at (penX, lineTop).
std::array<int, 4> ExpectedBox(char c, int penX, int lineTop) {
    platform::FontRequest request;
    request.face = kFace;
    request.height = 24;
    request.width = 12;
    request.pitchAndFamily = 0x11;
    const std::unique_ptr<platform::Font> font = platform::Font::Create(request);
    const platform::GlyphMetrics m = *font->MeasureGlyph(platform::CharCode::Cp932(static_cast<uint8_t>(c)));
    // originY counts upwards from the baseline to the top of the box, so it is subtracted from the
    // ascent. With an ascent of 20 and an originY of 15, the box would begin 5 rows below the line
    // top.
    const int left = penX + m.originX, top = lineTop + font->Metrics().ascent - m.originY;
    // The last column and row are inclusive, hence the -1, so that the array compares directly
    // with Bounds.
    return {left, top, left + m.blackBoxWidth - 1, top + m.blackBoxHeight - 1};
}

TEST_F(GlyphTest, GlyphsSitOnTheBaselineAndLinesFollowOneAnother) {
    const Drawn one = Draw(Params(",A"), 64, 64);
    EXPECT_EQ(one.margins, (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(one.Bounds(), ExpectedBox('A', 0, 0));
    // Pixels on the rim of an antialiased glyph may be partly opaque, so the colour is taken from
    // the first pixel with full opacity.
    const uint8_t* solid = nullptr;
    for (int i = 0; i < 64 * 64 && !solid; ++i)
        if (one.pixels[i * 4 + 3] == 255) solid = &one.pixels[i * 4];
    ASSERT_TRUE(solid);
    EXPECT_EQ((std::array{solid[0], solid[1], solid[2]}), (std::array<uint8_t, 3>{255, 255, 255})) << "white by default";

    const Drawn two = Draw(Params(",A\\nA"), 64, 64);
    // Scanning from row 24 leaves out the first line, whose glyph lies in the 24 rows above.
    EXPECT_EQ(two.Bounds(24, 64), ExpectedBox('A', 0, 24)) << "one line advance (the height) lower";
    const Drawn pitched = Draw(Params("l150,A\\nA"), 64, 64);
    // 150 percent of the height 24 is 36, the top of the second line. The scan may start at 30
    // because the first line has ended by then.
    EXPECT_EQ(pitched.Bounds(30, 64), ExpectedBox('A', 0, 36)) << "150 percent line pitch";

    const int advance = 12;  // the half-width advance of a 12-wide fixed-pitch face
    const Drawn moved = Draw(Params(",%W3A"), 64, 64);
    EXPECT_EQ(moved.Bounds(), ExpectedBox('A', advance, 0)) << "(3 - 2) x width to the right";
    // Three glyphs need 36 columns and the buffer has 30. Two of them take 24, so the third wraps.
    const Drawn wrapped = Draw(Params(",AAA"), 30, 64);
    EXPECT_EQ(wrapped.Bounds(24, 64), ExpectedBox('A', 0, 24)) << "the third A starts the next line";
}

TEST_F(GlyphTest, ColoursEdgesAndLinesAreDrawnWithTheText) {
    const Drawn red = Draw(Params(",%#FF0000I"), 32, 32);
    for (int i = 0; i < 32 * 32; ++i) {
        // Clear pixels carry no meaningful colour and would fail the check on red.
        if (red.pixels[i * 4 + 3] == 0) continue;
        ASSERT_EQ(red.pixels[i * 4 + 2], 255) << "red channel at pixel " << i;
    }

    const Drawn plain = Draw(Params(",I"), 32, 32);
    const Drawn edged = Draw(Params("e#0000FF,I"), 32, 32);
    EXPECT_EQ(edged.margins, (std::pair<int32_t, int32_t>{1, 1}));
    const std::array<int, 4> glyph = plain.Bounds();
    const std::array<int, 4> outline = edged.Bounds();
    // The margin moves the glyph one pixel right, and the edge adds at least one pixel on both
    // sides. On the left the two cancel out; on the right they add up to 2.
    EXPECT_LE(outline[0], glyph[0]) << "the edge reaches left of the glyph moved by the margin";
    EXPECT_GE(outline[2], glyph[2] + 2);
    // Just above the glyph, moved down by the margin, there is only edge: blue.
    const uint8_t* beside = edged.At((glyph[0] + glyph[2]) / 2 + 1, glyph[1]);
    EXPECT_GT(beside[3], 0);
    EXPECT_EQ((std::array{beside[0], beside[1], beside[2]}), (std::array<uint8_t, 3>{255, 0, 0})) << "B, G, R";

    // Spaces have no ink of their own, so the bounds found are those of the underline. Two
    // advances of 12 cover columns 0 to 23.
    const Drawn underlined = Draw(Params("u,  "), 40, 32);
    const std::array<int, 4> line = underlined.Bounds();
    EXPECT_EQ(line[0], 0);
    EXPECT_EQ(line[2], 23) << "under both spaces";
    EXPECT_GT(line[1], 16) << "below the baseline";
}

TEST_F(GlyphTest, RubySitsInABandAboveItsBaseAndTheZPassGlowsAroundTheText) {
    const Drawn ruby = Draw(Params("r,(A/BB)"), 64, 64);
    // The bare r gives a ruby height of 12, and the base line moves down by that much. Rows 0 to
    // 11 are left for the ruby, so the base is looked for from row 12.
    EXPECT_EQ(ruby.Bounds(12, 64), ExpectedBox('A', 0, 12)) << "the base one ruby size (12) lower";
    const std::array<int, 4> band = ruby.Bounds(0, 12);
    EXPECT_GE(band[0], 0);
    EXPECT_LE(band[2], 11) << "two half-width ruby characters of 6 over the base";
    EXPECT_LT(band[3], 12);

    const Drawn plain = Draw(Params(",I"), 32, 32);
    const Drawn glowing = Draw(Params("zz#00FF00,I"), 32, 32);
    EXPECT_EQ(glowing.margins, (std::pair<int32_t, int32_t>{1, 1}));
    const std::array<int, 4> glyph = plain.Bounds();
    // The margin moves the glyph one row down, so its old top row now lies just above it and holds
    // glow without text. Full opacity 255 times 0.8 is 204.
    const uint8_t* glow = glowing.At((glyph[0] + glyph[2]) / 2 + 1, glyph[1]);
    EXPECT_EQ((std::array{glow[0], glow[1], glow[2], glow[3]}), (std::array<uint8_t, 4>{0, 255, 0, 204}))
        << "0.8 of the glyph's full opacity, in the z colour";
}

TEST_F(GlyphTest, TextPastTheBottomOrLargerThanTheBufferIsReported) {
    // The lines would start at rows 0, 24 and 48, and the third of these is already past a buffer
    // of 40 rows.
    const std::string overflow = MessagesOf([] { Draw(Params(",A\\nA\\nA"), 64, 40); });
    EXPECT_NE(overflow.find("テクスチャから文字がはみ出ました。"), std::string::npos) << overflow;
    const std::string tooLarge = MessagesOf([] { Draw(Params(",W"), 4, 4); });
    EXPECT_NE(tooLarge.find("エラー: 文字がテクスチャサイズより大きいせいで描画できません。"), std::string::npos) << tooLarge;
}

class GlyphSpriteTest : public MorrowTest {
protected:
    // The base class sets up the Lua host first; the entry under test is registered on top of it.
    void SetUp() override {
        MorrowTest::SetUp();
        LuaEntries().registerFunction("ZTZTdrawfont", ZTZTdrawfont);
    }
    void TearDown() override {
        // The table of memory sprites outlives a test, so a picture left in it would be found by
        // the next one.
        morrow::MemorySprites().clear();
        MorrowTest::TearDown();
    }
};

TEST_F(GlyphSpriteTest, PictureGlyphsComeFromMemorySpritesAndHostSprites) {
    morrow::MemorySprite emoji;  // one 2 x 2 cell, opaque green, mask beside it
    emoji.cellWidth = 2;
    emoji.height = 2;
    emoji.cellCount = 1;
    emoji.hasMask = true;
    // A row holds the colour cell and its mask: 2 + 2 pixels of 3 bytes make 12.
    emoji.stride = 12;
    morrow::AllocateMemorySpritePixels(emoji);
    // Fills the green byte of the two colour columns. The mask columns stay as allocated, and a
    // mask of 0 means opaque.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) emoji.pixels[y * 12 + x * 3 + 1] = 200;
    // %G4 looks its picture up under this key, the number appended to @EMOJI.
    morrow::MemorySprites()["@EMOJI4"] = emoji;

    const Drawn drawn = Draw(Params(",%G4x"), 64, 32);
    platform::FontRequest request;
    request.face = kFace;
    request.height = 24;
    request.width = 12;
    // A picture is scaled to the font's measured height, which need not equal the 24 requested, so
    // the positions below are derived from the metrics.
    const int lineHeight = platform::Font::Create(request)->Metrics().height;
    EXPECT_EQ(drawn.Bounds(0, lineHeight).at(1), 0) << "the picture fills the line from its top";
    const uint8_t* centre = drawn.At(lineHeight / 2, lineHeight / 2);
    EXPECT_EQ((std::array{centre[0], centre[1], centre[2], centre[3]}), (std::array<uint8_t, 4>{0, 200, 0, 255}));
    EXPECT_EQ(drawn.At(lineHeight + 1, 0)[3], 0) << "square: as wide as the line is high";

    // The colour function returns 0xRRGGBB, so 0x0000FF is blue and appears as 255 in the first
    // byte of the drawn pixel.
    MaskedSprite(6, 2, 2, 1, [](int, int, int) { return 0x0000FFu; }, [](int, int, int) { return 0; });
    const Drawn fromSprite = Draw(Params(",%P6"), 64, 32);
    const uint8_t* blue = fromSprite.At(lineHeight / 2, lineHeight / 2);
    EXPECT_EQ((std::array{blue[0], blue[1], blue[2]}), (std::array<uint8_t, 3>{255, 0, 0}));

    // Neither number is registered. Both messages are expected from one call, so a missing picture
    // must not end the drawing of the rest.
    const std::string shown = MessagesOf([] { Draw(Params(",%G9%P7"), 64, 32); });
    EXPECT_NE(shown.find("メモリ上のスプライト@EMOJI9は登録されていません。"), std::string::npos) << shown;
    EXPECT_NE(shown.find("指定のスプライト7は読み込まれていません。"), std::string::npos) << shown;
}

TEST_F(GlyphSpriteTest, DrawfontMergesTheTextIntoAMaskedSpriteAndReturnsTheMargins) {
    // A mask of 255 is fully clear, so whatever is opaque afterwards came from the text.
    DIBSurface& sprite = MaskedSprite(5, 40, 30, 1, [](int, int, int) { return 0x102030u; }, [](int, int, int) { return 255; });
    // The rectangle starts at (3, 2) and is 36 by 28, reaching column 38 and row 29, the last row
    // of the sprite.
    Lua("m1, m2 = ZTZTdrawfont(5, 3, 2, 36, 28, '12,24,MS Gothic,e,I')");
    EXPECT_EQ(LuaValue("m1 .. ',' .. m2"), "1,1");
    int opaque = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Counts fully opaque pixels; partly covered ones on the rim have a mask between 0 and
            // 255 and are passed over.
            if (MaskOf(sprite, 40, x, y) != 0) continue;
            ++opaque;
            EXPECT_GE(x, 3) << "nothing left of the text's rectangle";
            EXPECT_GE(y, 2);
        }
    EXPECT_GT(opaque, 10) << "the glyph and its edge are opaque now";
    EXPECT_EQ(MaskOf(sprite, 40, 0, 0), 255) << "the rest stays clear";
    EXPECT_EQ(Pixel(sprite, 0, 0), 0x102030u);

    // A width of 0 leaves no buffer to draw into, and the margins come back as zeros although the
    // style asks for an edge.
    Lua("m1, m2 = ZTZTdrawfont(5, 0, 0, 0, 10, '12,24,MS Gothic,e,I')");
    EXPECT_EQ(LuaValue("m1 .. ',' .. m2"), "0,0") << "no buffer, nothing drawn";
}

}  // namespace
}  // namespace zent::test
