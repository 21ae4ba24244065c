/*
 * Tests both ways into ExecSystemMenu: a right click, which may open the menu, call a script
 * subroutine or do nothing, and a menu action run directly. A test fills SystemMenu(), queues the
 * player's clicks and then makes the call, which blocks while the virtual clock delivers them. The
 * outcome is read from the return value, the time the call took and shared state such as busy,
 * resetFromMenu and the call stack. The fixture resets that state before each test and reopens the
 * window if a fatal error closed it.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/call_stack.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/selection_menu.h"
#include "host/menus/system_menu.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/window/window.h"
#include "tests/interaction/menu_input.h"
#include "tests/interpreter/script_fixture.h"
#include "tests/support/virtual_clock.h"

namespace zent::test {
namespace {

// Well above the 1000 ms bounds in the tests, so a menu that waits for the give-up also fails its
// time check.
constexpr uint32_t kGiveUpMs = 2000;

// A one-item menu over the 640 x 480 screen with the default 26 x 28 pitches lies at y 240 to
// 267, x 281 to 358 for a six-byte text; a question's "はい　" at y 268 from x 216, "いいえ"
// from x 372.
class SystemMenuTest : public ScriptFixture {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        zent_test::UseVirtualClock();
        OpenWindow();
    }

    // The window goes with a fatal error; the next test gets a new one.
    static void OpenWindow() {
        // The geometry is reset first because the window takes its size from it.
        Screen() = ScreenGeometry{};
        platform::CreateMainWindow(Screen().width, Screen().height, MenuTestWindowProcedure);
        RecreateScreenSurfaces();
        InstallTextRenderers();
    }

    void SetUp() override {
        ScriptFixture::SetUp();
        if (!platform::MainWindowExists()) OpenWindow();
        // Also needed between the cases of WhatARightClickMayOpen, which call SetUp again without
        // a TearDown. Done before the queue is emptied, so that no old action runs in the loop
        // below.
        zent_test::ForgetTimedActions();
        platform::WarpPointer(0, 0);
        // Empties the queue so that no leftover input answers the next menu. The state is reset
        // only afterwards, which also undoes whatever these messages changed.
        while (platform::ProcessOneMessage()) {
        }
        Composition() = CompositionState{};
        ResetTextWindow();
        Input() = PlayerInput{};
        Interpreter() = InterpreterState{};
        Dispatcher().resetRequested = false;
        Calls() = CallStack{};
        SystemMenu() = SystemMenuState{};
        // Has to come after ForgetTimedActions, which would drop it.
        After(kGiveUpMs, [] { Input().ending = true; });  // a missed click fails instead of hanging
    }

    void TearDown() override {
        if (!platform::MainWindowExists()) OpenWindow();
        zent_test::ForgetTimedActions();  // the give-up would end whatever runs next
        SystemMenu() = SystemMenuState{};
        ScriptFixture::TearDown();
    }

    // Replaces the whole list, so the item is the only row and a click at (320, 250) picks it.
    static void OneItem(const char* utf8Text, int32_t action) {
        SystemMenu().items = {{platform::Utf8ToCp932(utf8Text), action}};
    }

    // Runs the menu and returns how long it kept the player.
    static uint32_t Timed(int32_t action, int& result) {
        // Counts virtual milliseconds, so the bounds in the tests measure how long the menu waited
        // for input, not how fast the machine is.
        const uint32_t start = platform::TickCount();
        result = ExecSystemMenu(action);
        return platform::TickCount() - start;
    }
};

TEST_F(SystemMenuTest, WhatARightClickMayOpen) {
    // Each case spoils just one condition and leaves the others fit for opening the menu, so each
    // checks a guard of its own.
    const struct {
        const char* name;
        int32_t mode;
        bool enabled;
        bool withItems;
        bool busy;
    } cases[] = {
        {"right click does nothing", kRightClickNothing, true, true, false},
        {"rmode 0", kRightClickSystemMenu, false, true, false},
        {"a menu without items", kRightClickSystemMenu, true, false, false},
        {"the menu is already open", kRightClickSystemMenu, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SystemMenu().rightClickMode = c.mode;
        SystemMenu().rightClickEnabled = c.enabled;
        if (c.withItems) OneItem("スキップ", menu_action::Skip);
        SystemMenu().busy = c.busy;
        // A value the call is not expected to return, so the 0 below must come from
        // ExecSystemMenu.
        int result = -5;
        EXPECT_LT(Timed(kSystemMenuFromRightClick, result), 100u);
        EXPECT_EQ(result, 0);
        // A refused call must leave the flag as it found it: clearing it would make a menu that is
        // still open look closed.
        EXPECT_EQ(SystemMenu().busy, c.busy);
    }
}

TEST_F(SystemMenuTest, DirectActionsRunWhateverTheRightClickDoes) {
    SystemMenu().rightClickMode = kRightClickNothing;
    SystemMenu().rightClickEnabled = false;
    ExecSystemMenu(menu_action::Skip);
    EXPECT_TRUE(Interpreter().skipMode);
    EXPECT_FALSE(SystemMenu().busy);

    Interpreter().skipMode = false;
    // Of the three conditions, only busy also holds back an action that is run directly.
    SystemMenu().busy = true;
    ExecSystemMenu(menu_action::Skip);
    EXPECT_FALSE(Interpreter().skipMode) << "not while the menu is open";
}

TEST_F(SystemMenuTest, CancellingTheSlotListGoesBackToTheGame) {
    OneItem("セーブ", menu_action::Save);
    After(50, [] { ClickAt(320, 250); });
    // The first click opens the slot list and this one leaves it. Had the menu come back, nothing
    // would answer it before the give-up at 2000 ms, which would break the time bound and set
    // ending.
    After(150, RightClick);
    int result = 0;
    EXPECT_LT(Timed(kSystemMenuFromRightClick, result), 1000u) << "the menu did not come back";
    EXPECT_FALSE(SystemMenu().busy);
    EXPECT_FALSE(Input().ending);
}

TEST_F(SystemMenuTest, NoToEndingShowsTheMenuAgainAfterARightClick) {
    OneItem("終了", menu_action::End);
    After(50, [] { ClickAt(320, 250); });
    After(150, [] { ClickAt(400, 280); });  // いいえ
    After(250, RightClick);                 // the menu again, left
    int result = 0;
    const uint32_t took = Timed(kSystemMenuFromRightClick, result);
    // Only a menu shown again after the no at 150 ms is still waiting for the right click at 250
    // ms.
    EXPECT_GE(took, 250u);
    EXPECT_LT(took, 1000u);
    EXPECT_EQ(result, kMenuCancelled);
    EXPECT_FALSE(Input().ending);
}

TEST_F(SystemMenuTest, NoToADirectResetReturns) {
    // The question comes up at once, without a menu before it, so a single click on no has to end
    // the call.
    After(50, [] { ClickAt(400, 280); });
    int result = 0;
    EXPECT_LT(Timed(menu_action::Reset, result), 1000u);
    EXPECT_FALSE(SystemMenu().resetFromMenu);
}

TEST_F(SystemMenuTest, YesToResetLeavesTheResetForTheWait) {
    OneItem("リセット", menu_action::Reset);
    After(50, [] { ClickAt(320, 250); });
    // x 250 lies within yes (216 to 293). The answer is read from resetFromMenu, which stays set
    // after the call returns.
    After(150, [] { ClickAt(250, 280); });  // はい
    int result = 0;
    EXPECT_LT(Timed(kSystemMenuFromRightClick, result), 1000u);
    EXPECT_TRUE(SystemMenu().resetFromMenu);
}

TEST_F(SystemMenuTest, ResetByMessageBoxTakesItsAnswer) {
    ExecSystemMenu(menu_action::ResetByMessageBox);  // headless boxes answer with their first button
    EXPECT_TRUE(SystemMenu().resetFromMenu);
}

TEST_F(SystemMenuTest, HiddenWindowComesBackAtAClick) {
    Composition().textWindowShown = true;
    bool hiddenMeanwhile = false;
    // The look has to be taken from inside the wait, since both flags are back to normal once the
    // call returns. It comes before the click that ends the hiding.
    After(50, [&hiddenMeanwhile] {
        hiddenMeanwhile = !Composition().textWindowShown && Composition().windowHiddenCompose;
        ClickAt(10, 10);
    });
    int result = 0;
    EXPECT_LT(Timed(menu_action::HideWindow, result), 1000u);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(Composition().textWindowShown);
    EXPECT_FALSE(Composition().windowHiddenCompose);
}

TEST_F(SystemMenuTest, ClearingTheWindowStartsAFreshPage) {
    // Both start away from 0, so the checks show that the action moved them.
    TextWin().column = 5;
    TextWin().line = 2;
    ExecSystemMenu(menu_action::ClearWindow);
    EXPECT_EQ(TextWin().column, 0);
    EXPECT_EQ(TextWin().line, 0);
}

TEST_F(SystemMenuTest, RightClickSubroutineIsCalledLikeGosub) {
    LoadText("mov %0,1\n*rclick\nreturn\n");
    // Any place in the first line would do; it is the return address expected in entries[0].
    Script().position = 3;
    SystemMenu().rightClickMode = kRightClickSubroutine;
    SystemMenu().rightClickLabel = "rclick";
    ExecSystemMenu(kSystemMenuFromRightClick);
    EXPECT_EQ(Calls().depth, 1);
    EXPECT_EQ(Calls().entries[0], 3);
    EXPECT_EQ(Calls().rightClickReturnPending, 1);
    EXPECT_EQ(Script().position, 17) << "behind the label line";
    EXPECT_FALSE(SystemMenu().busy);
}

TEST_F(SystemMenuTest, RightClickSubroutineOnAFullStackIsFatal) {
    LoadText("*rclick\nreturn\n");
    SystemMenu().rightClickMode = kRightClickSubroutine;
    SystemMenu().rightClickLabel = "rclick";
    // depth counts the entries in use, so the call finds no free one for its return address.
    Calls().depth = kCallStackSize;
    const FatalReport report = ExpectFatal([] { ExecSystemMenu(kSystemMenuFromRightClick); });
    EXPECT_EQ(report.caption, "スタックエラー");
    // Compares the first line only; without a newline, find returns npos and the whole text is
    // compared.
    EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "rgosub処理のせいでスタックが溢れました。");
    EXPECT_FALSE(SystemMenu().busy) << "even a fatal error leaves the menu closed";
}

}  // namespace
}  // namespace zent::test
