#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/script_text.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/selection_menu.h"
#include "host/menus/menu_keywords.h"
#include "host/menus/system_menu.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/window/window.h"
#include "tests/interaction/menu_input.h"
#include "tests/support/timed_actions.h"
#include "tests/support/virtual_clock.h"

namespace zent {
namespace {

using test::After;
using test::ClickAt;
using test::OpenMenuTestScreen;
using test::ResetMenuTestScreen;
using test::RightClick;

intptr_t TestWindowProcedure(const platform::Message& message) {
    if (message.id == platform::msg::Destroy || zent_test::RunTimedAction(message)) return 0;
    return MainWndProc(message);
}

std::vector<std::string> Items(std::initializer_list<const char*> utf8) {
    std::vector<std::string> items;
    for (const char* text : utf8) items.push_back(platform::Utf8ToCp932(text));
    return items;
}

uint32_t ScreenColourAt(int x, int y) {
    const DIBDescriptor& d = Screens().screen.desc;
    const uint8_t* p = d.bits + SurfaceRowAddress(d, y) + 3 * x;
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

class SelectionMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        zent_test::UseVirtualClock();
        OpenMenuTestScreen(TestWindowProcedure);
    }

    void SetUp() override {
        ResetMenuTestScreen();
        Calls() = CallStack{};
        InstallScriptText("*start\nend\n*rclick\nreturn\n");
        BuildLabelTable();
    }

    // The system menu's block over the 640 x 480 screen with the default 26 x 28 pitches: three
    // rows from y 212, 240 and 268, the six-byte longest item making it x 281 to 358.
    static std::vector<std::string> ThreeRows() { return Items({"AAAA", "BB", "CCCCCC"}); }
};

struct PickCase {
    const char* name;
    std::function<void()> input;
    int32_t result;
};

TEST_F(SelectionMenuTest, SystemMenuLayoutAnswers) {
    const PickCase cases[] = {
        {"a click on the middle row", [] { ClickAt(320, 250); }, 1},
        {"a click on the last row's edge", [] { ClickAt(358, 295); }, 2},
        {"ESC leaves once it is let go",
         [] {
             platform::InjectKey(platform::vk::Escape, true);
             After(20, [] { platform::InjectKey(platform::vk::Escape, false); });
         },
         kMenuCancelled},
        {"a right click leaves", RightClick, kMenuCancelled},
        {"a reset from the window menu is no choice",
         [] { platform::PostMessage(platform::msg::Command, menu_command::Reset); }, kMenuInterrupted},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        After(50, c.input);
        EXPECT_EQ(SelectMenu(MenuLayout::SystemMenu, ThreeRows(), 0, 0), c.result);
    }
}

// Closing destroys the window whose timers drive the menu tests, so it has a suite, and a
// window, of its own.
class SelectionMenuCloseTest : public SelectionMenuTest {};

TEST_F(SelectionMenuCloseTest, ClosingTheProgramIsNoChoice) {
    After(50, [] { platform::PostMessage(platform::msg::Close); });
    EXPECT_EQ(SelectMenu(MenuLayout::SystemMenu, ThreeRows(), 0, 0), kMenuInterrupted);
    EXPECT_TRUE(Input().ending);
}

TEST_F(SelectionMenuTest, ClicksBesideTheSystemMenuBlockDoNothing) {
    After(50, [] { ClickAt(320, 211); });   // above the first row
    After(100, [] { ClickAt(280, 220); });  // left of the block
    After(150, [] { ClickAt(300, 220); });
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(SelectMenu(MenuLayout::SystemMenu, ThreeRows(), 0, 0), 0);
    EXPECT_GE(platform::TickCount() - start, 150u);
}

TEST_F(SelectionMenuTest, SystemMenuDarkensThePictureUnderIt) {
    SurfaceFillRect(Screens().screen, 0xFFFFFF, 0, 0, Screen().width, Screen().height);
    uint32_t corner = 0;
    After(50, [&corner] {
        corner = ScreenColourAt(5, 5);
        Input().ending = true;
    });
    SelectMenu(MenuLayout::SystemMenu, ThreeRows(), 0, 0);
    EXPECT_EQ(corner, 0x505050u);
}

// A selection item too long for its line goes on on the next one, and the next item starts
// below it. Five columns to a line and indent 0: the first item's six cells from column 1 take
// lines 0 and 1, the second item line 2; the hover spans the widest item's six cells from x 34.
TEST_F(SelectionMenuTest, SelectionItemsTakeTheLinesTheyWrapOnto) {
    const struct {
        int x, y;
        int32_t result;
    } cases[] = {{40, 30, 0}, {40, 58, 0}, {40, 86, 1}, {189, 86, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        SetUp();
        TextWin().charsPerLine = 5;
        After(50, [&c] { ClickAt(c.x, c.y); });
        EXPECT_EQ(SelectMenu(MenuLayout::Selection, Items({"あいうえおか", "き"}), 0, 0), c.result);
    }
}

// The right-click menu over a selection: the choice goes on unless the menu loaded a game,
// reset it or handed the player to a right-click subroutine.
TEST_F(SelectionMenuTest, RightClickMenuOverASelection) {
    const PickCase cases[] = {
        {"the system menu was left with ESC",
         [] {
             SystemMenu().items = {{platform::Utf8ToCp932("セーブ"), 3}};
             RightClick();
             After(50, [] { platform::InjectKey(platform::vk::Escape, true); });
             After(70, [] { platform::InjectKey(platform::vk::Escape, false); });
             After(150, [] { ClickAt(40, 58); });
         },
         1},
        {"a game was loaded",
         [] {
             SystemMenu().rightClickMode = kRightClickNothing;
             SystemMenu().saveLoaded = true;
             RightClick();
         },
         kMenuCancelled},
        {"the game is to be reset",
         [] {
             SystemMenu().rightClickMode = kRightClickNothing;
             SystemMenu().resetFromMenu = true;
             RightClick();
         },
         kMenuCancelled},
        {"a right-click subroutine",
         [] {
             SystemMenu().rightClickMode = kRightClickSubroutine;
             SystemMenu().rightClickLabel = "rclick";
             RightClick();
         },
         kMenuCancelled},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        After(50, c.input);
        EXPECT_EQ(SelectMenu(MenuLayout::Selection, Items({"はい", "いいえ"}), 0, 0), c.result);
    }
    EXPECT_EQ(Calls().rightClickReturnPending, 1);  // the subroutine is entered like a gosub
    EXPECT_EQ(Calls().depth, 1);
}

TEST_F(SelectionMenuTest, SkipModeAndThePendingSubroutineAreCleared) {
    Interpreter().skipMode = true;
    Calls().rightClickReturnPending = 1;
    After(50, [] { ClickAt(40, 30); });
    EXPECT_EQ(SelectMenu(MenuLayout::Selection, Items({"はい"}), 0, 0), 0);
    EXPECT_FALSE(Interpreter().skipMode);
    EXPECT_EQ(Calls().rightClickReturnPending, 0);
}

}  // namespace
}  // namespace zent
