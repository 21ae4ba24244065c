/*
 * Plays player input against ButtonWait and ButtonExec on the virtual clock and checks the codes
 * returned, the time taken, the sprites left showing and the files written. Input is scheduled
 * with After before the wait is called and fires while the wait itself pumps messages. Tables that
 * need a clean start call Reset first, then place the buttons, then set the switches, because
 * Reset wipes the definitions, switches and sprites that the later steps fill in.
 */
#include <filesystem>
#include <functional>
#include <vector>

#include "host/core/state/menu_commands.h"
#include "host/interaction/button_waits.h"
#include "host/saves/persistent_files.h"
#include "platform/system/background_writes.h"
#include "platform/system/clock.h"
#include "tests/interaction/button_fixture.h"

namespace zent::test {
namespace {

using namespace button_code;
namespace vk = platform::vk;

// Buttons 3, 6 and 15 over sprites of the same numbers, 40 x 20 each, side by side.
class ButtonWaitTest : public ButtonFixture {
protected:
    void SetUp() override {
        ButtonFixture::SetUp();
        PlaceButtons();
    }

    // The sprites start at x 100, 200 and 300 and y 100, so (110, 105), (210, 105) and (310, 105)
    // lie on buttons 3, 6 and 15, and (10, 10) on none. It appends to the list, so a second call
    // needs a Reset before it.
    static void PlaceButtons() {
        for (int n : {3, 6, 15}) {
            MakeSprite(n, 100 * (n == 3 ? 1 : n == 6 ? 2 : 3), 100, 40, 20, 2);
            AppendListButton(ButtonOverSprite(n, n, SpriteButtonSource(n)));
        }
    }

    // A release where the pointer is, so that nothing is hit-tested anew.
    static void ReleaseHere() {
        int x, y;
        platform::PointerPosition(x, y);
        platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(x, y)});
    }

    static ButtonDefinitions& Defs() { return ButtonList().defs; }
};

struct WaitCase {
    const char* name;
    std::function<void()> switches;
    std::function<void()> input;  // runs as the wait starts; schedules with After()
    int32_t result;
    // Earliest end in virtual milliseconds from the wait's start; the loop allows 6 more.
    uint32_t endsAt;
};

void TimeOutAfter500() { ButtonList().defs.timeoutMs = 500; }

// The wait looks at where the pointer is as it starts: an area line must not be crossed yet.
void AreaLine(int32_t line) {
    ButtonList().defs.areaLine = line;
    // A positive line is crossed upwards and a negative one downwards: for 400 the pointer starts
    // at y 450 and 399 ends the wait, for -400 it starts at 350 and 401 ends it. The two starting
    // points suit lines whose size lies between 350 and 450.
    platform::InjectInput({platform::msg::MouseMove, 0, platform::MakePointParam(50, line > 0 ? 450 : 350)});
    while (platform::ProcessOneMessage()) {
    }
}

TEST_F(ButtonWaitTest, SwitchesAndInputsGiveTheirCodes) {
    // Gives an input step that schedules its action when the step is run, so building the table
    // schedules nothing.
    auto at = [](uint32_t ms, std::function<void()> action) { return [ms, action] { After(ms, action); }; };
    const WaitCase cases[] = {
        {"click on no button", [] {}, at(100, [] { Click(10, 10); }), kNothing, 100},
        {"click on a button", [] {}, at(100, [] { Click(110, 105); }), 3, 100},
        {"right click", [] {},
         at(100,
            [] {
                platform::InjectInput({platform::msg::RButtonUp, 0, 0});
            }),
         kRightClick, 100},
        {"no switch: keys and wheel pass, the time-out ends", TimeOutAfter500,
         [] {
             // Five inputs 50 ms apart, any of which would end the wait early if it were reported
             // without its switch.
             After(50, [] { Press(vk::Prior, 30); });
             After(100, [] { Press(vk::Escape, 30); });
             After(150, [] { Press('A', 30); });
             After(200, [] { Press(vk::F1, 30); });
             After(250, [] { Wheel(true); });
         },
         kTimeout, 501},
        {"no switch: the space a key types is a click", [] {}, at(100, [] { Press(vk::Space, 30); }), kNothing, 100},
        {"getpage: page up", [] { ButtonList().defs.pageKeys = true; }, at(100, [] { Press(vk::Prior, 30); }), kPageUp,
         130},
        {"getpage: page down", [] { ButtonList().defs.pageKeys = true; }, at(100, [] { Press(vk::Next, 30); }),
         kPageDown, 130},
        {"getpageup: page down passes",
         [] {
             ButtonList().defs.pageUpKey = true;
             TimeOutAfter500();
         },
         at(100, [] { Press(vk::Next, 30); }), kTimeout, 501},
        {"useescspc and spclclk: space passes, escape",
         [] {
             // The second switch takes the space back out of what the first one reports. The code
             // comes on release: space at 100 passes, and escape, pressed at 200 and held 30 ms,
             // ends the wait at 230.
             Input().spaceAndEscapeReported = true;
             ButtonList().defs.spaceIsNoCode = true;
         },
         [] {
             After(100, [] { Press(vk::Space, 30); });
             After(200, [] { Press(vk::Escape, 30); });
         },
         kEscape, 230},
        {"useescspc: space", [] { Input().spaceAndEscapeReported = true; }, at(100, [] { Press(vk::Space, 30); }),
         kSpace, 130},
        {"a key held long ends the wait 125 ms after its press", [] { ButtonList().defs.zxcKeys = true; },
         at(100, [] { Press('X', 400); }), kX, 226},
        {"usewheel: up", [] { ButtonList().switches.useWheel = true; }, at(100, [] { Wheel(true); }), kWheelUp, 100},
        {"usewheel: down", [] { ButtonList().switches.useWheel = true; }, at(100, [] { Wheel(false); }), kWheelDown,
         100},
        {"usewheel: the time-out",
         [] {
             ButtonList().switches.useWheel = true;
             TimeOutAfter500();
         },
         [] {}, kTimeoutWithWheel, 501},
        {"btnarea above the line", [] { AreaLine(400); }, at(100, [] { Move(50, 399); }), kLeftArea, 100},
        {"btnarea on the line",
         [] {
             AreaLine(400);
             TimeOutAfter500();
         },
         at(100, [] { Move(50, 400); }), kTimeout, 501},
        {"btnarea below the line", [] { AreaLine(-400); }, at(100, [] { Move(50, 401); }), kLeftArea, 100},
        {"maskbtn: a masked button is no button", [] { ButtonList().defs.maskValue = 5; },
         at(100, [] { Click(110, 105); }), kNothing, 100},
        {"maskbtn: a button above the mask", [] { ButtonList().defs.maskValue = 5; }, at(100, [] { Click(210, 105); }),
         6, 100},
        {"getmouseover: hovering ends",
         [] {
             // Button 15 lies in the range 10 to 20, so reaching it is enough without a click.
             ButtonList().defs.mouseOverLow = 10;
             ButtonList().defs.mouseOverHigh = 20;
         },
         at(100, [] { Move(310, 105); }), 15, 100},
        {"getmouseover: below the range",
         [] {
             ButtonList().defs.mouseOverLow = 10;
             ButtonList().defs.mouseOverHigh = 20;
             TimeOutAfter500();
         },
         at(100, [] { Move(210, 105); }), kTimeout, 501},
        {"getmouseover: low 0 is off",
         [] {
             ButtonList().defs.mouseOverHigh = 20;
             ButtonList().defs.mouseOverLow = 0;
             TimeOutAfter500();
         },
         at(100, [] { Move(310, 105); }), kTimeout, 501},
        {"getskipoff: skip mode from the menu", [] { ButtonList().defs.skipOffReport = true; },
         at(100, [] { platform::PostMessage(platform::msg::Command, menu_command::Skip); }), kSkipChanged, 100},
        {"getskipoff: auto mode from the menu", [] { ButtonList().defs.skipOffReport = true; },
         at(100, [] { platform::PostMessage(platform::msg::Command, menu_command::Auto); }), kAutoChanged, 100},
        {"btndown: a held button clicks", [] { ButtonList().defs.buttonDownMode = 1; },
         at(100,
            [] {
                Move(210, 105);
                platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(210, 105)});
            }),
         6, 100},
        {"btn0down: held over a button", [] { ButtonList().defs.buttonDownMode = kButtonDownOverNothing; },
         [] {
             // The press over button 6 at 100 does not end the wait; it ends at 300, when the
             // pointer leaves for empty ground with the mouse button still held.
             After(100, [] {
                 Move(210, 105);
                 platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(210, 105)});
             });
             After(300, [] { Move(10, 10); });
         },
         kNothing, 300},
        {"btndown past the cut line",
         [] {
             // Button 6 at x 210 is short of the cut at 250, so the press there gives nothing.
             // Dragging on to x 310 passes the cut and gives 15.
             ButtonList().defs.buttonDownMode = 1;
             ButtonList().defs.cutX = 250;
         },
         [] {
             After(100, [] {
                 Move(210, 105);
                 platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(210, 105)});
             });
             After(300, [] { Move(310, 105); });
         },
         15, 300},
        {"getcursor: up", [] { ButtonList().defs.cursorKeys = true; }, at(100, [] { Press(vk::Up, 30); }), kUp, 130},
        {"getfunction: F3", [] { Input().functionKeysReported = true; }, at(100, [] { Press(vk::F1 + 2, 30); }),
         kF1 - 2, 130},
        {"getinsert", [] { ButtonList().defs.insertKey = true; }, at(100, [] { Press(vk::Insert, 30); }), kInsert, 130},
        {"gettab", [] { ButtonList().defs.tabKey = true; }, at(100, [] { Press(vk::Tab, 30); }), kTab, 130},
        {"getmclick", [] { ButtonList().defs.middleClick = true; },
         at(100,
            [] {
                platform::InjectInput({platform::msg::MButtonUp, 0, 0});
            }),
         kMiddleClick, 100},
        {"getenter: pressed during the wait", [] { Input().enterReported = true; },
         at(100, [] { Press(vk::Return, 30); }), kReturn, 130},
        {"getenter: held from before until released and pressed again",
         [] {
             Input().enterReported = true;
             Key(vk::Return, true);
             // Lets the key go down before the wait begins. Its release at 200 must then not
             // count, and the code comes from the new press at 300, let go at 330.
             while (platform::ProcessOneMessage()) {
             }
         },
         [] {
             After(200, [] { Key(vk::Return, false); });
             After(300, [] { Press(vk::Return, 30); });
         },
         kReturn, 330},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for what a case leaves behind: the X case ends at 226 with its release still due
        // at 500, so Reset drops that action and lets the key up itself.
        Reset();
        PlaceButtons();
        c.switches();
        int32_t result = 1;
        const uint32_t elapsed = Timed([&] {
            // Scheduled inside the timed part, so that the offsets of the actions and the measured
            // time count from the same moment.
            c.input();
            result = ButtonWait();
        });
        EXPECT_EQ(result, c.result);
        EXPECT_GE(elapsed, c.endsAt);
        EXPECT_LE(elapsed, c.endsAt + 6);
    }
}

struct TakenCase {
    const char* name;
    std::function<void()> input;
    int32_t result;
    int32_t taken;
};

TEST_F(ButtonWaitTest, TheTimeTakenIsKeptForClicksAndTimeOuts) {
    const TakenCase cases[] = {
        {"time-out", [] {}, kTimeout, 3000},
        {"click", [] { After(700, [] { Click(110, 105); }); }, 3, 700},
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        PlaceButtons();
        Defs().timeoutMs = 3000;
        c.input();
        EXPECT_EQ(ButtonWait(), c.result);
        EXPECT_GE(ButtonList().lastWaitMs, c.taken);
        EXPECT_LE(ButtonList().lastWaitMs, c.taken + 2);
    }
}

TEST_F(ButtonWaitTest, HoverShowsTheSecondCellAndLeavingTheFirst) {
    Defs().timeoutMs = 500;
    After(100, [] { Move(110, 105); });
    After(200, [] { Move(210, 105); });
    EXPECT_EQ(ButtonWait(), kTimeout);
    // Leaving button 3 at 200 ms puts its sprite back to cell 0, while button 6 is still hovered
    // when the time runs out and keeps cell 1.
    EXPECT_EQ(Sprites().surfaces[3].cell, 0);
    EXPECT_EQ(Sprites().surfaces[6].cell, 1);
    // The next wait starts from the normal look.
    Defs().timeoutMs = 10;
    // Off the buttons, or the wait would find button 6 hovered and show its second cell again.
    Move(10, 10);
    EXPECT_EQ(ButtonWait(), kTimeout);
    EXPECT_EQ(Sprites().surfaces[6].cell, 0);
}

TEST_F(ButtonWaitTest, ExtendedButtonsRunTheDefaultTextThenTheirOwn) {
    Reset();
    MakeSprite(3, 100, 100, 40, 20, 2);
    MakeSprite(50, 0, 0, 10, 10);
    MakeSprite(51, 20, 0, 10, 10);
    ListButton button = ButtonOverSprite(3, 7, ExtendedButtonSource(3));
    button.spec = "C50";
    AppendListButton(button);
    // The order can be seen on sprite 50: P50 from the default text shows it and the button's own
    // C50 then hides it, so the other way round it would stay visible. Sprite 51, hidden by the
    // default text alone, shows that this text ran.
    Defs().defaultExtendedSpec = "P50C51";
    Defs().timeoutMs = 300;
    After(100, [] { Move(110, 105); });
    EXPECT_EQ(ButtonWait(), kTimeout);
    EXPECT_EQ(Sprites().surfaces[3].cell, 1);
    EXPECT_FALSE(Sprites().visible[50]);
    EXPECT_FALSE(Sprites().visible[51]);
    // The time-out and both texts still stand from the first wait. With the pointer off the button
    // its own C50 no longer applies, and P50 from the default text leaves sprite 50 showing.
    After(100, [] { Move(10, 10); });
    EXPECT_EQ(ButtonWait(), kTimeout);
    EXPECT_EQ(Sprites().surfaces[3].cell, 0);
    EXPECT_TRUE(Sprites().visible[50]);
}

// Button 6 lies over button 3; the left half of its sprite is transparent.
TEST_F(ButtonWaitTest, TransparentPixelsFallThroughWithTransbtn) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        Reset();
        MakeSprite(3, 100, 100, 40, 20);
        MakeSprite(6, 100, 100, 40, 20, 1, true);
        for (int n : {3, 6}) AppendListButton(ButtonOverSprite(n, n, SpriteButtonSource(n)));
        ButtonList().switches.transparentButtons = transparent;
        // x 105 is in the transparent half, which covers 100 to 119. With the switch the click
        // passes through to button 3; without it button 6, appended later, takes it.
        After(100, [] { Click(105, 105); });
        EXPECT_EQ(ButtonWait(), transparent ? 3 : 6);
    }
}

struct ArrowCase {
    const char* name;
    bool nearest;
    std::function<void()> input;
    int32_t result;
};

// An arrow key gives no code here but moves the pointer, so a mouse release at 450 ms reads out
// which button it reached. The held key is down from 100 to 300: it moves to button 3 at 100 and
// to button 6 at 225, and the next move, due at 350, comes too late.
TEST_F(ButtonWaitTest, ArrowKeysMoveThePointerOntoButtons) {
    const ArrowCase cases[] = {
        {"down from none takes the first", false, [] { After(100, [] { Press(vk::Down, 30); }); }, 3},
        {"up from none takes the last", false, [] { After(100, [] { Press(vk::Up, 30); }); }, 15},
        {"held down moves once per 125 ms", false, [] { After(100, [] { Press(vk::Down, 200); }); }, 6},
        {"right after the last wraps to the first", false,
         [] {
             After(50, [] { Move(310, 105); });
             After(100, [] { Press(vk::Right, 30); });
         },
         3},
        {"nearest to the right", true,
         [] {
             After(50, [] { Move(110, 105); });
             After(100, [] { Press(vk::Right, 30); });
         },
         6},
        {"nearest to the left of the first: none", true,
         [] {
             // Nothing lies to the left, so the pointer stays and the release clicks button 3.
             After(50, [] { Move(110, 105); });
             After(100, [] { Press(vk::Left, 30); });
         },
         3},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        PlaceButtons();
        Defs().cursorToSelect = c.nearest;
        c.input();
        After(450, ReleaseHere);
        EXPECT_EQ(ButtonWait(), c.result);
    }
}

TEST_F(ButtonWaitTest, TextWaitsEndAtSkipModeButSelectionWaitsSwitchItOff) {
    for (bool select : {false, true}) {
        SCOPED_TRACE(select);
        Reset();
        PlaceButtons();
        Interpreter().skipMode = true;
        // With both flags set the selection wait decides: skip mode goes off and the wait runs to
        // its 200 ms time-out. A plain text wait ends at once with kNothing and leaves skip mode
        // on.
        ButtonList().textWait = true;
        ButtonList().selectWait = select;
        Defs().timeoutMs = 200;
        const uint32_t elapsed = Timed([&] { EXPECT_EQ(ButtonWait(), select ? kTimeout : kNothing); });
        EXPECT_LE(elapsed, select ? 206u : 2u);
        EXPECT_EQ(Interpreter().skipMode, !select);
    }
}

struct SaveCase {
    const char* name;
    std::function<void()> wait;
    uint32_t sinceLastWriteMs;
    bool saved;
};

// However short, a wait writes what changed once its minute is due, and only then: the minute
// counts on the engine's clock across the waits.
TEST_F(ButtonWaitTest, BothWaitsWriteThePersistentFilesWhenTheirMinuteIsDue) {
    // The order matters: a case within the minute comes right after one that has just written and
    // so restarted the minute.
    const SaveCase cases[] = {
        {"btnwait, a minute after the last write", [] { ButtonWait(); }, 60000, true},
        {"btnwait, within the minute", [] { ButtonWait(); }, 0, false},
        {"bexec, a minute after the last write", [] { ButtonExec(); }, 60000, true},
        {"bexec, within the minute", [] { ButtonExec(); }, 0, false},
    };
    PersistentFiles().loaded = true;  // start-up has read them: the game may write them
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous case's file, so that finding one afterwards proves this wait
        // wrote it.
        std::filesystem::remove("envdata");
        platform::AdvanceVirtualClock(c.sinceLastWriteMs);
        After(20, [] { Click(10, 10); });
        c.wait();
        platform::WaitForFileWrites();  // play writes them off the waiting thread
        EXPECT_EQ(std::filesystem::exists("envdata"), c.saved);
    }
    // Reset does not touch this flag; left on, later waits in the same program could write files
    // once their minute was due.
    PersistentFiles().loaded = false;
}

TEST_F(ButtonWaitTest, AResetEndsTheWaitWithNothing) {
    // No time-out is set and no input follows, so it is the reset command that has to end this
    // wait.
    After(100, [] { platform::PostMessage(platform::msg::Command, menu_command::Reset); });
    const uint32_t elapsed = Timed([] { EXPECT_EQ(ButtonWait(), kNothing); });
    EXPECT_LE(elapsed, 104u);
}

}  // namespace
}  // namespace zent::test
