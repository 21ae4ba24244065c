/*
 * Drives the pointer, key, cursor and wait-mode commands with injected input and compares the
 * plug-in's state, the pointer position and the recorded Lua chunks. Input and pointer moves
 * travel as messages, so the tests empty the queue before they look at the effect. Timed behaviour
 * runs on the virtual clock, which moves only when a test advances it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fennick/key_names.h"
#include "tests/fennick/fennick_fixture.h"
#include "tests/platform/cursor_files.h"

namespace fennick_test {
namespace {

using fennick::State;

class InputCommands : public FennickTest {
protected:
    // The queue is emptied before returning, so the next command already sees the key's new state.
    static void Press(int virtualKey, bool down) {
        platform::InjectKey(virtualKey, down);
        while (platform::ProcessOneMessage()) {
        }
    }
    static std::pair<int, int> Pointer() {
        std::pair<int, int> at;
        platform::PointerPosition(at.first, at.second);
        return at;
    }
};

TEST_F(InputCommands, MovemousecursorNeedsTheWindowAndKeepsThePointerOnThePictureUnlessTold) {
    platform::WarpPointer(1, 2);
    Run("movemousecursor,10,20");
    EXPECT_EQ(Pointer(), std::make_pair(1, 2)) << "nothing before makewindow";
    // The pointer moves in the second window, which tells the game window where it went.
    Run("makewindow");
    Run("movemousecursor,10,20");
    PumpAll();
    EXPECT_EQ(Pointer(), std::make_pair(10, 20));
    // On the 800 x 600 picture the last column is 799, so 5000 becomes 799 and -7 becomes 0. A
    // third field of 1 lifts that limit, as the next move shows.
    Run("movemousecursor,5000,-7");
    PumpAll();
    EXPECT_EQ(Pointer(), std::make_pair(799, 0));
    Run("movemousecursor,5000,5000,1");
    PumpAll();
    EXPECT_EQ(Pointer(), std::make_pair(5000, 5000));
    Run("movemousecursor,x");
    PumpAll();
    EXPECT_EQ(Pointer(), std::make_pair(0, 0)) << "fields without a number count as 0";
}

// The returned text always has the true position; only the numbers stored through Lua turn to -1,
// both of them even if just one coordinate is off. Column 800 is the first one outside. A third
// field of 1 stores the true position there too, and variable numbers left out are sent as -1.
TEST_F(InputCommands, GetmouseposStoresThePositionOrMinusOneOffThePicture) {
    struct Case {
        int x, y;
        const char* command;
        const char* text;
        const char* lua;
    };
    const Case cases[] = {
        {120, 45, "getmousepos,10,11", "120,45", "ZTSetIntValue(10,120) ZTSetIntValue(11,45)"},
        {-5, 20, "getmousepos,10,11", "-5,20", "ZTSetIntValue(10,-1) ZTSetIntValue(11,-1)"},
        {800, 20, "getmousepos,10,11", "800,20", "ZTSetIntValue(10,-1) ZTSetIntValue(11,-1)"},
        {-5, 20, "getmousepos,10,11,1", "-5,20", "ZTSetIntValue(10,-5) ZTSetIntValue(11,20)"},
        {3, 4, "getmousepos", "3,4", "ZTSetIntValue(-1,3) ZTSetIntValue(-1,4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        LuaChunks().clear();
        platform::WarpPointer(c.x, c.y);
        EXPECT_EQ(Run(c.command).text, c.text);
        EXPECT_EQ(LuaChunks(), std::vector<std::string>{c.lua});
    }
}

// Named keys must match in case and blanks, with 0 for an unknown name, whereas a single letter
// gives the same key in either case.
TEST_F(InputCommands, KeyNamesAreExactAndOneLetterNamesAreTheirKey) {
    struct Case {
        const char* name;
        int key;
    };
    const Case cases[] = {{"f1", 112}, {"f12", 123}, {"F1", 0}, {"comma", 188}, {"Comma", 0}, {"return", 13},
                          {"click", 1}, {"mclick", 4}, {"a", 'A'},  {"Z", 'Z'},      {"7", '7'},     {"ab", 0},
                          {" esc", 0}, {"esc", 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fennick::VirtualKeyOfName(c.name), c.key);
    }
}

TEST_F(InputCommands, GetkeyAnswersWhetherAnyNamedKeyIsHeld) {
    Press('A', true);
    EXPECT_EQ(Run("getkey,left,a").value, 1);
    EXPECT_EQ(Run(",getkey,,a").value, 1) << "leading and empty names are skipped";
    EXPECT_EQ(Run("getkey,left,A ").value, 0) << "a name with a blank is not the key";
    EXPECT_EQ(Run("getkey").value, 0);
    // SetUp resets the plug-in's state but not the keys, so the key is let go here.
    Press('A', false);
    EXPECT_EQ(Run("getkey,left,a").value, 0);
}

TEST_F(InputCommands, MousemodeMovesTheDisplayStateOnlyOnAChange) {
    Run("mousemode,0");
    Run("mousemode,0");
    EXPECT_EQ(State().mouseMode, 0);
    Run("mousemode,x");
    EXPECT_EQ(State().mouseMode, 0);
    Run("mousemode,1");
    EXPECT_EQ(State().mouseMode, 1);
}

// One area word may set several fields: drag sets expand and move, border its three edges, def
// both byDefault and client. An empty file name clears the area, but a file that cannot be loaded
// leaves the earlier cursor.
TEST_F(InputCommands, SetmousecursorSetsTheFieldsOfItsAreaAndKeepsThemWhenTheFileFails) {
    {
        std::ofstream("fennick_hand.cur", std::ios::binary) << cursor_files::AsString(cursor_files::OneBitCursor());
    }
    fennick::AreaCursors& k = State().cursors;
    Run("setmousecursor,drag,fennick_hand.cur");
    EXPECT_EQ(k.expand, "fennick_hand.cur");
    EXPECT_EQ(k.move, "fennick_hand.cur");
    Run("setmousecursor,border,fennick_hand.cur");
    Run("setmousecursor,border,");
    // The joined text is empty only if all three border fields were cleared.
    EXPECT_EQ(k.hBorder + k.vBorder + k.corner, "");
    Run("setmousecursor,click,fennick_hand.cur");
    Run("setmousecursor,click,missing.cur");
    EXPECT_EQ(k.click, "fennick_hand.cur");
    Run("setmousecursor,def,fennick_hand.cur");
    EXPECT_EQ(k.byDefault, "fennick_hand.cur");
    EXPECT_EQ(k.client, "fennick_hand.cur");
    // Had "Def" been taken for "def", the empty name would have cleared the field.
    Run("setmousecursor,Def,");
    EXPECT_EQ(k.byDefault, "fennick_hand.cur") << "area words are exact";
}

// Each flag is first switched on with 1, so the second value is seen to switch it off and not
// merely to leave it alone.
TEST_F(InputCommands, FlagCommandsCountOnlyExactlyOne) {
    Run("setcapture,1");
    EXPECT_TRUE(State().captureMouse);
    Run("setcapture,yes");
    EXPECT_FALSE(State().captureMouse);
    Run("btnwaitmode,1");
    EXPECT_EQ(State().buttonWaitMode, 1);
    Run("btnwaitmode,2");
    EXPECT_EQ(State().buttonWaitMode, 0);
}

// The game window loses the pointer at once and finds it again 20 ms later, where the player
// left it in the second window; a key pressed there meanwhile moves the wait mode on to 2.
TEST_F(InputCommands, BtnwaitmodeHidesThePointerFromTheGameFor20Ms) {
    Run("makewindow");
    // The handle exists only after makewindow, and the input below must name it to arrive in the
    // second window.
    const uint32_t window = State().pluginWindow;
    platform::InjectInput({platform::msg::MouseMove, 0, platform::MakePointParam(100, 50), window});
    PumpAll();
    ASSERT_EQ(Pointer(), std::make_pair(100, 50));
    Run("btnwaitmode,1");
    EXPECT_EQ(Pointer(), std::make_pair(-1, -1));
    platform::AdvanceVirtualClock(10);
    PumpAll();
    EXPECT_EQ(Pointer(), std::make_pair(-1, -1));
    // 10 + 15 = 25 ms have now passed, beyond the 20 ms, while the check at 10 ms still found the
    // pointer hidden.
    platform::AdvanceVirtualClock(15);
    PumpAll();
    EXPECT_EQ(Pointer(), std::make_pair(100, 50));
    platform::AdvanceVirtualClock(50);
    PumpAll();
    platform::InjectKey('A', true, window);
    PumpAll();
    EXPECT_EQ(State().buttonWaitMode, 2);
    // The key is released so that it does not stay held for a later test.
    Press('A', false);
}

}  // namespace
}  // namespace fennick_test
