/*
 * Checks that fonts opened under Windows face names give the metrics, glyph placement, bitmap
 * layouts and drawn text a GDI caller expects, and that vertical glyph substitutions are read
 * correctly from whole and damaged tables. A font test fills a FontRequest, opens a Font from it,
 * then measures, renders or draws characters. Rendered glyphs are compared pixel by pixel by the
 * helpers at the top, and drawn text on a canvas whose border shows stray writes. The expected
 * families and pixel counts are those of the IPA fonts, which must be installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "platform/gdi/fonts.h"
#include "platform/gdi/vertical_forms.h"
#include "platform/system/codepage.h"

namespace {

using platform::CharCode;
using platform::Font;
using platform::FontRequest;
using platform::GlyphBitmap;
using platform::GlyphFormat;

constexpr uint32_t kHiraganaA = 0x82A0;         // あ
constexpr uint32_t kOpeningBracket = 0x8175;    // 「

// Faces are written in UTF-8 here and handed over in code page 932. Other fields keep their
// defaults, so a test sets pitch, weight or escapement on the result before opening it.
FontRequest Request(const char* utf8Face, int32_t height) {
    FontRequest request;
    request.face = platform::Utf8ToCp932(utf8Face);
    request.height = height;
    return request;
}

// A failed creation is recorded with the face's name but doesn't end the test, since ASSERT can't
// be used in a function that returns a value. The caller gets the null pointer and has to check it
// before use.
std::unique_ptr<Font> Open(const FontRequest& request) {
    auto font = Font::Create(request);
    EXPECT_NE(font, nullptr) << platform::Cp932ToUtf8(request.face);
    return font;
}

GlyphBitmap Gray(const Font& font, CharCode code) {
    auto glyph = font.RenderGlyph(code, GlyphFormat::Gray65);
    EXPECT_TRUE(glyph.has_value());
    return glyph.value_or(GlyphBitmap{});
}

// Reads one byte per pixel, so it suits Gray65 bitmaps and not Mono ones. An x from the box width
// up to rowBytes reaches the row's padding.
int Level(const GlyphBitmap& g, int x, int y) { return g.bits[static_cast<size_t>(y) * g.rowBytes + x]; }

long Ink(const GlyphBitmap& g) {
    long sum = 0;
    for (int y = 0; y < g.metrics.blackBoxHeight; ++y) {
        for (int x = 0; x < g.metrics.blackBoxWidth; ++x) sum += Level(g, x, y);
    }
    return sum;
}

// A vertical face's upright glyph turned back a quarter to the right, as a line of vertical
// text shows it.
GlyphBitmap TurnedRight(const GlyphBitmap& g) {
    GlyphBitmap out;
    out.metrics.blackBoxWidth = g.metrics.blackBoxHeight;
    out.metrics.blackBoxHeight = g.metrics.blackBoxWidth;
    // Rounds up to a multiple of 4, as the font's own gray rows do: a width of 21 gives 24, and 20
    // stays 20.
    out.rowBytes = (out.metrics.blackBoxWidth + 3) & ~3;
    out.bits.assign(static_cast<size_t>(out.rowBytes) * out.metrics.blackBoxHeight, 0);
    for (int y = 0; y < g.metrics.blackBoxHeight; ++y) {
        for (int x = 0; x < g.metrics.blackBoxWidth; ++x) {
            // The source's bottom row becomes the left column: with a height of 20, y = 19 goes to
            // column 0 and y = 0 to column 19. The source x becomes the row.
            const int column = g.metrics.blackBoxHeight - 1 - y;
            out.bits[static_cast<size_t>(x) * out.rowBytes + column] = g.bits[y * g.rowBytes + x];
        }
    }
    return out;
}

// Same box and levels, padding aside; `tolerance` allows for the rasteriser's rounding, which
// is not quite the same for an outline and its quarter-turned copy.
bool SamePixels(const GlyphBitmap& a, const GlyphBitmap& b, int tolerance = 0) {
    // Sizes are settled first because the loops below index both bitmaps with a's box. Placement
    // isn't compared: glyphs that differ in origin alone count as the same.
    if (a.metrics.blackBoxWidth != b.metrics.blackBoxWidth || a.metrics.blackBoxHeight != b.metrics.blackBoxHeight) {
        return false;
    }
    for (int y = 0; y < a.metrics.blackBoxHeight; ++y) {
        for (int x = 0; x < a.metrics.blackBoxWidth; ++x) {
            if (std::abs(Level(a, x, y) - Level(b, x, y)) > tolerance) return false;
        }
    }
    return true;
}

// A known name decides the family even when the pitch is left at its default, and a leading @ adds
// the vertical flag. The pitch counts for a name that isn't found: fixed gives IPAGothic, variable
// gives IPAPGothic.
TEST(FontsTest, WindowsFacesAreServedByTheJapaneseFontsThatStandInForThem) {
    struct Case {
        const char* face;
        uint8_t pitchAndFamily;
        const char* family;
        bool vertical;
    };
    const Case cases[] = {
        {"ＭＳ ゴシック", platform::kFixedPitch, "IPAGothic", false},
        {"ＭＳ 明朝", platform::kFixedPitch, "IPAMincho", false},
        {"ＭＳ Ｐゴシック", platform::kDefaultPitch, "IPAPGothic", false},
        {"ＭＳ Ｐ明朝", platform::kDefaultPitch, "IPAPMincho", false},
        {"ms gothic", platform::kDefaultPitch, "IPAGothic", false},
        {"@ＭＳ 明朝", platform::kFixedPitch, "IPAMincho", true},
        {"@ＭＳ ゴシック", platform::kFixedPitch, "IPAGothic", true},
        {"IPAPMincho", platform::kDefaultPitch, "IPAPMincho", false},  // installed names are used as they are
        {"IPA明朝", platform::kDefaultPitch, "IPAMincho", false},
        {"存在しない書体", platform::kFixedPitch, "IPAGothic", false},
        {"", platform::kDefaultPitch, "IPAGothic", false},
        {"存在しない書体", platform::kVariablePitch, "IPAPGothic", false},
    };
    for (const Case& c : cases) {
        FontRequest request = Request(c.face, 24);
        request.pitchAndFamily = c.pitchAndFamily;
        auto font = Open(request);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->InstalledFamily(), c.family) << c.face;
        EXPECT_EQ(font->Vertical(), c.vertical) << c.face;
    }
}

TEST(FontsTest, TextMetricsKeepTheirWindowsMeaning) {
    auto cell = Open(Request("ＭＳ ゴシック", 24));
    ASSERT_NE(cell, nullptr);
    const platform::TextMetrics& m = cell->Metrics();
    EXPECT_EQ(m.height, 24);
    EXPECT_EQ(m.ascent + m.descent, 24);
    // 24 * 1802 / 2048 is about 21.1, rounded to 21; the remaining 3 rows are the descent, which
    // keeps the sum at 24.
    EXPECT_EQ(m.ascent, 21);  // the em box of the face lies 1802 of 2048 units above the baseline
    EXPECT_EQ(m.internalLeading, 0);
    EXPECT_EQ(m.averageCharWidth, 12);
    EXPECT_EQ(m.maxCharWidth, 24);
    EXPECT_EQ(m.weight, platform::kFontWeightNormal);
    EXPECT_TRUE(m.fixedPitch);

    // A negative height asks for the em, which this face makes the whole cell.
    auto em = Open(Request("ＭＳ ゴシック", -24));
    ASSERT_NE(em, nullptr);
    EXPECT_EQ(em->Metrics().height, 24);
    EXPECT_EQ(em->Metrics().ascent, m.ascent);

    // The width is the half-width character's: a full-width glyph then advances twice it.
    FontRequest narrow = Request("ＭＳ ゴシック", 30);
    // Left alone, a height of 30 would give half-width characters of 15; asking for 10 squeezes
    // the glyphs sideways and leaves the height as it was.
    narrow.width = 10;
    auto squeezed = Open(narrow);
    ASSERT_NE(squeezed, nullptr);
    EXPECT_EQ(squeezed->Metrics().averageCharWidth, 10);
    EXPECT_EQ(squeezed->Metrics().height, 30);
    EXPECT_EQ(squeezed->MeasureGlyph(CharCode::Cp932(kHiraganaA))->advanceX, 20);
    EXPECT_EQ(squeezed->MeasureGlyph(CharCode::Cp932('A'))->advanceX, 10);

    EXPECT_FALSE(Open(Request("ＭＳ Ｐゴシック", 24))->Metrics().fixedPitch);
}

// originX runs right from the cell's left edge and originY up from the baseline to the box's top,
// so the box's bottom lies at originY - blackBoxHeight, negative below the baseline. The bounds
// allow one pixel beyond the cell at the left, right and bottom for rounding; the top gets no such
// allowance.
TEST(FontsTest, GlyphBoxesSitInTheirCellWithWindowsPlacement) {
    auto font = Open(Request("ＭＳ ゴシック", 24));
    ASSERT_NE(font, nullptr);
    const int ascent = font->Metrics().ascent;
    const int descent = font->Metrics().descent;
    struct Case {
        uint32_t code;
        int advance;
    };
    for (Case c : {Case{'A', 12}, Case{kHiraganaA, 24}, Case{kOpeningBracket, 24}}) {
        auto m = font->MeasureGlyph(CharCode::Cp932(c.code));
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->advanceX, c.advance) << c.code;
        EXPECT_EQ(m->advanceY, 0);
        EXPECT_GT(m->blackBoxWidth, 0) << c.code;
        EXPECT_LE(m->originX + m->blackBoxWidth, c.advance + 1) << c.code;
        EXPECT_GE(m->originX, -1) << c.code;
        EXPECT_LE(m->originY, ascent) << c.code;
        EXPECT_GE(m->originY - m->blackBoxHeight, -descent - 1) << c.code;
        auto abc = font->CharAbcWidths(CharCode::Cp932(c.code));
        ASSERT_TRUE(abc.has_value());
        EXPECT_EQ(abc->a + abc->b + abc->c, c.advance);
        EXPECT_EQ(abc->b, m->blackBoxWidth);
    }
    // 'A' stands on the baseline and reaches nearly to the cap height.
    auto a = font->MeasureGlyph(CharCode::Cp932('A'));
    EXPECT_GE(a->originY - a->blackBoxHeight, -1);
    EXPECT_GE(a->originY, 16);

    auto space = font->MeasureGlyph(CharCode::Cp932(' '));
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->blackBoxWidth, 0);
    EXPECT_EQ(space->blackBoxHeight, 0);
    EXPECT_EQ(space->advanceX, 12);
}

TEST(FontsTest, GrayGlyphsHold65LevelsInRowsPaddedTo4Bytes) {
    auto font = Open(Request("ＭＳ ゴシック", 24));
    ASSERT_NE(font, nullptr);
    for (uint32_t code : {uint32_t{'A'}, kHiraganaA}) {
        GlyphBitmap g = Gray(*font, CharCode::Cp932(code));
        const int w = g.metrics.blackBoxWidth;
        const int h = g.metrics.blackBoxHeight;
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        EXPECT_EQ(g.rowBytes, (w + 3) / 4 * 4);
        ASSERT_EQ(g.bits.size(), static_cast<size_t>(g.rowBytes) * h);
        EXPECT_LE(*std::max_element(g.bits.begin(), g.bits.end()), 64);
        EXPECT_EQ(*std::max_element(g.bits.begin(), g.bits.end()), 64) << "solid strokes reach the top level";
        for (int y = 0; y < h; ++y) {
            for (int x = w; x < g.rowBytes; ++x) EXPECT_EQ(Level(g, x, y), 0) << "padding of row " << y;
        }
        // The box is tight: ink touches each of its four edges.
        auto rowInk = [&](int y) { int s = 0; for (int x = 0; x < w; ++x) s += Level(g, x, y); return s; };
        auto columnInk = [&](int x) { int s = 0; for (int y = 0; y < h; ++y) s += Level(g, x, y); return s; };
        EXPECT_GT(rowInk(0), 0);
        EXPECT_GT(rowInk(h - 1), 0);
        EXPECT_GT(columnInk(0), 0);
        EXPECT_GT(columnInk(w - 1), 0);
    }
}

TEST(FontsTest, MonoGlyphsUseOneBitAPixelFromTheHighBit) {
    auto font = Open(Request("ＭＳ ゴシック", 24));
    ASSERT_NE(font, nullptr);
    auto mono = font->RenderGlyph(CharCode::Cp932(kHiraganaA), GlyphFormat::Mono);
    ASSERT_TRUE(mono.has_value());
    const int w = mono->metrics.blackBoxWidth;
    const int h = mono->metrics.blackBoxHeight;
    ASSERT_GT(w, 0);
    // Rows are padded to 32 bits: a width of 21 gives 52 / 32 = 1 word, or 4 bytes, and a width of
    // 33 gives 8 bytes.
    EXPECT_EQ(mono->rowBytes, (w + 31) / 32 * 4);
    ASSERT_EQ(mono->bits.size(), static_cast<size_t>(mono->rowBytes) * h);
    long set = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < mono->rowBytes * 8; ++x) {
            // Pixel x is in byte x / 8, counted from the high bit: x = 10 tests byte 1 with the
            // mask 0x20.
            bool bit = mono->bits[y * mono->rowBytes + x / 8] & (0x80 >> (x % 8));
            if (x >= w) {
                EXPECT_FALSE(bit) << "padding bit " << x << " of row " << y;
            }
            set += bit;
        }
    }
    // About as many pixels as the gray glyph's ink fills.
    const long grayPixels = Ink(Gray(*font, CharCode::Cp932(kHiraganaA))) / 64;
    // One-bit rendering turns partly covered edge pixels wholly on or off, so the count is only
    // held between 60 and 150 percent of the gray area.
    EXPECT_GT(set, grayPixels * 6 / 10);
    EXPECT_LT(set, grayPixels * 15 / 10);
}

TEST(FontsTest, CodePointsAndCodePage932NameTheSameGlyph) {
    auto font = Open(Request("ＭＳ 明朝", 20));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(SamePixels(Gray(*font, CharCode::Cp932(kHiraganaA)), Gray(*font, CharCode::Unicode(U'あ'))));
    EXPECT_TRUE(SamePixels(Gray(*font, CharCode::Cp932(0xB1)), Gray(*font, CharCode::Unicode(U'ｱ'))));  // half-width kana
}

TEST(FontsTest, CodesThatNameNoCharacterFail) {
    auto font = Open(Request("ＭＳ ゴシック", 16));
    ASSERT_NE(font, nullptr);
    // In order: a lead byte alone, a lead byte with trail byte 0, one with 0x7F, which isn't a
    // valid trail byte, a pair whose first byte 0x41 isn't a lead byte, and a value too large for
    // two bytes.
    for (uint32_t code : {0x82u, 0x8200u, 0x827Fu, 0x4142u, 0x10000u}) {
        EXPECT_FALSE(font->RenderGlyph(CharCode::Cp932(code), GlyphFormat::Gray65).has_value()) << std::hex << code;
    }
    EXPECT_FALSE(font->MeasureGlyph(CharCode::Unicode(0xD800)).has_value());
    EXPECT_FALSE(font->MeasureGlyph(CharCode::Unicode(0x110000)).has_value());
}

TEST(FontsTest, BoldAndItalicAreSynthesisedForFacesWithoutThem) {
    FontRequest plain = Request("ＭＳ ゴシック", 32);
    FontRequest bold = plain;
    bold.weight = platform::kFontWeightBold;
    FontRequest italic = plain;
    italic.italic = true;
    GlyphBitmap regular = Gray(*Open(plain), CharCode::Cp932('I'));
    GlyphBitmap heavy = Gray(*Open(bold), CharCode::Cp932('I'));
    GlyphBitmap slanted = Gray(*Open(italic), CharCode::Cp932('I'));
    EXPECT_GT(Ink(heavy), Ink(regular) * 5 / 4);
    EXPECT_EQ(Open(bold)->Metrics().weight, platform::kFontWeightBold);
    // An upright I is as wide as its stroke; a slanted one spans several strokes' widths.
    EXPECT_GT(slanted.metrics.blackBoxWidth, regular.metrics.blackBoxWidth + 3);
    // Finds the first inked column of a row, or the box width when the row is blank. Row 0 is the
    // top, so a larger result there means a lean to the right.
    auto firstInk = [](const GlyphBitmap& g, int y) {
        int x = 0;
        while (x < g.metrics.blackBoxWidth && Level(g, x, y) == 0) ++x;
        return x;
    };
    EXPECT_GT(firstInk(slanted, 0), firstInk(slanted, slanted.metrics.blackBoxHeight - 1)) << "leans to the right";
}

TEST(FontsTest, VerticalFacesStandFullWidthGlyphsUprightAndUseVerticalForms) {
    auto across = Open(Request("ＭＳ ゴシック", 24));
    auto down = Open(Request("@ＭＳ ゴシック", 24));
    ASSERT_NE(across, nullptr);
    ASSERT_NE(down, nullptr);
    // A character without a vertical form is the same picture, turned.
    for (uint32_t code : {kHiraganaA, 0x889Fu /* 亜 */}) {
        GlyphBitmap upright = Gray(*down, CharCode::Cp932(code));
        // The vertical face's bitmap has the character lying on its side; turned right, it must
        // match the horizontal face to within one level of 64.
        EXPECT_TRUE(SamePixels(TurnedRight(upright), Gray(*across, CharCode::Cp932(code)), 1)) << code;
    }
    // A bracket is replaced by its vertical form, not merely turned.
    GlyphBitmap bracketDown = TurnedRight(Gray(*down, CharCode::Cp932(kOpeningBracket)));
    GlyphBitmap bracketAcross = Gray(*across, CharCode::Cp932(kOpeningBracket));
    EXPECT_FALSE(SamePixels(bracketDown, bracketAcross, 1));
    EXPECT_NE(bracketDown.metrics.blackBoxWidth, bracketAcross.metrics.blackBoxWidth);
    // Half-width characters lie on their side in vertical text, as they do on Windows.
    EXPECT_TRUE(SamePixels(Gray(*down, CharCode::Cp932('A')), Gray(*across, CharCode::Cp932('A'))));
    // An upright glyph advances by a whole cell.
    EXPECT_EQ(down->MeasureGlyph(CharCode::Cp932(kHiraganaA))->advanceX, 24);
}

// A canvas with a guard band of 0xEE bytes around it, stored bottom-up like the engine's planes.
struct GuardedCanvas {
    static constexpr int kGuard = 8;
    GuardedCanvas(int w, int h)
        : width(w), height(h), stride(w + 2 * kGuard), memory(static_cast<size_t>(stride) * (h + 2 * kGuard), 0xEE) {
        for (int y = 0; y < h; ++y) std::fill_n(Row(y), w, 0);
    }
    // y counts from the top while memory starts at the bottom: with a height of 30, y = 0 is
    // stored row 37 and y = 29 is stored row 8, next to the lower guard rows.
    uint8_t* Row(int y) { return memory.data() + static_cast<size_t>(kGuard + height - 1 - y) * stride + kGuard; }
    platform::CoverageCanvas Canvas() { return {Row(0), width, height, -static_cast<ptrdiff_t>(stride)}; }
    // Counts changed bytes in the whole block and takes off those inside the picture. A picture
    // byte drawn to exactly 0xEE is left out of both counts, so it doesn't upset the result.
    size_t GuardBytesChanged() {
        size_t inside = 0;
        for (int y = 0; y < height; ++y) inside += width - std::count(Row(y), Row(y) + width, 0xEE);
        return memory.size() - std::count(memory.begin(), memory.end(), 0xEE) - inside;
    }
    int width;
    int height;
    // Declared before memory, because members are initialised in declaration order and memory's
    // size is computed from stride.
    int stride;
    std::vector<uint8_t> memory;
};

TEST(FontsTest, DrawTextWritesCellsLikeTextOutAndStaysInsideTheCanvas) {
    auto font = Open(Request("ＭＳ ゴシック", 24));
    ASSERT_NE(font, nullptr);
    GuardedCanvas canvas(40, 30);
    EXPECT_EQ(font->DrawText(platform::Utf8ToCp932("あA"), canvas.Canvas(), 2, 3), 36);
    // The glyph lands where its metrics put it: the cell's top-left plus ascent minus origin.
    GlyphBitmap a = Gray(*font, CharCode::Cp932(kHiraganaA));
    const int top = 3 + font->Metrics().ascent - a.metrics.originY;
    const int left = 2 + a.metrics.originX;
    for (int y = 0; y < a.metrics.blackBoxHeight; ++y) {
        for (int x = 0; x < a.metrics.blackBoxWidth; ++x) {
            // Canvas bytes hold coverage from 0 to 255 and glyph levels go from 0 to 64, so level
            // 32 is expected as 127. The margin of 4 is about one level.
            const int expected = Level(a, x, y) * 255 / 64;
            EXPECT_NEAR(canvas.Row(top + y)[left + x], expected, 4) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.GuardBytesChanged(), 0u);

    // Text hanging over every edge is cut there.
    GuardedCanvas small(10, 10);
    // The first character covers columns -14 to 9 and is cut at the left, top and bottom, while
    // the second starts at column 10, wholly outside the canvas.
    font->DrawText(platform::Utf8ToCp932("ああ"), small.Canvas(), -14, -12);
    font->DrawText(platform::Utf8ToCp932("ああ"), small.Canvas(), 4, 2);
    EXPECT_EQ(small.GuardBytesChanged(), 0u);
}

TEST(FontsTest, VerticalTextTurnedARightAngleShowsUprightGlyphsDownTheColumn) {
    FontRequest down = Request("@ＭＳ ゴシック", 24);
    // Escapement is in tenths of a degree, counter-clockwise, so -900 turns the line a quarter to
    // the right and the text runs down.
    down.escapement = -900;
    auto vertical = Open(down);
    auto horizontal = Open(Request("ＭＳ ゴシック", 24));
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    GuardedCanvas column(24, 48);
    GuardedCanvas cell(24, 24);
    // The reference point is the column's top-right corner: the cell extends to its left.
    EXPECT_EQ(vertical->DrawText(platform::Utf8ToCp932("ああ"), column.Canvas(), 24, 0), 48);
    horizontal->DrawText(platform::Utf8ToCp932("あ"), cell.Canvas(), 0, 0);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Row y of the column must equal row y % 24 of the cell: row 30 is compared with row
            // 6. This also shows that the two characters neither overlap nor leave a gap.
            EXPECT_EQ(column.Row(y)[x], cell.Row(y % 24)[x]) << x << "," << y;
        }
    }
    EXPECT_EQ(column.GuardBytesChanged(), 0u);
}

TEST(FontsTest, GlyphsRenderTheSameFromManyThreads) {
    std::vector<std::unique_ptr<Font>> fonts;
    for (const char* face : {"ＭＳ ゴシック", "ＭＳ 明朝", "@ＭＳ ゴシック"}) fonts.push_back(Open(Request(face, 28)));
    std::vector<GlyphBitmap> expected;
    for (const auto& font : fonts) {
        // The reference pictures are made on this thread before the workers start: 83 codes for
        // each of 3 fonts, in the order in which the workers visit them.
        for (uint32_t c = 0x829F; c < 0x82F2; ++c) expected.push_back(Gray(*font, CharCode::Cp932(c)));
    }
    // One counter per worker, so threads don't write to the same element and no lock is needed.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, since the loop changes it while the worker runs; what is
        // captured by reference outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                size_t i = 0;
                for (const auto& font : fonts) {
                    for (uint32_t c = 0x829F; c < 0x82F2; ++c, ++i) {
                        auto g = font->RenderGlyph(CharCode::Cp932(c), GlyphFormat::Gray65);
                        if (!g || !SamePixels(*g, expected[i])) ++mismatches[t];
                    }
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(std::accumulate(mismatches.begin(), mismatches.end(), 0), 0);
}

TEST(FontsTest, TheFontMenuListsFixedPitchJapaneseFacesUnderTheirWindowsNames) {
    std::vector<std::string> faces = platform::ListFixedPitchJapaneseFaces();
    auto listed = [&](const char* utf8) {
        return std::find(faces.begin(), faces.end(), platform::Utf8ToCp932(utf8)) != faces.end();
    };
    EXPECT_TRUE(listed("ＭＳ ゴシック"));
    EXPECT_TRUE(listed("ＭＳ 明朝"));
    EXPECT_FALSE(listed("ＭＳ Ｐゴシック")) << "proportional";
    EXPECT_FALSE(listed("IPAGothic")) << "shown under the face it stands in for";
    EXPECT_FALSE(listed("IPAゴシック"));
    for (const std::string& face : faces) EXPECT_NE(face.front(), '@');
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
}

// A GSUB table with one 'vert' feature whose single lookup maps glyph 5 to 100 and 7 to 101.
std::vector<uint8_t> SmallVerticalTable() {
    // Values are big-endian 16-bit numbers, and an offset counts from the start of the structure
    // holding it: the lookup list at 24 puts the lookup at 28, its subtable at 36 and the coverage
    // at 46, 54 bytes in all. Tests below patch bytes by position, so a change of layout moves
    // their indexes.
    return {
        0, 1, 0, 0, 0, 0, 0, 10, 0, 24,           // header: version 1.0, feature list at 10, lookups at 24
        0, 1, 'v', 'e', 'r', 't', 0, 8,           // feature list: one record, feature at +8
        0, 0, 0, 1, 0, 0,                         // feature: one lookup, index 0
        0, 1, 0, 4,                               // lookup list: one lookup at +4
        0, 1, 0, 0, 0, 1, 0, 8,                   // lookup: single substitution, one subtable at +8
        0, 2, 0, 10, 0, 2, 0, 100, 0, 101,        // subtable format 2: coverage at +10, two substitutes
        0, 1, 0, 2, 0, 5, 0, 7,                   // coverage format 1: glyphs 5 and 7
    };
}

TEST(VerticalFormsTest, SubstitutionsAreReadAndTruncatedTablesNeverReadPastTheirEnd) {
    const std::vector<uint8_t> table = SmallVerticalTable();
    auto full = platform::ReadVerticalSubstitutions(table);
    EXPECT_EQ(full, (std::unordered_map<uint16_t, uint16_t>{{5, 100}, {7, 101}}));
    for (size_t length = 0; length < table.size(); ++length) {
        // A copy of exactly `length` bytes, so a read past it is a fault the sanitizers see.
        std::vector<uint8_t> cut(table.begin(), table.begin() + length);
        // A cut table may give fewer substitutions. at throws when from isn't a key of the full
        // result, so an invented glyph fails the test too.
        for (auto [from, to] : platform::ReadVerticalSubstitutions(cut)) EXPECT_EQ(full.at(from), to) << length;
    }
}

TEST(VerticalFormsTest, OtherFeaturesAndHugeOffsetsAreIgnored) {
    std::vector<uint8_t> other = SmallVerticalTable();
    other[12] = 'l';  // 'lert' is not the vertical feature
    EXPECT_TRUE(platform::ReadVerticalSubstitutions(other).empty());
    std::vector<uint8_t> wild = SmallVerticalTable();
    // Bytes 38 and 39 hold the coverage offset of the subtable at 36. Counted from there, 0xFFF0
    // points to 65556 in a table of 54 bytes, so the subtable must give nothing.
    wild[38] = 0xFF;  // coverage offset far past the end
    wild[39] = 0xF0;
    EXPECT_TRUE(platform::ReadVerticalSubstitutions(wild).empty());
}

}  // namespace
