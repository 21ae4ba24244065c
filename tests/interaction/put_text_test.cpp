/*
 * Sends script text through Put and PutTextLine and checks what it leaves behind: coverage in the
 * text layer, recorded waits, the history line, elapsed time, text buttons, variables and the call
 * stack. These are global and reached through accessors; the TextWindowTest fixture supplies the
 * window, and FatalTextOf returns the message of a script error so that the test can go on. The
 * line breaking cases count on a window ten characters wide. Later tests cover the drawing of the
 * window itself, and the last one the reduction of enlarged glyphs on its own.
 */
#include <gmock/gmock.h>

#include <numeric>

#include "host/core/script/variables.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/ruby.h"
#include "host/graphics/text/text_layout.h"
#include "tests/interaction/text_window_fixture.h"

namespace zent::test::textwin {
namespace {

using ::testing::HasSubstr;

// --- Line breaking ---

// The coverage the text layer holds in the cell at (column, line).
std::vector<uint8_t> LayerCell(int32_t column, int32_t line) {
    const TextWindow& w = TextWin();
    const TextLayerPlanes& layer = TextLayer();
    std::vector<uint8_t> cell;
    // Goes row by row, the order in which a rasterised cell keeps its coverage. The gap that a
    // pitch wider than the font leaves between cells is not read here; the total in ExpectPage
    // catches marks there.
    for (int32_t j = 0; j < w.fontHeight; ++j)
        for (int32_t i = 0; i < w.fontWidth; ++i)
            cell.push_back(layer.coverage[CoverageIndex(layer, w.textLeft + column * w.xPitch + i,
                                                        w.textTop + line * w.yPitch + j)]);
    return cell;
}

size_t CoveredPixels(const std::vector<uint8_t>& plane) {
    return static_cast<size_t>(std::count_if(plane.begin(), plane.end(), [](uint8_t c) { return c != 0; }));
}

// Every expected character sits in its cell and nothing else was drawn.
void ExpectPage(const std::vector<std::string>& utf8Lines) {
    const TextWindow& w = TextWin();
    // The expected shapes are rasterised with the window's own face, size and weight, so the check
    // does not depend on what one particular font looks like.
    const GlyphFont font{std::string(CurrentFace(w)), w.fontWidth, w.fontHeight, w.bold, false, GlyphStyle::Smooth};
    size_t expectedCovered = 0;
    for (size_t line = 0; line < utf8Lines.size(); ++line) {
        const std::string text = Sj(utf8Lines[line]);
        // Takes two bytes per character, so the expected lines may hold full-width characters
        // only; a single ASCII letter would shift the pairs after it.
        for (size_t k = 0; 2 * k < text.size(); ++k) {
            const GlyphCell& cell = RasteriseCell(font, text.substr(2 * k, 2));
            EXPECT_EQ(LayerCell(static_cast<int32_t>(k), static_cast<int32_t>(line)), cell.coverage)
                << "line " << line << " column " << k;
            expectedCovered += CoveredPixels(cell.coverage);
        }
    }
    // The comparison by cells cannot see a letter drawn elsewhere. Counting over the whole layer
    // does, because any extra pixel makes the sum too large.
    EXPECT_EQ(CoveredPixels(TextLayer().coverage), expectedCovered) << "letters outside the expected cells";
}

struct LayoutCase {
    const char* name;
    const char* text;
    bool kinsokuOff;
    std::vector<std::string> lines;
};

class LineBreakTest : public TextWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LineBreakTest, LaysTheTextOutCellByCell) {
    TextWin().kinsokuOff = GetParam().kinsokuOff;
    Put(GetParam().text);
    ExpectPage(GetParam().lines);
}

// Ten characters fill a line. A 。 in eleventh place may not start the next one, so こ goes down
// with it and nine remain; with 」。 the search goes back over both marks to こ. An opening bracket
// in tenth place moves down, but as the very last character it stays, since nothing follows it.
INSTANTIATE_TEST_SUITE_P(
    Kinsoku, LineBreakTest,
    ::testing::Values(
        LayoutCase{"FullLineWraps", "あいうえおかきくけこさし", false, {"あいうえおかきくけこ", "さし"}},
        LayoutCase{"OpeningBracketOnTheLastCellStartsTheNextLine", "あいうえおかきくけ「こ」", false,
                   {"あいうえおかきくけ", "「こ」"}},
        LayoutCase{"ClosingMarkTakesTheCharacterBeforeItAlong", "あいうえおかきくけこ。さ", false,
                   {"あいうえおかきくけ", "こ。さ"}},
        LayoutCase{"ClosingMarksChainBackwards", "あいうえおかきくけこ」。", false,
                   {"あいうえおかきくけ", "こ」。"}},
        LayoutCase{"KinsokuOffBreaksAtTheWidthOnly", "あいうえおかきくけこ。さ", true,
                   {"あいうえおかきくけこ", "。さ"}},
        LayoutCase{"TheRuleLooksOnlyWhereTwoCharactersFollow", "あいうえおかきくけ「", false,
                   {"あいうえおかきくけ「"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextWindowTest, AFullLastLineWaitsForItsPageEnd) {
    UseSmallWindow(4, 2);
    Put("あいうえ");
    // Fills the second and last line. The wrap must hold off until the page wait has been read, or
    // the text would already have run out of the window.
    Put("かきくけ\\");
    EXPECT_EQ(TextWin().line, 0) << "the page wait cleared the window";
    EXPECT_EQ(TextTest().fatalText, "");
    // Nine characters do not fit into 4 x 2 cells, and here no page end comes to the rescue.
    EXPECT_THAT(FatalTextOf([] { Put("あいうえかきくけこ"); }), HasSubstr("文字が枠をはみ出してしまいました。"));
}

TEST_F(TextWindowTest, SlashContinuesTheLineAndMustEndIt) {
    // The slash takes away the line end, so う follows at column 2 of the same line.
    Put("あい/");
    Put("う");
    ExpectPage({"あいう"});
    EXPECT_THAT(FatalTextOf([] { Put("あ/い"); }), HasSubstr("表示文中の、/の次は改行文字でなければなりません。"));
}

// --- Automatic and explicit waits ---

struct WaitStep {
    const char* text;
    // A record holds the character waited on, its column and line, and the kind of wait.
    std::vector<WaitRecord> waits;
};

TEST_F(TextWindowTest, ClickstrInsertsClickAndPageWaitsByLine) {
    TextWindow& w = TextWin();
    w.autoWaitChars = Sj("。！");
    w.autoWaitLines = 2;  // on a 4-line window: click waits on lines 0 and 1, page waits on 2 and 3
    const std::vector<WaitStep> steps = {
        {"あ。", {{"。", 1, 0, kLineEndCursor}}},
        {"い。", {{"。", 1, 1, kLineEndCursor}}},
        {"う。", {{"。", 1, 2, kPageEndCursor}}},
        {"え。！お", {{"！", 2, 0, kLineEndCursor}}},  // two in a row: only after the second
        {"か_。き", {}},                               // the underscore takes the wait away
        {"く。@", {{"。", 1, 2, kLineEndCursor}}},      // the mark's own wait, not a second one
        {"け_@こ\\", {{"こ", 1, 3, kPageEndCursor}}},  // no wait at "_@"; the page wait ends the page
        {"あいうえおかきくけ。", {{"。", 9, 0, kLineEndCursor}}},
        {"あいうえおかきくけ。", {{"。", 9, 1, kPageEndCursor}}},  // the wrap to line 2 comes first
    };
    for (const WaitStep& step : steps) {
        TextTest().waits.clear();
        Put(step.text);
        EXPECT_EQ(TextTest().waits, step.waits) << step.text;
    }
}

TEST_F(TextWindowTest, MenuPageModePassesClickWaitsButNotPageWaits) {
    // The click wait at @ leaves no record; the page wait behind い is the one that remains.
    TextWin().clickPerPage = true;
    Put("あ@い\\");
    ASSERT_EQ(TextTest().waits.size(), 1u);
    EXPECT_EQ(TextTest().waits[0].kind, kPageEndCursor);
}

TEST_F(TextWindowTest, AClickWhileTypingShowsTheRestAtOnceForThatLineOnly) {
    TextWindow& w = TextWin();
    w.speed = 10;
    const uint32_t start = platform::TickCount();
    // Seven characters at 10 ms each take 70 ms. A click at 25 ms falls into the third, and the
    // rest must follow without delay, well under 40 ms.
    TextTest().clickAt = start + 25;
    Put("あいうえおかき");
    const uint32_t cutShort = platform::TickCount() - start;
    EXPECT_LT(cutShort, 40u);
    const uint32_t second = platform::TickCount();
    Put("あいうえおかき");
    EXPECT_GE(platform::TickCount() - second, 70u) << "the next line types again";
}

TEST_F(TextWindowTest, TimedWaitCodesWaitTheirTime) {
    const uint32_t start = platform::TickCount();
    Put("あ!w50い!d30う");
    // 50 + 30 ms is the least the two codes may take. The codes themselves do not go into the
    // history line.
    EXPECT_GE(platform::TickCount() - start, 80u);
    EXPECT_EQ(CurrentHistoryLine(), Sj("あいう\n"));
}

TEST_F(TextWindowTest, SpeedCodesChangeTheTypingPace) {
    TextWin().speed = 0;
    const uint32_t start = platform::TickCount();
    // Three characters at 20 ms make 60. The four after !s0 add nothing; at the old pace they
    // would bring the total to 140, which the upper bound rules out.
    Put("!s20あいう!s0えおかき");
    const uint32_t elapsed = platform::TickCount() - start;
    EXPECT_GE(elapsed, 60u);
    EXPECT_LT(elapsed, 80u);
}

// --- Colours, buttons, assignments ---

TEST_F(TextWindowTest, ColourCodesChangeTheTextColour) {
    TextWindow& w = TextWin();
    w.colourTable[3] = 0x102030;
    Put("#A0B0C0あ");
    EXPECT_EQ(TextColour(w), 0xA0B0C0u);
    Put("&3い");
    EXPECT_EQ(TextColour(w), 0x102030u);
    // 256 is one past the last table entry, and a & without a number is refused with the same
    // message.
    EXPECT_THAT(FatalTextOf([] { Put("&256う"); }), HasSubstr("0-255"));
    EXPECT_THAT(FatalTextOf([] { Put("&う"); }), HasSubstr("0-255"));
}

TEST_F(TextWindowTest, TextButtonsRecordWhereTheirLabelsWereDrawn) {
    TextWindow& w = TextWin();
    // The first label names its own id 7, and the count goes on from there, so the second gets 8
    // and not this 40.
    w.textButtonStart = 40;
    w.linkColour = 0x00FF00;
    Put("あ<7はい>い<いいえ>");
    const auto& entries = TextButtons().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 7);
    // あ takes column 0, so the label covers columns 1 and 2. endX is the last pixel of column 2,
    // hence the - 1.
    EXPECT_EQ(entries[0].startX, w.textLeft + w.xPitch);
    EXPECT_EQ(entries[0].endX, w.textLeft + 3 * w.xPitch - 1);
    EXPECT_EQ(entries[0].label, Sj("はい"));
    EXPECT_EQ(entries[1].id, 8) << "the automatic id goes on after the last one";
    EXPECT_EQ(entries[1].label, Sj("いいえ"));
    EXPECT_EQ(TextColour(w), 0xFFFFFFu) << "the link colour lasts only for the label";
}

TEST_F(TextWindowTest, TextButtonLabelsAndCountAreBounded) {
    // 200 characters need 200 cells; 30 x 20 keeps the label inside the window, so that its size
    // limit is what gets tested.
    UseSmallWindow(30, 20);
    std::string longLabel;
    for (int i = 0; i < 200; ++i) longLabel += "あ";
    PutTextLine("<1" + Sj(longLabel) + ">");
    ASSERT_EQ(TextButtons().entries.size(), 1u);
    EXPECT_EQ(TextButtons().entries[0].label.size(), kTextButtonLabelSize - 2) << "cut at a whole character";
    // Fills the list to its limit without drawing, so the next button is one too many.
    TextButtons().entries.resize(kMaxTextButtons);
    EXPECT_THAT(FatalTextOf([] { PutTextLine("<a>"); }), HasSubstr("テキストボタンが多すぎます。"));
}

TEST_F(TextWindowTest, BracesAssignVariablesWithoutDrawing) {
    // The variables must exist before the braces assign to them.
    AllocateVariables(100, 10);
    Put("あ{%3,42,$4,とき}い");
    EXPECT_EQ(NumberVariable(3), 42);
    EXPECT_EQ(StringVariable(4), Sj("とき"));
    ExpectPage({"あい"});
}

// --- Text subroutine ---

TEST_F(TextWindowTest, ClickWaitIsHandedToTheTextSubroutine) {
    InstallScriptText(Sj("あ@\n*sub\nend\n"));
    BuildLabelTable();
    // Jumps to the label just to learn its position, which is compared at the end; the next lines
    // put the script back to where the text command leaves it.
    JumpToLabel("sub");
    const int32_t subroutine = Script().position;
    Script().position = 3;  // behind the statement, as the interpreter leaves it
    TextWin().textSubroutine.label = "sub";
    Put("あ@");
    EXPECT_TRUE(TextTest().waits.empty());
    ASSERT_EQ(Calls().depth, 1);
    // あ takes two bytes and @ one, so 3 is the return position right behind the wait.
    EXPECT_EQ(Calls().entries[0], 3);
    EXPECT_TRUE(Calls().inTextSubroutine);
    const TextSubroutine& sub = TextWin().textSubroutine;
    EXPECT_TRUE(sub.pending);
    EXPECT_EQ(sub.waitKind, 0);
    // Nothing but the line end follows the @, and the subroutine's state has to carry that.
    EXPECT_TRUE(sub.lineEndFollows);
    EXPECT_EQ(Script().position, subroutine);
}

TEST_F(TextWindowTest, AutomaticWaitReturnsIntoTheRestOfTheLine) {
    InstallScriptText(Sj("あ。い\n*sub\nend\n"));
    BuildLabelTable();
    // あ, 。 and い take two bytes each and the line end one, which makes 7. The return position is
    // found by going back from here to い, at 2 + 2 = 4.
    Script().position = 7;  // behind the line end
    TextWin().textSubroutine.label = "sub";
    TextWin().autoWaitChars = Sj("。");
    Put("あ。い");
    ASSERT_EQ(Calls().depth, 1);
    EXPECT_EQ(Calls().entries[0], 4) << "the script goes on at the character after the wait";
}

TEST_F(TextWindowTest, TextSubroutineStackOverflowIsAScriptError) {
    TextWin().textSubroutine.label = "start";
    // Sets the depth to its limit directly, so the first wait already finds no room for a return
    // position.
    Calls().depth = kCallStackSize;
    EXPECT_THAT(FatalTextOf([] { Put("あ@"); }), HasSubstr("textgosub処理のせいでスタックが溢れました。"));
}

// --- Ruby, English, checks ---

TEST_F(TextWindowTest, RubyReadingIsDrawnAboveItsBaseAndLogged) {
    TextWindow& w = TextWin();
    w.rubyAlways = true;
    // A larger line pitch leaves room for the reading between the top of the line and the base.
    w.yPitch = 28;
    Put("(漢字/かんじ)だ");
    EXPECT_EQ(CurrentHistoryLine(), Sj("(漢字/かんじ)だ\n"));
    // The two base characters take columns 0 and 1, so だ is at 2: the reading uses no column of
    // its own.
    EXPECT_EQ(w.lastGlyphColumn, 2);
    const TextLayerPlanes& layer = TextLayer();
    // The base stands at the bottom of its line, so the reading is looked for in the strip right
    // above it, as wide as the two base cells.
    const int32_t baseTop = w.textTop + w.yPitch - w.fontHeight;
    size_t readingPixels = 0;
    for (int32_t y = baseTop - RubySizeOf(w).height; y < baseTop; ++y)
        for (int32_t x = w.textLeft; x < w.textLeft + 2 * w.xPitch; ++x)
            readingPixels += layer.coverage[CoverageIndex(layer, x, y)] != 0;
    EXPECT_GT(readingPixels, 20u);
}

TEST_F(TextWindowTest, RubyReadingsKeepOnlyWholeCharacters) {
    // The lone lead byte must be dropped and not handed on as half a character, while a
    // single-byte letter, as below, counts as whole.
    const std::string reading = Sj("か") + "\x82";  // a lead byte without its trail
    std::vector<std::string> drawn;
    ForEachRubyGlyph(TextWin(), reading, {0, 40, 36, true},
                     [&](std::string_view c, int32_t, int32_t) { drawn.emplace_back(c); });
    EXPECT_EQ(drawn, std::vector<std::string>{Sj("か")});
    drawn.clear();
    ForEachRubyGlyph(TextWin(), "a", {0, 40, 36, true}, [&](std::string_view c, int32_t, int32_t) { drawn.emplace_back(c); });
    EXPECT_EQ(drawn, std::vector<std::string>{"a"});
}

TEST_F(TextWindowTest, EnglishWordsAreHyphenatedAtTheLineEnd) {
    UseSmallWindow(5, 8);
    TextWin().englishMode = true;
    // Five cells hold ten letters: nine and the hyphen, then "jkl" with a space to fill its second
    // cell.
    PutTextLine("abcdefghijkl");
    EXPECT_EQ(CurrentHistoryLine(), "abcdefghi-jkl \n");
    // Starts a new history line, so the next check sees the second text alone.
    FlushHistoryLine();
    // "abcdefgh, " is exactly ten places, so the line breaks behind the space.
    PutTextLine("abcdefgh, ij");  // a break character ends the word: no hyphen
    EXPECT_EQ(CurrentHistoryLine(), "abcdefgh, ij\n");
}

TEST_F(TextWindowTest, WritingIntoAHiddenOrTooSmallWindowIsAScriptError) {
    TextWin().textMode = 0;
    EXPECT_THAT(FatalTextOf([] { Put("あ"); }), HasSubstr("textmodeが非表示設定なのに文字を書こうとしました。"));
    // The text mode must be back on, or its error would come before the one about the width.
    TextWin().textMode = 1;
    TextWin().windowRight = 30;
    EXPECT_THAT(FatalTextOf([] { Put("あいう"); }), HasSubstr("文字がウィンドウからはみ出ました"));
}

// --- The window and its layer ---

TEST_F(TextWindowTest, WindowColourMultipliesThePictureUnderIt) {
    struct Case {
        int32_t colour;
        uint32_t expected;
    };
    // The colours are multiplied channel by channel: 0x80 times 0x80 over 255 is 0x40, so half
    // grey turns 0x804020 into 0x402010. White changes nothing and black gives black.
    for (const Case& c : {Case{0xFFFFFF, 0x804020}, Case{0x000000, 0x000000}, Case{0x808080, 0x402010}}) {
        DIBSurface target;
        SurfaceCreateBlank(target, 8, 8);
        SurfaceFillRect(target, ColorRefFromRgb(0x804020), 0, 0, 8, 8);
        TextWin().windowColour = c.colour;
        DrawTextWindowBackground(2, 2, 5, 5, target);
        // At three bytes a pixel, offset 9 is x = 3, inside the drawn area, and offset 21 below is
        // x = 7, outside it.
        const uint8_t* inside = target.desc.bits + SurfaceRowAddress(target.desc, 3) + 9;
        const uint8_t* outside = target.desc.bits + SurfaceRowAddress(target.desc, 7) + 21;
        EXPECT_EQ(static_cast<uint32_t>(inside[2] << 16 | inside[1] << 8 | inside[0]), c.expected) << c.colour;
        EXPECT_EQ(static_cast<uint32_t>(outside[2] << 16 | outside[1] << 8 | outside[0]), 0x804020u);
    }
}

TEST_F(TextWindowTest, ClearingEmptiesTheWholeLayerAndTheButtons) {
    Put("あ<ボタン>");
    // A clear limited to the cells of the window would leave this value behind.
    TextLayer().coverage.front() = 9;  // outside the window's letters
    ClearTextWindow();
    EXPECT_EQ(CoveredPixels(TextLayer().coverage), 0u);
    EXPECT_TRUE(TextButtons().entries.empty());
    EXPECT_EQ(TextWin().column, 0);
}

TEST_F(TextWindowTest, ComposingTheLayerGivesTheLettersTypedIntoTheScreen) {
    struct Case {
        bool offsetShadow;
        int32_t windowColour;
    };
    for (const Case& c : {Case{false, 0xFFFFFF}, Case{true, 0xC0C0FF}}) {
        TextWindow& w = TextWin();
        w.shadow = true;
        w.shadowOffsetOn = c.offsetShadow;
        w.shadowDx = 2;
        w.shadowDy = 3;
        w.windowColour = c.windowColour;
        w.column = w.line = 0;
        ClearTextLayer();
        // Both cases use the same window, so position, layer and this flag go back to the start;
        // Put then brings the window up anew with the colour of the case.
        Composition().textWindowShown = false;
        SurfaceFillRect(Screens().background, ColorRefFromRgb(0x336699), 0, 0, Screen().width, Screen().height);
        Put("あ影");  // the window comes up over the background, then the letters are typed into it
        // Put has drawn the letters straight onto the screen, and this builds the same picture
        // from background and layer in newPicture. Both ways must agree to the byte, or the text
        // would change when the screen is composed again.
        ComposeScreen(nullptr);
        const DIBDescriptor& a = Screens().screen.desc;
        const DIBDescriptor& b = Screens().newPicture.desc;
        EXPECT_TRUE(std::equal(a.bits, a.bits + a.imageBytes, b.bits)) << "offset shadow " << c.offsetShadow;
    }
}

// The nine samples form a 3 x 3 block: index 4 is the centre with weight 4, 1 an edge with 2 and 0
// a corner with 1. The weights add up to 4 + 4 * 2 + 4 * 1 = 16, so a lone centre gives 4 * 255 /
// 16 = 63.
TEST(GlyphReduction, WeighsTheNineSamplesFourTwoAndOne) {
    std::vector<uint8_t> work(9, 0);
    std::vector<uint8_t> out(1);
    auto reduce = [&](size_t lit) {
        std::fill(work.begin(), work.end(), 0);
        work[lit] = 255;
        ReduceThreeToOne(work.data(), 1, 1, out.data());
        return out[0];
    };
    EXPECT_EQ(reduce(4), 4 * 255 / 16);
    EXPECT_EQ(reduce(1), 2 * 255 / 16);
    EXPECT_EQ(reduce(0), 255 / 16);
    // With all samples lit the result must reach the full 255, so solid strokes keep their
    // strength.
    std::fill(work.begin(), work.end(), 255);
    ReduceThreeToOne(work.data(), 1, 1, out.data());
    EXPECT_EQ(out[0], 255);
}

}  // namespace
}  // namespace zent::test::textwin
