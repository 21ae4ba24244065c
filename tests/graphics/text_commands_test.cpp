/*
 * Runs short scripts and compares what they leave in the shared state: the text window, the log,
 * the sprites, the screen and the script's own variables. A script goes in through Run, or through
 * RunFatal where it is expected to stop with an error, and results are read from accessors such as
 * TextWin() or from N() and S() for number and string variables. That state outlives a test, so
 * the fixture resets it before and after, and scripts run within one test build on each other. The
 * last tests check how text lines are collected and how many cells a text takes.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "host/core/engine/app_context.h"
#include "host/core/state/history_log.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/text/display_settings.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_measure.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/interaction/button_list.h"
#include "host/interaction/waits.h"
#include "platform/system/clock.h"
#include "tests/graphics/archive_writers.h"
#include "tests/graphics/composition_fixtures.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/interpreter/command_fixture.h"
#include "tests/support/small_text_window.h"

namespace zent::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Makes ForgetScene callable from a fixture that doesn't derive from SmallScreenTest. The empty
// TestBody fills in googletest's pure virtual method.
struct SceneReset : SmallScreenTest {
    using SmallScreenTest::ForgetScene;
    void TestBody() override {}
};

// Scripts on a 320 x 240 screen with a text window of 10 x 4 cells of 16 pixels on an 18 x 20
// grid that types at once; the game folder is a fresh temporary one.
class TextCommandTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        platform::UseVirtualClock(true);
        SceneReset::ForgetScene();
        // The size goes in first, because the constants and the surfaces are then rebuilt for it.
        // TearDown repeats the same order with the default geometry.
        Screen().width = kWidth;
        Screen().height = kHeight;
        DeriveScreenConstants();
        RecreateScreenSurfaces();
        ResetTextWindow();
        InstallTextRenderers();
        History() = HistoryLog{};
        Transitions() = TransitionSettings{};
        ClickWait().autoTimeMs = 0;
        DisplayPrefs() = DisplaySettings{};
        ButtonList().switches.transparentButtons = false;
        Picture() = PictureCommandState{};
        SurfaceReleaseDIB(TextWindowPicture());
        UseSmallWindow();
    }
    void TearDown() override {
        SceneReset::ForgetScene();
        ResetTextWindow();
        SurfaceReleaseDIB(TextWindowPicture());
        History() = HistoryLog{};
        // kidokumode can turn this on, and the interpreter's state outlives the fixture.
        Interpreter().readSkip = false;
        Screen() = ScreenGeometry{};
        DeriveScreenConstants();
        RecreateScreenSurfaces();
        CommandFixture::TearDown();
    }

    static void UseSmallWindow() { zent_test::UseSmallWhiteWindow(TextWin(), 10, 4, kWidth, kHeight); }

    // Stores finished lines in the log as the text output would.
    static void LogLines(const std::vector<std::string>& utf8Lines) {
        for (const std::string& line : utf8Lines) {
            // Bytes go in one at a time, so a two-byte character takes two calls.
            for (char c : Cp932(line)) AppendHistoryChar(c);
            // Closing the line after each string makes it a log page of its own, with the last
            // string as page 1.
            FlushHistoryLine();
        }
    }

    void WriteImage(const std::string& name, int width, int height) {
        folder_.Write(name, MakeBmp(BmpSpec{.width = width, .height = height, .pixel = [](int, int) { return 0x808080u; }}));
    }

    TempGameFolder folder_;
};

// ---- settings stored for others ----

struct SettingCase {
    const char* script;
    std::function<bool()> holds;
};

TEST_F(TextCommandTest, SettingCommandsStoreTheirValues) {
    const TextWindow& w = TextWin();
    // The cases share one state and run in order. In "geteffectspeed %1 + 2" the whole sum names
    // the variable, so the speed lands in %3.
    const std::vector<SettingCase> cases = {
        {"automode_time 1500", [] { return ClickWait().autoTimeMs == 1500; }},
        {"automode_time2 100, 2000, 5000",
         [] {
             // The middle argument becomes the waiting time in force, and the outer two are stored
             // as its minimum and maximum.
             return DisplayPrefs().autoModeMin == 100 && ClickWait().autoTimeMs == 2000 &&
                    DisplayPrefs().autoModeMax == 5000;
         }},
        {"seteffectspeed 2 : geteffectspeed %1 + 2", [] { return N(3) == 2; }},
        {"effectskip 7", [] { return Transitions().effectSkip; }},
        {"transbtn", [] { return ButtonList().switches.transparentButtons; }},
        {"mojitype 2", [&] { return w.mojitype == 2; }},
        {"humanpos 100, 200, 300",
         [] { return Screen().quarter == 100 && Screen().half == 200 && Screen().threeQuarters == 300; }},
        {"underline 4", [&] { return w.underline == 4; }},
        {"kidokumode 3", [] { return Interpreter().readSkip; }},
        {"setcolor 255, #102030", [&] { return w.colourTable[255] == 0x102030u; }},
        {"textbtnstart 50", [&] { return w.textButtonStart == 50; }},
        {"textcolor \"#ff8001\"", [&] { return w.red == 0xFF && w.green == 0x80 && w.blue == 0x01; }},
        {"linkcolor #010203, #040506", [&] { return w.linkColour == 0x010203u && w.linkHoverColour == 0x040506u; }},
        {"shadedistance 2, -3", [&] { return w.shadowOffsetOn && w.shadowDx == 2 && w.shadowDy == -3; }},
        {"windoweffect 10, 500", [&] { return w.windowEffect == 10 && w.windowEffectTime == 500; }},
        {"windoweffect 18, 300, \"rule.bmp\"",
         [&] { return w.windowEffect == 18 && w.windowEffectTime == 300 && w.windowEffectImage == "rule.bmp"; }},
        // Effect 1 takes nothing more: the next statement follows directly.
        {"windoweffect 1 : mov %0, 7", [&] { return w.windowEffect == 1 && N(0) == 7; }},
    };
    for (const SettingCase& c : cases) {
        Run(c.script);
        EXPECT_TRUE(c.holds()) << c.script;
    }
}

TEST_F(TextCommandTest, RubyArgumentsAreOptional) {
    TextWindow& w = TextWin();
    Run("rubyon 10, 12, \"ＭＳ 明朝\"");
    EXPECT_TRUE(w.rubyAlways);
    EXPECT_EQ((std::array{w.rubyWidth, w.rubyHeight}), (std::array{10, 12}));
    EXPECT_EQ(w.rubyFace, Cp932("ＭＳ 明朝"));
    Run("rubyon2 : mov %0, 5");  // no arguments: automatic size in the text face
    EXPECT_TRUE(w.rubyWhenParen);
    EXPECT_EQ((std::array{w.rubyWidth, w.rubyHeight}), (std::array{-1, -1}));
    EXPECT_EQ(w.rubyFace, "");
    EXPECT_EQ(N(0), 5);
    Run("rubyon 8, 9");
    EXPECT_EQ(w.rubyFace, "");
    Run("rubyoff");
    EXPECT_FALSE(w.rubyAlways);
    EXPECT_FALSE(w.rubyWhenParen);
}

TEST_F(TextCommandTest, StringSpriteFontTakesSizesOrTheWindowsFont) {
    const StringSpriteFont& font = TextWin().stringSpriteFont;
    // The 2 and 4 behind the font size are gaps added to it: 20 + 2 = 22 across and 22 + 4 = 26
    // down.
    Run("spfont \"face\", 20, 22, 2, 4, 1, 0");
    EXPECT_EQ((std::array{font.fontWidth, font.fontHeight, font.xPitch, font.yPitch}), (std::array{20, 22, 22, 26}));
    EXPECT_TRUE(font.bold);
    EXPECT_FALSE(font.shadow);
    // A face alone takes size and pitch from the window, 16 x 16 on 18 x 20, and doesn't keep the
    // 20 x 22 set before.
    Run("spfont \"other\"");
    EXPECT_EQ(font.face, "other");
    EXPECT_EQ((std::array{font.fontWidth, font.fontHeight, font.xPitch, font.yPitch}), (std::array{16, 16, 18, 20}));
    Run("spfont clear");
    EXPECT_EQ(font.fontWidth, kNoStringSpriteFont);
}

struct ErrorCase {
    const char* script;
    const char* caption;
    const char* text;
};

TEST_F(TextCommandTest, WrongArgumentsEndTheScript) {
    const std::string longFace(256, 'a');
    // The colour numbers 256 and -1 lie just outside the two ends of the range 0 to 255.
    const std::vector<ErrorCase> cases = {
        {"setcolor 256, #000000", "エラー", "setcolorの番号は0-255です"},
        {"setcolor -1, #000000", "エラー", "setcolorの番号は0-255です"},
        {"geteffectspeed $0", "構文エラー", "geteffectspeedの第一引数は数字変数です。"},
        {"spfont cleat", "エラー", "spfontの引数は、文字列もしくはclearです。"},
        {"kinsoku maybe", "エラー", "kinsoku命令にはonかoffを指定してください。"},
        // The counts are checked before anything behind them is read.
        {"setwindow 8, 16, -1, 4, nonsense", "エラー", "setwindowの縦横文字数指定が間違っています。"},
        {"setwindow3 8, 16, 4, -1", "エラー", "setwindowの縦横文字数指定が間違っています。"},
        {"toplain $0, \"a(b\"", "エラー", "ルビ形式に間違いがあります。"},
        {"toplain $0, \"a(b/c\"", "エラー", "ルビ形式に間違いがあります。"},
        {"toplain %0, \"a\"", "構文エラー", "toplainの引数は文字変数です。"},
        {"gettext %0", "構文エラー", "gettextの引数は文字変数です。"},
        {"getlog %0, 1", "構文エラー", "getlogの引数は文字変数です。"},
        {"gettaglog %0, 1", "構文エラー", "gettaglogの引数は文字変数です。"},
        {"getlogtext %0, 1", "構文エラー", "getlogtextの引数は文字変数です。"},
        {"checkpage $0, 1", "構文エラー", "checkpageの第一引数は数字変数です。"},
        {"getcursorpos %0, $1", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
        {"getcursorpos2 $0, %1", "構文エラー", "getcurpos2の第１，２引数は数字変数です。"},
        {"getnextline %0, 1", "構文エラー", "getnextlineの第１，２引数は数字変数です。"},
        {"getspmode $0, 1", "構文エラー", "getspmodeの第一引数は数字変数です。"},
        {"getsppos 1, %0, $1", "構文エラー", "getspposの第二引数は数字変数です。"},
        {"getsppos 1000, %0, %1", "エラー", "スプライト番号1000は0～999です。"},
        {"getcursorpos %99999, %0", "エラー", "変数番号が範囲外をさしています。"},
        {"gettext $99999", "エラー", "文字列変数番号が範囲外です。"},
    };
    for (const ErrorCase& c : cases) {
        const FatalReport report = RunFatal(c.script);
        EXPECT_EQ(report.caption, c.caption) << c.script;
        EXPECT_EQ(report.text, c.text) << c.script;
    }
    // This script is built at run time, while the table's pointers refer to literals. Only the
    // text is compared here, not the caption.
    const FatalReport ruby = RunFatal("rubyon 8, 8, \"" + longFace + "\"");
    EXPECT_EQ(ruby.text, "ルビフォント名が長すぎます。");
}

// ---- the text window's box ----

TEST_F(TextCommandTest, SetWindowWithAColourTakesEveryArgumentAndEmptiesTheLog) {
    // A page is logged first, so that the check for an empty log has something to detect.
    LogLines({"一行目"});
    Run("setwindow 8, 16, 20, 5, 24, 22, 2, 6, 30, 1, 0, #404040, 4, 300, 635, 470");
    const TextWindow& w = TextWin();
    EXPECT_EQ((std::array{w.textLeft, w.textTop, w.charsPerLine, w.lines}), (std::array{8, 16, 20, 5}));
    // Pitch is glyph size plus gap: 24 + 2 = 26 and 22 + 6 = 28.
    EXPECT_EQ((std::array{w.fontWidth, w.fontHeight, w.xPitch, w.yPitch, w.speed}), (std::array{24, 22, 26, 28, 30}));
    EXPECT_TRUE(w.bold);
    EXPECT_FALSE(w.shadow);
    EXPECT_EQ(w.windowColour, 0x404040);
    EXPECT_EQ((std::array{w.windowLeft, w.windowTop, w.windowRight, w.windowBottom}), (std::array{4, 300, 635, 470}));
    EXPECT_TRUE(History().lines.empty());

    LogLines({"二行目"});
    Run("setwindow3 8, 16, 20, 5, 24, 22, 2, 6, 30, 1, 0, \"#00ff00\", 4, 300, 635, 470");
    EXPECT_EQ(w.windowColour, 0x00FF00);
    // setwindow3 takes the same arguments but leaves the log alone: the page added just before is
    // still there.
    EXPECT_EQ(History().lines.size(), 1u);
}

TEST_F(TextCommandTest, ImageWindowTakesItsSizeFromThePicture) {
    WriteImage("win.bmp", 100, 40);
    WriteImage("wide.bmp", 120, 50);
    Run("setwindow 8, 16, 4, 2, 16, 16, 0, 0, 0, 0, 0, \"win.bmp\", 10, 150");
    const TextWindow& w = TextWin();
    EXPECT_EQ(w.windowColour, kWindowIsImage);
    EXPECT_EQ(w.windowImage, "win.bmp");
    // Right and bottom are the last pixels inside the window: 10 + 100 - 1 = 109 and 150 + 40 - 1
    // = 189.
    EXPECT_EQ((std::array{w.windowLeft, w.windowTop, w.windowRight, w.windowBottom}), (std::array{10, 150, 109, 189}));
    EXPECT_TRUE(SurfaceIsLoaded(TextWindowPicture()));

    // Another picture keeps the rectangle; a colour may bring a new one.
    Run("setwindow2 \"wide.bmp\"");
    EXPECT_EQ(w.windowImage, "wide.bmp");
    // The 120 x 50 picture would reach 129 and 199, so the rectangle was not taken from it.
    EXPECT_EQ((std::array{w.windowLeft, w.windowTop, w.windowRight, w.windowBottom}), (std::array{10, 150, 109, 189}));
    EXPECT_TRUE(Composition().textWindowShown);
    Run("setwindow2 #000000, 0, 0, 50, 60");
    EXPECT_EQ(w.windowColour, 0);
    EXPECT_EQ((std::array{w.windowLeft, w.windowTop, w.windowRight, w.windowBottom}), (std::array{0, 0, 50, 60}));
    // Changing to a colour also releases the window picture.
    EXPECT_FALSE(SurfaceIsLoaded(TextWindowPicture()));
}

TEST_F(TextCommandTest, FontSpeedIndentAndKinsoku) {
    TextWindow& w = TextWin();
    // With this value textspeeddefault yields -1 below; a real number, such as the 15 set at the
    // end, is copied into speed.
    w.scriptDefaultSpeed = kFollowPlayerSpeed;
    Run("font \"ＭＳ 明朝\" : indent 2 : textspeed 25 : kinsoku off");
    EXPECT_EQ(w.face, Cp932("ＭＳ 明朝"));
    // font changes the default face along with the current one.
    EXPECT_EQ(w.defaultFace, Cp932("ＭＳ 明朝"));
    EXPECT_EQ(w.indent, 2);
    EXPECT_EQ(w.speed, 25);
    EXPECT_TRUE(w.kinsokuOff);
    Run("textspeeddefault : setfont \"x\" : kinsoku on");
    EXPECT_EQ(w.speed, -1);  // no default speed was defined
    EXPECT_EQ(w.face, "x");
    EXPECT_FALSE(w.kinsokuOff);
    w.scriptDefaultSpeed = 15;
    Run("textspeeddefault");
    EXPECT_EQ(w.speed, 15);
}

// ---- cursor and typed text ----

TEST_F(TextCommandTest, LocateThenPuttextTypesThere) {
    Run("locate 3, 2 : puttext \"あい\"");
    const TextWindow& w = TextWin();
    EXPECT_EQ((std::array{w.lastGlyphColumn, w.lastGlyphLine}), (std::array{4, 2}));
    EXPECT_EQ((std::array{w.column, w.line}), (std::array{0, 3}));  // the line feed at the end
    Run("locate 5, 1 : br");
    EXPECT_EQ((std::array{w.column, w.line}), (std::array{0, 2}));
}

TEST_F(TextCommandTest, CursorPositionsInPixels) {
    TextWindow& w = TextWin();
    Run("locate 3, 2 : getcursorpos %0, %1 : getnextline %2, %3");
    // The text area starts at (10, 10), so the cursor is at (64, 50). The next line starts back at
    // x 10 and one pitch lower, at y 70.
    EXPECT_EQ((std::array{N(0), N(1), N(2), N(3)}), (std::array{10 + 3 * 18, 10 + 2 * 20, 10, 10 + 3 * 20}));
    // getcursorpos2 reports this saved position, not the current cursor.
    w.savedColumn = 1;
    w.savedLine = 1;
    w.verticalNow = true;  // columns run from the right edge of the box
    Run("getcursorpos %0, %1 : getcursorpos2 %2, %3");
    EXPECT_EQ((std::array{N(0), N(1), N(2), N(3)}),
              (std::array{10 + (10 - 2 - 1) * 18, 10 + 3 * 20, 10 + (10 - 1 - 1) * 18, 10 + 1 * 20}));
}

TEST_F(TextCommandTest, VerticalWritingWaitsForThePageStart) {
    TextWindow& w = TextWin();
    // With the cursor away from the page start, the request is only noted. After textclear the
    // same command switches at once.
    w.column = 2;
    Run("tateyoko 1");
    EXPECT_TRUE(w.verticalRequested);
    EXPECT_FALSE(w.verticalNow);
    Run("textclear : tateyoko 1");
    EXPECT_TRUE(w.verticalNow);
}

TEST_F(TextCommandTest, EraseTextWindowSetsTheEraseAndKeepFlags) {
    const TextWindow& w = TextWin();
    // Going from 2 down to 0 makes the later steps clear a flag that the step before had left on.
    for (auto [value, erase, keep] : std::vector<std::tuple<int, bool, bool>>{{2, true, true}, {1, true, false}, {0, false, false}}) {
        Run("erasetextwindow " + std::to_string(value));
        EXPECT_EQ(w.eraseWithEffect, erase) << value;
        EXPECT_EQ(w.keepErased, keep) << value;
    }
}

TEST_F(TextCommandTest, TextoffAndTextonTakeTheWindowSpritesAlong) {
    WriteImage("chip.bmp", 8, 8);
    TextWin().windowSprites = {12, 5000};  // a number outside the table is passed by
    Run("lsp 12, \"chip.bmp\", 300, 200 : texton");
    EXPECT_TRUE(Composition().textWindowShown);
    EXPECT_EQ(Sprites().visible[12], 1);
    Run("textoff");
    EXPECT_FALSE(Composition().textWindowShown);
    EXPECT_EQ(Sprites().visible[12], 0);
    EXPECT_FALSE(TextWin().eraseWithEffect) << "the erase setting comes back";
    Run("texton");
    EXPECT_EQ(Sprites().visible[12], 1);
}

// ---- text subroutine ----

TEST_F(TextCommandTest, TexecEndsAHandedOverWaitOnce) {
    TextWindow& w = TextWin();
    w.column = 3;
    w.line = 1;
    w.textSubroutine = {"sub", true, 0, true, false};
    Run("texec : texec");
    EXPECT_EQ((std::array{w.column, w.line}), (std::array{0, 2}));
    EXPECT_FALSE(w.textSubroutine.pending);

    w.column = 3;
    // With 1 as the third value and false as the fourth, texec returns the cursor to the top, (0,
    // 0), instead of feeding a line.
    w.textSubroutine = {"sub", true, 1, false, false};
    Run("texec");
    EXPECT_EQ((std::array{w.column, w.line}), (std::array{0, 0}));
}

TEST_F(TextCommandTest, Texec2ClearsThePageWhenTheNextTextStarts) {
    TextWindow& w = TextWin();
    w.column = 4;
    w.line = 2;
    // No flush follows, so this page is unfinished; it is found in the log as page 1 after the new
    // text has started.
    for (char c : Cp932("前のページ")) AppendHistoryChar(c);
    w.textSubroutine = {"sub", true, 1, false, false};
    Run("texec2");
    EXPECT_EQ((std::array{w.column, w.line}), (std::array{4, 2}));
    EXPECT_TRUE(w.textSubroutine.pageClearPending);
    Run("新しいページ");
    EXPECT_FALSE(w.textSubroutine.pageClearPending);
    EXPECT_EQ(w.lastGlyphLine, 0);
    EXPECT_EQ(GetHistoryLine(1), Cp932("前のページ"));
}

// ---- the text log ----

TEST_F(TextCommandTest, LogPagesComeBackAsStoredOrWithoutMarks) {
    Run("checkpage %0, 0");
    EXPECT_EQ(N(0), 1) << "no pages are needed for 0";
    // The tag in force when a line is logged stays with it, which is why gettaglog finds 太郎 for
    // page 2 although 花子 is set later.
    SetHistoryTag(Cp932("太郎"));
    LogLines({"一頁\n目\\"});
    SetHistoryTag(Cp932("花子"));
    LogLines({"表示\\二"});  // the second byte of 表 is the byte of '\'
    // Left unflushed, this is page 0, the page still being written.
    for (char c : Cp932("いま\n\\")) AppendHistoryChar(c);
    // Pages count back from the newest finished one, and a number past the oldest gives the
    // oldest. getlog returns the stored text, getlogtext drops the line feed but keeps the page
    // mark, and gettext drops both. checkpage tells whether that many pages exist.
    Run("getlog $0, 1 : getlog $1, 2 : getlog $2, 99 : getlog $3, 0 : gettaglog $4, 2\n"
        "getlogtext $5, 2 : gettext $6 : checkpage %0, 2 : checkpage %1, 3");
    EXPECT_EQ(S(0), "表示\\二");
    EXPECT_EQ(S(1), "一頁\n目\\");
    EXPECT_EQ(S(2), "一頁\n目\\") << "beyond the oldest page";
    EXPECT_EQ(S(3), "いま\n\\");
    EXPECT_EQ(S(4), "太郎");
    EXPECT_EQ(S(5), "一頁目\\");
    EXPECT_EQ(S(6), "いま");
    EXPECT_EQ((std::array{N(0), N(1)}), (std::array{1, 0}));
    Run("textcommit : lookbackflush : getlog $0, 1");
    EXPECT_EQ(S(0), "");
    EXPECT_TRUE(History().lines.empty());
}

TEST_F(TextCommandTest, ToplainDropsRubyReadingsAndPageMarks) {
    // The second byte of 表 equals the page mark, so dropping marks byte by byte would break 表示.
    Run("toplain $0, \"これは(漢字/かんじ)です\\表示\"");
    EXPECT_EQ(S(0), "これは漢字です表示");
}

// ---- string sprites ----

TEST_F(TextCommandTest, StringSpritesUseTheirOwnSettingsAndGiveTheWindowsBack) {
    // Behind the position come 4 columns and 2 lines, a 12 x 12 font, gaps of 2 and 2, two
    // switches and one colour per cell.
    Run("strsp 5, \"あい\", 10, 20, 4, 2, 12, 12, 2, 2, 0, 0, #ff0000, #00ff00");
    EXPECT_EQ(Scene().spriteTags[5].data(), std::string("bklg"));
    EXPECT_EQ((std::array{Sprites().x[5], Sprites().y[5], Sprites().visible[5]}), (std::array{10, 20, 1}));
    const DIBSurface& sprite = Sprites().surfaces[5];
    EXPECT_EQ(sprite.cellCount, 2);
    EXPECT_EQ(sprite.transMode, kTransMaskBeside);
    // 4 columns of 14 pixels and 2 lines of 14, with the sheet's 2-pixel margin; image and mask per colour.
    EXPECT_EQ((std::array{sprite.desc.width, sprite.desc.height}), (std::array{(4 * 14 + 2) * 2 * 2, 2 * 14 + 2}));
    // The sprite's 4 x 2 layout and 12-pixel font must not stay behind in the window.
    const TextWindow& w = TextWin();
    EXPECT_EQ((std::array{w.charsPerLine, w.lines, w.fontWidth, w.xPitch}), (std::array{10, 4, 16, 18}));

    // logsph gives no sizes and gets the window's 4 lines at pitch 20, so 82 pixels. logsp2 brings
    // an 8-pixel font without gaps, so 4 * 8 + 2 = 34.
    Run("logsph 6, \"あ\", 1, 2 : logsp2 7, \"あ\", 3, 4, 8, 8, 0, 0");
    EXPECT_EQ(Sprites().visible[6], 0);
    EXPECT_EQ(Sprites().surfaces[6].desc.height, 4 * 20 + 2);
    EXPECT_EQ(Sprites().surfaces[7].desc.height, 4 * 8 + 2);
    EXPECT_EQ(Sprites().visible[7], 1);
}

// ---- text lines the interpreter collects ----

TEST_F(TextCommandTest, LinePageFillsEachScriptLineToWholeRows) {
    Interpreter().text.linePage = true;
    TextWin().charsPerLine = 5;
    // The first line has 3 of 5 cells and gets two wide spaces; the second is exactly full and
    // gets none. The third ends at @, which stops the collecting before the last line.
    Load("あいう\nかきくけこ\nさ#ff0000し@\nあ");
    EXPECT_EQ(CollectTextLine(), Cp932("あいう　　かきくけこさ#ff0000し@"));
}

TEST_F(TextCommandTest, EndOfLineAsClickTurnsIntoAPageWaitOnTheLastRow) {
    Interpreter().text.endOfLineAsClick = true;
    TextWindow& w = TextWin();  // 10 cells by 4 rows
    struct Case {
        int32_t line;
        const char* text;
        char mark;
    };
    // Rows count from 0, so row 3 is the last. Ten cells fill row 2 exactly and still get @, while
    // an eleventh spills into row 3 and turns the mark into a page wait.
    for (const Case& c : {Case{0, "あいう", '@'}, Case{2, "あいう", '@'}, Case{3, "あ", '\\'},
                          Case{2, "あいうえおかきくけこさ", '\\'}, Case{2, "あいうえおかきくけこ", '@'}}) {
        // The cursor is put back for each case, since the mark depends on the row where the text
        // starts.
        w.line = c.line;
        w.column = 0;
        Load(c.text);
        EXPECT_EQ(CollectTextLine(), Cp932(c.text) + c.mark) << c.line << " " << c.text;
    }
}

TEST(TextCellCount, CountsCharactersNotCodes) {
    // This test has no fixture, so it resets the shared window itself, and again at the end
    // because it turns rubyAlways on.
    ResetTextWindow();
    // A code is left out of the count only when it is complete: #ff0000 is skipped, but #12 lacks
    // digits, so #, 1, 2 and あ make 4. Likewise !s10 is skipped, while !x counts as text.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"あい", 2},         {"#ff0000あ", 1},   {"!s10あ!d200い@\\", 2}, {"!sdあ_い", 2},
        {"{%0=1}あ", 1},     {"<12ボタン>", 3},  {"&3ab", 2},            {"#12あ", 4},
        {"!xあ", 3},         {"(漢字/かんじ)", 7},
    };
    for (const auto& [text, cells] : cases)
        EXPECT_EQ(CountTextCells(platform::Utf8ToCp932(text)), cells) << text;
    // With ruby on, the reading and its brackets add no cells: 漢字 and です make 4.
    TextWin().rubyAlways = true;
    EXPECT_EQ(CountTextCells(platform::Utf8ToCp932("(漢字/かんじ)です")), 4);
    ResetTextWindow();
}

}  // namespace
}  // namespace zent::test
