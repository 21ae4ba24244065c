/*
 * Checks the look-back view in two layers: texts go straight through LayOutLookbackPage on a small
 * grid, and LookbackView itself runs against a window under a virtual clock. For the view, a test
 * fills the history, queues samples and input at set times, and calls LookbackView last, because
 * the call keeps control until the view ends. The queued actions fire from TestProcedure while the
 * view pumps messages. Page counts and image buttons are read back as pixels from the screen
 * surface. Window, text window, input, sprites and history are shared by the whole process, so
 * SetUp and TearDown restore them around the tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/app/startup.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/lookback.h"
#include "host/interaction/lookback_layout.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/window/window.h"
#include "tests/support/scripted_lines.h"
#include "tests/support/small_text_window.h"
#include "tests/support/timed_actions.h"
#include "tests/support/virtual_clock.h"

namespace zent {

// Found by GoogleTest next to the type it prints.
void PrintTo(const LookbackItem& item, std::ostream* os) {
    *os << "{" << platform::Cp932ToUtf8(item.bytes) << " at " << item.x << "," << item.y
        << (item.reading ? " reading span " + std::to_string(item.span) : std::string()) << "}";
}

namespace {

using zent_test::After;
using zent_test::ScheduleLines;

std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// --- Page layout ---

TextWindow SmallWindow(int32_t charsPerLine, int32_t lines) {
    TextWindow w;
    zent_test::UseSmallGrid(w, charsPerLine, lines);
    return w;
}

LookbackItem Glyph(const std::string& utf8, int32_t x, int32_t y) { return {Sj(utf8), x, y, false, 0}; }
LookbackItem Reading(const std::string& utf8, int32_t x, int32_t y, int32_t span) { return {Sj(utf8), x, y, true, span}; }

struct LayoutCase {
    const char* name;
    // Runs on a fresh 3 by 4 window, so a case states just what differs from that and passes
    // nothing on to the next case.
    std::function<void(TextWindow&)> setUp;
    const char* utf8Text;
    std::vector<LookbackItem> expected;
};

TEST(LookbackLayoutTest, PagesAreLaidOutAsTheWindowLaidThem) {
    const auto none = [](TextWindow&) {};
    // With ruby on, bases sit at the bottom of their line: y = 14 with rubyAlways, whose lines
    // stay 20 apart, and y = 22 with rubyWhenParen, whose lines are 28 apart. The wide reading
    // starts at x = 10 and its base 12 further in; the next character follows at 22 + 18 + 12 =
    // 52. In English mode two letters share a cell, so four cells hold "abcdefg" and the hyphen,
    // and the lone j at the end is padded with a space.
    const LayoutCase cases[] = {
        {"line end after a wrap adds no line", none, "あいう\nえ",
         {Glyph("あ", 10, 10), Glyph("い", 28, 10), Glyph("う", 46, 10), Glyph("え", 10, 30)}},
        {"line end without a wrap", none, "あい\nう", {Glyph("あ", 10, 10), Glyph("い", 28, 10), Glyph("う", 10, 30)}},
        {"second line end is an empty line", none, "あいう\n\nえ",
         {Glyph("あ", 10, 10), Glyph("い", 28, 10), Glyph("う", 46, 10), Glyph("え", 10, 50)}},
        {"a comma takes the character before it along", none, "あいう、",
         {Glyph("あ", 10, 10), Glyph("い", 28, 10), Glyph("う", 10, 30), Glyph("、", 28, 30)}},
        {"kinsoku off breaks at the width", [](TextWindow& w) { w.kinsokuOff = true; }, "あいう、",
         {Glyph("あ", 10, 10), Glyph("い", 28, 10), Glyph("う", 46, 10), Glyph("、", 10, 30)}},
        {"vertical pages start in the rightmost column",
         [](TextWindow& w) {
             // In vertical text charsPerLine counts the columns and lines the rows. The first
             // column is therefore at x = 10 + 3 * 18 = 64 and takes three characters, え goes to x
             // = 46, and the line end moves お on to x = 28.
             w.verticalNow = true;
             w.charsPerLine = 4;
             w.lines = 3;
         },
         "あいうえ\nお",
         {Glyph("あ", 64, 10), Glyph("い", 64, 30), Glyph("う", 64, 50), Glyph("え", 46, 10), Glyph("お", 28, 10)}},
        {"a paren without its reading is a letter", [](TextWindow& w) { w.rubyWhenParen = true; }, "(あ)",
         {Glyph("(", 10, 22), Glyph("あ", 28, 22), Glyph(")", 46, 22)}},
        {"a ruby base never splits at the line end", [](TextWindow& w) { w.rubyAlways = true; w.charsPerLine = 5; },
         "ああああ(漢字/かんじ)",
         {Glyph("あ", 10, 14), Glyph("あ", 28, 14), Glyph("あ", 46, 14), Glyph("あ", 64, 14), Glyph("漢", 10, 34),
          Glyph("字", 28, 34), Reading("かんじ", 10, 34, 45)}},
        {"a ruby group that would cross the line end moves to the next line",
         [](TextWindow& w) { w.rubyWhenParen = true; w.charsPerLine = 5; }, "あああ(漢字/かんじ)",
         {Glyph("あ", 10, 22), Glyph("あ", 28, 22), Glyph("あ", 46, 22), Glyph("漢", 10, 50), Glyph("字", 28, 50),
          Reading("かんじ", 10, 50, 45)}},
        {"a wide reading centres its base", [](TextWindow& w) { w.rubyAlways = true; w.charsPerLine = 8; },
         "(字/じじじじじ)あ",
         {Glyph("字", 22, 14), Reading("じじじじじ", 10, 14, 51), Glyph("あ", 52, 14)}},
        {"english words break with a hyphen", [](TextWindow& w) { w.englishMode = true; w.charsPerLine = 4; },
         "abcdefghij",
         {Glyph("ab", 10, 10), Glyph("cd", 28, 10), Glyph("ef", 46, 10), Glyph("g-", 64, 10), Glyph("hi", 10, 30),
          Glyph("j ", 28, 30)}},
    };
    for (const LayoutCase& c : cases) {
        TextWindow w = SmallWindow(3, 4);
        c.setUp(w);
        EXPECT_EQ(LayOutLookbackPage(Sj(c.utf8Text), w).items, c.expected) << c.name;
    }
}

// --- The view ---

constexpr uint32_t kPassTimer = 90;  // keeps messages coming as the engine's own tick does
constexpr uint32_t kPassMs = 10;

// A message that RunTimedAction takes goes no further; what remains reaches the engine's
// procedure, so scripted input is handled as a player's would be. Destroy is held back from
// MainWndProc.
intptr_t TestProcedure(const platform::Message& message) {
    if (message.id == platform::msg::Destroy || zent_test::RunTimedAction(message)) return 0;
    return MainWndProc(message);
}

// Pixels are three bytes in the order blue, green, red, so the bytes 99 66 33 come back as
// 0x336699, the form the expected colours are written in. x and y must lie on the screen surface.
uint32_t ScreenColourAt(int x, int y) {
    const DIBDescriptor& d = Screens().screen.desc;
    const uint8_t* p = d.bits + SurfaceRowAddress(d, y) + 3 * static_cast<size_t>(x);
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// Each history entry is a row of full blocks, one more for each newer entry, so the count of
// blocks on the screen tells the page.
int ShownBlocks() {
    const TextWindow& w = TextWin();
    int count = 0;
    // Looks at the middle of each cell of the top line, where a full block is solid colour. An
    // entry must fit on that one line, 20 cells in the fixture, or its count comes out too low.
    for (int i = 0; i < w.charsPerLine; ++i)
        if (ScreenColourAt(w.textLeft + i * w.xPitch + w.fontWidth / 2, w.textTop + w.fontHeight / 2) ==
            kDefaultLookbackColour)
            ++count;
    return count;
}

// Entry n holds n blocks and the newest is stored last. After StoreHistory(3) the view opens on 3
// blocks, and turning back shows 2 and then 1.
void StoreHistory(int entries) {
    ResetHistoryLog();
    HistoryLog& history = History();
    for (int n = 1; n <= entries; ++n) {
        std::string line;
        for (int i = 0; i < n; ++i) line += Sj("■");
        history.lines.push_back(line);
        // Tags run parallel to lines, so both lists must grow together.
        history.tags.emplace_back();
    }
}

class LookbackViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        // Sample and input times are counted on this clock, so they do not slide with the speed of
        // the machine.
        zent_test::UseVirtualClock();
        OpenWindow();
    }

    // Closing the window ends it; the next test gets a new one.
    static void OpenWindow() {
        platform::CreateMainWindow(Screen().width, Screen().height, TestProcedure);
        RecreateScreenSurfaces();
    }

    // The order matters: leftover actions are dropped and waiting messages drained before the
    // global state is reset, so a late message from the test before cannot change the fresh state.
    void SetUp() override {
        if (!platform::MainWindowExists()) OpenWindow();
        zent_test::ForgetTimedActions();
        // A view that misses its closing input would otherwise pump messages without end.
        zent_test::LimitRunTime(60000);
        while (platform::ProcessOneMessage()) {
        }
        Input() = PlayerInput{};
        Composition() = CompositionState{};
        ResetTextWindow();
        InstallTextRenderers();
        TextWindow& w = TextWin();
        // Replaces the whole TextWindow, so the single settings below must come after it.
        w = SmallWindow(20, 4);
        w.shadow = false;
        // White leaves the picture under the window as it is, and without a shadow the blocks
        // alone bring in the colour that ShownBlocks counts.
        w.windowColour = 0xFFFFFF;
        w.windowLeft = 0;
        w.windowTop = 0;
        // Right and bottom are the last pixels inside the window, hence the - 1.
        w.windowRight = Screen().width - 1;
        w.windowBottom = Screen().height - 1;
        ClearScreenSurfaces();
        // Started after the queue has been drained, so no tick is handled while the state is half
        // reset.
        platform::SetTimer(kPassTimer, kPassMs);
    }

    void TearDown() override {
        platform::KillTimer(kPassTimer);
        zent_test::ForgetTimedActions();
        zent_test::EndRunTimeLimit();
        LookbackSettings& settings = Lookback();
        settings.spriteButtons = false;
        // Runs after tests that loaded no images as well.
        for (DIBSurface& image : settings.buttonImages) SurfaceReleaseDIB(image);
        for (int32_t& visible : Sprites().visible) visible = 0;
        ResetHistoryLog();
        ResetTextWindow();
        Composition() = CompositionState{};  // the view leaves the window shown
    }

    // The vector is captured by reference and filled while the view runs, so it must live until
    // the action has fired.
    static void SampleAt(uint32_t ms, std::vector<int>& samples) {
        After(ms, [&samples] { samples.push_back(ShownBlocks()); });
    }
};

TEST_F(LookbackViewTest, EmptyHistoryLeavesTheScreenAlone) {
    // Any drawing by the view over this fill would show at the sampled point.
    SurfaceFillRect(Screens().screen, ColorRefFromRgb(0x336699), 0, 0, Screen().width, Screen().height);
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(LookbackView(), 0);
    EXPECT_EQ(ScreenColourAt(100, 100), 0x336699u);
    // Less than one 10 ms pass: the view returns without waiting for input.
    EXPECT_LT(platform::TickCount() - start, 5u);
}

TEST_F(LookbackViewTest, WheelAndKeysTurnPagesWithinTheHistory) {
    StoreHistory(3);
    std::vector<int> samples;
    // The view opens on 3 (at 5); the wheel at 10 gives 2 and PAGEUP at 30 gives 1. The wheel at
    // 100 finds nothing older, DOWN at 130 goes back to 2, the wheel at 200 to 3, and the one at
    // 230 changes nothing.
    for (uint32_t ms : {5, 20, 60, 120, 160, 220, 260}) SampleAt(ms, samples);
    ScheduleLines({{10, "wheel up"},
                   {30, "key PAGEUP"},
                   {100, "wheel up"},  // already the oldest entry
                   {130, "key DOWN"},
                   {200, "wheel down"},
                   {230, "wheel down"},  // already the newest
                   {300, "rclick"}});
    // 1 means the player left the view; an empty history or a closed window gives 0.
    EXPECT_EQ(LookbackView(), 1);
    EXPECT_EQ(samples, (std::vector<int>{3, 2, 1, 1, 2, 3, 3}));
    EXPECT_EQ(ShownBlocks(), 0) << "the window shows its own (empty) text again";
    EXPECT_FALSE(TextWin().textHidden);
}

TEST_F(LookbackViewTest, HeldKeyTurnsAtMostOnePageEvery125Ms) {
    StoreHistory(6);
    std::vector<int> samples;
    for (uint32_t ms : {10, 120, 190, 260, 270}) SampleAt(ms, samples);
    // PAGEUP goes down at 5 and stays down for 200 ms. It turns from 6 to 5 at once and to 4 at
    // about 130, so the sample at 120 still sees 5. The next turn would be due at about 255, but
    // the key is up from 205, so 260 still sees 4.
    ScheduleLines({{5, "key PAGEUP 200"}, {265, "key PAGEUP"}, {400, "key ESC"}});
    EXPECT_EQ(LookbackView(), 1);
    // Pages 2 (at once) and 3 (past 125 ms) while held; the press after letting go acts at once.
    EXPECT_EQ(samples, (std::vector<int>{5, 5, 4, 4, 3}));
}

TEST_F(LookbackViewTest, SingleEntryHasNothingToTurnAndAnyClickLeaves) {
    StoreHistory(1);
    std::vector<int> samples;
    for (uint32_t ms : {50, 100}) SampleAt(ms, samples);
    // The sample at 50 follows three of the inputs and the one at 100 the fourth; the page must
    // stay up through them, and the click in the middle then ends the view.
    ScheduleLines({{10, "wheel up"}, {20, "key PAGEUP"}, {30, "wheel down"}, {80, "key PAGEDOWN"}, {150, "click 320 240"}});
    EXPECT_EQ(LookbackView(), 1);
    EXPECT_EQ(samples, (std::vector<int>{1, 1}));
}

// The player closes the window: the engine's close handling ends the program, and the view.
TEST_F(LookbackViewTest, ClosingTheWindowClosesTheViewWithoutRestoring) {
    StoreHistory(2);
    // Posted rather than handled on the spot, so it arrives through the view's own message loop.
    After(20, [] { platform::PostMessage(platform::msg::Close); });
    EXPECT_EQ(LookbackView(), 0);
    // The last page drawn stays on the surface, which can still be read after the window has gone.
    EXPECT_EQ(ShownBlocks(), 2);
    EXPECT_FALSE(TextWin().textHidden);
}

// Four 20 x 10 looks in the order the settings keep them.
constexpr uint32_t kButtonColours[kLookbackButtonImageCount] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// By the looks expected below, image 0 is the older button lit up, 1 the same button at rest and 3
// the newer button at rest. The function returns void because ASSERT_TRUE needs that; TearDown
// releases the images.
void LoadButtonImages() {
    for (size_t i = 0; i < kLookbackButtonImageCount; ++i) {
        DIBSurface& image = Lookback().buttonImages[i];
        ASSERT_TRUE(SurfaceCreateBlank(image, 20, 10));
        SurfaceFillRect(image, ColorRefFromRgb(kButtonColours[i]), 0, 0, 20, 10);
    }
}

// What the two image buttons show: the older one at the window's top right, the newer one at
// its bottom right (black: no button).
std::pair<uint32_t, uint32_t> ImageButtonLooks() {
    const TextWindow& w = TextWin();
    // Ten pixels in and five up or down is the middle of a 20 x 10 image in the corner.
    return {ScreenColourAt(w.windowRight - 10, w.windowTop + 5), ScreenColourAt(w.windowRight - 10, w.windowBottom - 5)};
}

TEST_F(LookbackViewTest, ImageButtonsLightUpAndTurnPages) {
    StoreHistory(3);
    LoadButtonImages();
    std::vector<std::pair<uint32_t, uint32_t>> looks;
    std::vector<int> pages;
    const auto sample = [&] {
        looks.push_back(ImageButtonLooks());
        pages.push_back(ShownBlocks());
    };
    for (uint32_t ms : {5, 20, 50, 80}) After(ms, sample);
    // The samples fall between these steps: before the move, after it, and after each button
    // click. The last click hits neither button and so leaves the view instead of turning a page.
    ScheduleLines({{10, "move 630 5"}, {30, "click 630 5"}, {60, "click 630 475"}, {100, "click 100 200"}});
    EXPECT_EQ(LookbackView(), 1);
    const std::vector<std::pair<uint32_t, uint32_t>> expectedLooks = {
        {0x00FF00, 0},          // page 1: older normal, no newer page
        {0xFF0000, 0},          // pointer over the older button
        {0xFF0000, 0xFFFFFF},   // page 2: still over it; the newer button appears
        {0x00FF00, 0},          // back on page 1 by the newer button
    };
    EXPECT_EQ(looks, expectedLooks);
    EXPECT_EQ(pages, (std::vector<int>{3, 3, 2, 3}));
    EXPECT_EQ(ImageButtonLooks(), (std::pair<uint32_t, uint32_t>{0, 0})) << "the buttons go with the view";
}

TEST_F(LookbackViewTest, SpriteButtonsShowOnlyForPagesThatExist) {
    StoreHistory(2);
    constexpr int kOlder = 5, kNewer = 6;
    LookbackSettings& settings = Lookback();
    settings.spriteButtons = true;
    settings.olderSprite = kOlder;
    settings.newerSprite = kNewer;
    SpriteTable& sprites = Sprites();
    for (int sprite : {kOlder, kNewer}) {
        DIBSurface& surface = sprites.surfaces[sprite];
        ASSERT_TRUE(SurfaceCreateBlank(surface, 40, 10));
        // Cell 0 is the button at rest and cell 1 the lit one. The two share the 40 pixels, so a
        // button is 20 wide and the pointer at 510,105 is on the older one.
        surface.cellCount = 2;
        sprites.x[sprite] = 500;
        sprites.y[sprite] = sprite == kOlder ? 100 : 300;
    }
    struct Look {
        int32_t olderVisible, olderCell, newerVisible;
        // Comparing the vectors in EXPECT_EQ needs this.
        bool operator==(const Look&) const = default;
    };
    std::vector<Look> looks;
    const auto sample = [&] {
        looks.push_back({sprites.visible[kOlder], sprites.surfaces[kOlder].cell, sprites.visible[kNewer]});
    };
    for (uint32_t ms : {5, 20, 50}) After(ms, sample);
    ScheduleLines({{10, "move 510 105"}, {30, "click 510 105"}, {100, "rclick"}});
    EXPECT_EQ(LookbackView(), 1);
    // At rest, then lit by the pointer, then on the oldest page: the older button is hidden with
    // its cell still at 1, and the newer one appears.
    EXPECT_EQ(looks, (std::vector<Look>{{1, 0, 0}, {1, 1, 0}, {0, 1, 1}}));
    EXPECT_EQ(sprites.visible[kOlder], 0);
    EXPECT_EQ(sprites.visible[kNewer], 0);
    // TearDown just hides sprites, so the test releases the surfaces it created.
    for (int sprite : {kOlder, kNewer}) SurfaceReleaseDIB(sprites.surfaces[sprite]);
}

}  // namespace
}  // namespace zent
