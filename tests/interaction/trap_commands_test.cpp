/*
 * Runs short scripts that arm a trap and then inject mouse or keyboard input through the test
 * command `testinput`; the value left in %0 tells whether the script jumped to the trap's label.
 * CurrentAct() carries the chosen input from the test into PerformAct, since a command function
 * takes no arguments. The fixture wipes the shared trap, input and message state around each test,
 * and the table test does so again for each row. Further tests cover argument errors, joypad
 * reads, layer messages, the redraw area of bars and numbers, and key names.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/app/interpreter.h"
#include "host/core/dispatch/plugin_results.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/interaction/key_names.h"
#include "host/interaction/traps.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "tests/interaction/menu_input.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

enum class PlayerAct { QueuedLeftRelease, LeftClick, RightClick, SkipKey };

// What `testinput` does in the script: the act under test, after the trap was armed.
PlayerAct& CurrentAct() {
    // The value lives as long as the program, so an act set by one test stays in force until
    // another test assigns its own.
    static PlayerAct act = PlayerAct::LeftClick;
    return act;
}

// What a wait does between statements: hand every queued message to the window.
void PumpMessages() {
    // The loop ends when ProcessOneMessage finds nothing left, so messages posted while another
    // one is handled are processed as well.
    while (platform::ProcessOneMessage()) {
    }
}

int PerformAct() {
    // The first case returns without pumping, so its release is still in the queue when the
    // interpreter goes on. The other cases fall to PumpMessages, and the window procedure has
    // dealt with their input before the next statement runs.
    switch (CurrentAct()) {
        case PlayerAct::QueuedLeftRelease:  // still queued when the trap looks
            platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(1, 1)});
            return 0;
        case PlayerAct::LeftClick:
            platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(1, 1)});
            break;
        case PlayerAct::RightClick: platform::InjectInput({platform::msg::RButtonUp, 0, 0}); break;
        case PlayerAct::SkipKey: platform::InjectInput({platform::msg::Char, 'n', 0}); break;
    }
    PumpMessages();
    return 0;
}

class TrapCommandsTest : public CommandFixture {
protected:
    // The display has to be up before a window can be created, and the window is shared by the
    // tests of the suite until a fatal error destroys it.
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        OpenWindow();
    }
    // A fatal error takes the window with it; the next test gets a new one.
    static void OpenWindow() { platform::CreateMainWindow(Screen().width, Screen().height, MenuTestWindowProcedure); }
    // The base class comes first because it registers the command families and resets the
    // interpreter. Fresh() comes last, so that messages queued while a window was being opened are
    // dropped too.
    void SetUp() override {
        CommandFixture::SetUp();
        if (!platform::MainWindowExists()) OpenWindow();
        static constexpr CommandRow kRows[] = {{"testinput", PerformAct}};
        RegisterCommands(CommandGroup::Common, kRows);
        Fresh();
    }
    void TearDown() override {
        Fresh();
        CommandFixture::TearDown();
    }
    // No trap, no click, no skip mode and nothing queued or timed.
    static void Fresh() {
        // RemoveMessage discards what is queued without handing it to the window procedure, unlike
        // PumpMessages. A leftover click therefore cannot set the input state again after it was
        // reset.
        zent_test::ForgetTimedActions();
        Traps() = TrapState{};
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        while (platform::RemoveMessage(0, UINT32_MAX)) {
        }
    }
};

struct KindCase {
    const char* setup;  // trap commands run before the one under test
    const char* command;
    // The input that `testinput` injects once the trap is armed.
    PlayerAct act;
    // True when the script must arrive at *hit, which leaves 2 in %0 instead of 1.
    bool fires;
};

TEST_F(TrapCommandsTest, EachVariantFiresOnItsOwnClicks) {
    const KindCase cases[] = {
        {"", "trap", PlayerAct::QueuedLeftRelease, true},
        {"", "trap", PlayerAct::LeftClick, true},
        {"", "trap", PlayerAct::RightClick, false},
        {"", "trap", PlayerAct::SkipKey, false},
        {"", "lr_trap", PlayerAct::RightClick, true},
        {"", "lr_trap", PlayerAct::SkipKey, false},
        {"", "lr_trap2", PlayerAct::SkipKey, true},
        {"", "lr_trap2", PlayerAct::RightClick, true},
        {"", "r_trap", PlayerAct::RightClick, true},
        {"", "r_trap", PlayerAct::LeftClick, false},
        {"", "r_trap", PlayerAct::QueuedLeftRelease, false},
        {"", "trap2", PlayerAct::SkipKey, true},
        {"", "trap2", PlayerAct::RightClick, false},
        // trap2 keeps the other switches: after r_trap only a right click fires it.
        {"r_trap off\n", "trap2", PlayerAct::SkipKey, false},
        {"r_trap off\n", "trap2", PlayerAct::RightClick, true},
        // plain trap clears what lr_trap2 switched on.
        {"lr_trap2 off\n", "trap", PlayerAct::SkipKey, false},
    };
    for (const KindCase& c : cases) {
        // Rows share one fixture, so a trap or click left by the row before has to go first;
        // otherwise a `setup` from one row would change the switches of the next.
        Fresh();
        CurrentAct() = c.act;
        // For the second row the script reads `trap *hit`, `testinput`, `mov %0, 1`, `teststop`. A
        // firing trap leaves this path for *hit and gives 2; without a jump the script stops with
        // 1.
        Run(std::string(c.setup) + c.command + " *hit\ntestinput\nmov %0, 1\nteststop\n*hit\nmov %0, 2");
        EXPECT_EQ(N(0), c.fires ? 2 : 1) << c.setup << c.command << " act " << static_cast<int>(c.act);
        if (c.fires) {
            // The click that fires a trap is used up by it, so a later wait must not find it still
            // counted.
            EXPECT_EQ(Clicks().leftClick + Clicks().rightClick, 0) << c.command;
        }
    }
}

TEST_F(TrapCommandsTest, ClickBeforeArmingDoesNotFire) {
    CurrentAct() = PlayerAct::QueuedLeftRelease;
    // The release is queued before `trap` runs. The result 1 shows that arming a trap does not let
    // an older click fire it.
    Run("testinput\ntrap *hit\nmov %0, 1\nteststop\n*hit\nmov %0, 2");
    EXPECT_EQ(N(0), 1);
}

TEST_F(TrapCommandsTest, StoppedTrapJumpsAtResumeAndOnlyOnce) {
    CurrentAct() = PlayerAct::LeftClick;
    // The first click is remembered while the trap is stopped, so %0 still becomes 1, and `trap
    // resume` then jumps past `mov %0, 2`. The second resume, at *hit, has nothing left to jump
    // for and lets %2 become 1. The second click was not taken by the trap, hence the one left
    // click still counted at the end, while the label is already empty.
    Run("trap *hit : trap stop\n"
        "testinput\n"
        "mov %0, 1\n"
        "testinput\n"  // fired already while stopped: this click stays pending
        "trap resume\n"
        "mov %0, 2\n"
        "teststop\n"
        "*hit\n"
        "mov %1, 1 : trap resume : mov %2, 1");
    EXPECT_EQ(N(0), 1);
    EXPECT_EQ(N(1), 1);
    EXPECT_EQ(N(2), 1);
    EXPECT_EQ(Clicks().leftClick, 1);
    EXPECT_TRUE(Traps().click.label.empty());
}

TEST_F(TrapCommandsTest, TrapSwitchedOffAfterFiringStoppedHasNowhereToGo) {
    CurrentAct() = PlayerAct::LeftClick;
    // `trap off` also forgets the jump remembered while stopped, so `trap resume` simply goes on
    // and %0 ends as 2, not 3.
    Run("trap *hit : trap stop : testinput : mov %0, 1 : trap off : trap resume : mov %0, 2\nteststop\n*hit\nmov %0, 3");
    EXPECT_EQ(N(0), 2);
}

TEST_F(TrapCommandsTest, ArmingOneKindLeavesTheOthersLabelForLater) {
    CurrentAct() = PlayerAct::LeftClick;
    Run("trap *hit : timertrap *timer, 100000 : testinput : mov %0, 1\nteststop\n*hit\nmov %0, 2\nteststop\n*timer");
    EXPECT_EQ(N(0), 1);  // only the timer trap is tested now, and its time has not come
    EXPECT_EQ(Traps().click.label, "hit");
}

TEST_F(TrapCommandsTest, TransitionsKeepClicksOnlyForAnArmedClickTrap) {
    // Each ExecuteScript call goes on behind the `teststop` where the call before ended, so the
    // four checks see the state after each arming command in turn.
    Load("trap *a\nteststop\ntimertrap *a, 100000\nteststop\ntrap *a\nteststop\ntrap off\nteststop\n*a\nteststop");
    ExecuteScript(false);
    EXPECT_TRUE(Transitions().trapArmed);
    ExecuteScript(false);
    EXPECT_FALSE(Transitions().trapArmed);
    ExecuteScript(false);
    EXPECT_TRUE(Transitions().trapArmed);
    ExecuteScript(false);
    EXPECT_FALSE(Transitions().trapArmed);
}

TEST_F(TrapCommandsTest, WrongArgumentsAreFatal) {
    struct ErrorCase {
        const char* script;
        const char* message;
    };
    // RunFatal cuts the report at its first blank line, so these texts must match in full up to
    // there. The numbers 100, -1 and 32 lie just outside their ranges, while layer 3 is in range
    // and must have no message function.
    const ErrorCase cases[] = {
        {"trap start", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"lr_trap \"*a\"", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"timertrap 100", "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"setcursor 2, \"a.bmp\", 0, 0", "カーソルは０（通常）と１（クリック消去用）です。"},
        {"checkkey $0, \"a\"", "checkの第一引数は数字変数です。"},
        {"isctrl 0", "isctrlの引数は数字変数です。"},
        {"gettimer $1", "gettimerの引数は数字変数です。"},
        {"lr_trap_value on", "getclick命令の引数は数字変数です"},
        {"lr_trap_value %99999", "変数番号が範囲外をさしています。"},
        {"getjoypad %0,%1,%2,%3,%4,%5,%6,%7,%8,9", "getjoypadの第十引数は数字変数です。"},
        {"getjoypad %0,$1", "getjoypadの第ニ引数は数字変数です。"},
        {"getret 5", "getretの第一引数は数字／文字変数／配列です。"},
        {"bar 100, 1, 0, 0, 10, 10, 10, #ffffff", "バー番号100は0～99です。"},
        {"prnum -1, 1, 0, 0, 10, 10, #ffffff", "数値表示番号-1は0～99です。"},
        {"layermessage 32, \"x\"", "レイヤ番号32は0～31です。"},
        {"layermessage 3, \"x\"", "そのレイヤにはメッセージ関数がありません。"},
    };
    for (const ErrorCase& c : cases) {
        FatalReport report = RunFatal(c.script);
        EXPECT_EQ(report.text, c.message) << c.script;
    }
}

TEST_F(TrapCommandsTest, JoypadReadsZeroInEveryVariable) {
    // %3 and %12 start at 5 to prove that the first and last destinations are written. The tenth
    // argument, `%3*4`, names variable 3 * 4 = 12.
    Run("mov %3, 5 : mov %12, 5 : getjoypad %3,%4,%5,%6,%7,%8,%9,%10,%11,%3*4");
    for (int n = 3; n <= 12; ++n) EXPECT_EQ(N(n), 0) << n;
}

std::string& LastLayerMessage() {
    static std::string text;
    return text;
}

// Answers with its text and asks for a redraw when the text is "redraw".
int AnswerLayerMessage(const char* text, int* returnValue, char* returnText) {
    LastLayerMessage() = text;
    *returnValue = 42;
    // The reply is cut to 256 bytes including its terminator, and a nonzero return value asks for
    // the redraw.
    std::snprintf(returnText, 256, "re:%s", text);
    return LastLayerMessage() == "redraw";
}

TEST_F(TrapCommandsTest, LayerMessageResultsReachEveryGetretForm) {
    LayerPlugins()[5].message = AnswerLayerMessage;
    Load("layermessage 5, \"ping\"\ngetret %0 : getret $1 : getret ?1[2]");
    // The array is declared and the dirty area emptied between Load and ExecuteScript, so that
    // loading the script cannot undo either.
    DeclareArray(1, {3});
    Dirty() = DirtyRect{};
    ExecuteScript(false);
    EXPECT_EQ(LastLayerMessage(), "ping");
    EXPECT_EQ(N(0), 42);
    EXPECT_EQ(S(1), "re:ping");
    EXPECT_EQ(GetArrayElement(1, {2}), 42);
    EXPECT_TRUE(Dirty().IsEmpty());
    Run("layermessage 5, \"redraw\"");
    EXPECT_FALSE(Dirty().IsEmpty());
    // The slot outlives the test, so the callback has to be taken out again.
    LayerPlugins()[5].message = nullptr;
}

TEST_F(TrapCommandsTest, BarsAndNumbersMarkTheirOldAndNewPlaces) {
    Run("bar 7, 30, 10, 20, 100, 8, 60, #102030");
    const BarSlot& bar = Overlays().bars[7];
    EXPECT_EQ(bar.value, 30);
    EXPECT_EQ(bar.x, 10);
    EXPECT_EQ(bar.maximum, 60);
    EXPECT_EQ(bar.colour, 0x102030);
    Dirty() = DirtyRect{};
    // Moving the bar must redraw both places: 10..110 by 20..28 and 200..250 by 100..108. Their
    // union is left 10, top 20, right 250, bottom 108.
    Run("bar 7, 40, 200, 100, 50, 8, 60, #102030");
    EXPECT_EQ(Dirty().area.left, 10);
    EXPECT_EQ(Dirty().area.top, 20);
    EXPECT_EQ(Dirty().area.right, 250);
    EXPECT_EQ(Dirty().area.bottom, 108);
    Dirty() = DirtyRect{};
    Run("prnum 0, 123, 5, 6, 10, 12, #ffffff : prnumclear : barclear");
    EXPECT_EQ(Overlays().numbers[0].x, kFreeOverlaySlot);
    EXPECT_EQ(Overlays().bars[7].value, -1);
    EXPECT_EQ(Dirty().area.right, 250);  // the cleared bar's place is redrawn
}

struct KeyNameCase {
    const char* name;
    int key;
};

TEST(ScriptKeyNames, NamesMapToVirtualKeys) {
    // Letter case does not matter, and a letter or digit maps to its upper-case character code. F1
    // to F12 run from 0x70 to 0x7B; other spellings such as "f01" or "escape", and the empty name,
    // give 0.
    const KeyNameCase cases[] = {
        {"", 0},           {"a", 'A'},          {"Z", 'Z'},           {"7", '7'},
        {"esc", 0x1B},     {"Ctrl", 0x11},      {"UP", 0x26},         {"down", 0x28},
        {"left", 0x25},    {"right", 0x27},     {"return", 0x0D},     {"enter", 0x0D},
        {"pageup", 0x21},  {"pagedown", 0x22},  {"space", 0x20},      {"shift", 0x10},
        {"f1", 0x70},      {"F12", 0x7B},       {"F13", 0},           {"F0", 0},
        {"f01", 0},        {"escape", 0},       {"\x82\xA0", 0},      {"nosuchkey", 0},
    };
    for (const KeyNameCase& c : cases) EXPECT_EQ(VirtualKeyOfScriptName(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace zent::test
