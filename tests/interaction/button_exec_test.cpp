/*
 * Checks which word ButtonExec returns for each kind of input, when it returns, and what the
 * button sprites look like meanwhile. ButtonExec blocks until something ends the wait, so input is
 * scheduled with After before the call and arrives while it waits. Sprites, buttons and the
 * time-out are shared state: the table-driven test resets them between cases, while others carry
 * them over on purpose from one wait to the next.
 */
#include <functional>
#include <string>

#include "host/core/state/menu_commands.h"
#include "host/interaction/button_waits.h"
#include "tests/interaction/button_fixture.h"

namespace zent::test {
namespace {

namespace vk = platform::vk;

// Table buttons over sprites 12, 20 and 30 (three cells, 40 x 20) at x 100, 200, 300.
class ButtonExecTest : public ButtonFixture {
protected:
    void SetUp() override {
        ButtonFixture::SetUp();
        PlaceButtons();
    }

    // Each button uses the number of its sprite, and its three specs show cell 0 normally, cell 1
    // under the pointer and cell 2 once chosen. A sprite is 40 wide, so a point such as (210, 105)
    // lies on button 20.
    static void PlaceButtons() {
        int x = 100;
        for (int n : {12, 20, 30}) {
            MakeSprite(n, x, 100, 40, 20, 3);
            AddButton(n, "P" + std::to_string(n) + ",0", "P" + std::to_string(n) + ",1",
                      "P" + std::to_string(n) + ",2");
            x += 100;
        }
    }

    // The position is read when this runs, not when it is scheduled, so the release lands wherever
    // the arrow keys have moved the pointer by then.
    static void ReleaseHere() {
        int x, y;
        platform::PointerPosition(x, y);
        platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(x, y)});
    }
};

// One wait: `setup` runs before the clock starts, `input` schedules the events, and `endsAt` is
// the earliest time in milliseconds at which the wait may end.
struct ExecCase {
    const char* name;
    std::function<void()> setup;
    std::function<void()> input;
    const char* result;
    uint32_t endsAt;
};

TEST_F(ButtonExecTest, InputsGiveTheirWords) {
    auto at = [](uint32_t ms, std::function<void()> action) { return [ms, action] { After(ms, action); }; };
    const auto none = [] {};
    // The key cases hold their key for 400 ms but must end at 100, so the press ends the wait, not
    // the release.
    const ExecCase cases[] = {
        {"click on an empty table", [] { ClearButtons(); }, at(100, [] { Click(110, 105); }), "LCLICK", 100},
        {"click on a button", none, at(100, [] { Click(210, 105); }), "S20", 100},
        {"right click", none,
         at(100,
            [] {
                platform::InjectInput({platform::msg::RButtonUp, 0, 0});
            }),
         "RCLICK", 100},
        {"middle click", none,
         at(100,
            [] {
                platform::InjectInput({platform::msg::MButtonUp, 0, 0});
            }),
         "MCLICK", 100},
        {"wheel up", none, at(100, [] { Wheel(true); }), "WHEELUP", 100},
        {"wheel down", none, at(100, [] { Wheel(false); }), "WHEELDOWN", 100},
        {"time-out", [] { SetButtonTimeout(300); }, none, "TIMEOUT", 301},
        {"skip mode", none, at(100, [] { platform::InjectInput({platform::msg::Char, 'n', 0}); }), "SKIP", 100},
        {"auto mode", none, at(100, [] { platform::PostMessage(platform::msg::Command, menu_command::Auto); }), "AUTO",
         100},
        {"a held letter, at once", none, at(100, [] { Press('Q', 400); }), "Q", 100},
        {"a held digit", none, at(100, [] { Press('7', 400); }), "7", 100},
        {"CTRL", none, at(100, [] { Press(vk::Control, 400); }), "CTRL", 100},
        {"F5", none, at(100, [] { Press(vk::F1 + 4, 400); }), "F5", 100},
        {"ESC", none, at(100, [] { Press(vk::Escape, 400); }), "ESC", 100},
        {"SPACE over a button chooses it", none,
         [] {
             After(50, [] { Move(310, 105); });
             After(100, [] { Press(vk::Space, 400); });
         },
         "S30", 100},
        {"RETURN over nothing", none, at(100, [] { Press(vk::Return, 400); }), "LCLICK", 100},
        {"bcursor: the arrows by name", [] { SetButtonCursorKeys(); }, at(100, [] { Press(vk::Up, 400); }), "UP", 100},
        {"bdown: a held button clicks", [] { SetButtonLeftHeld(); },
         at(100,
            [] {
                Move(110, 105);
                platform::InjectInput({platform::msg::LButtonDown, 0, platform::MakePointParam(110, 105)});
            }),
         "S12", 100},
        {"held DOWN moves once per 125 ms", none,
         [] {
             // Held from 100 to 300 ms, the key moves at 100 to button 12 and at 225 to button 20;
             // the next move would fall at 350, after the release.
             After(100, [] { Press(vk::Down, 200); });
             After(450, ReleaseHere);
         },
         "S20", 450},
        {"UP from none goes to the last", none,
         [] {
             // Thirty milliseconds are too short for a repeat, so this is a single move.
             After(100, [] { Press(vk::Up, 30); });
             After(450, ReleaseHere);
         },
         "S30", 450},
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the case before set up, such as a time-out or cursor keys; the buttons have
        // to be placed again afterwards.
        Reset();
        PlaceButtons();
        c.setup();
        std::string result;
        const uint32_t elapsed = Timed([&] {
            // Scheduling inside the timed call makes the delays and the measured time start
            // together.
            c.input();
            result = ButtonExec();
        });
        EXPECT_EQ(result, c.result);
        EXPECT_GE(elapsed, c.endsAt);
        EXPECT_LE(elapsed, c.endsAt + 6);
    }
}

TEST_F(ButtonExecTest, AChosenButtonShowsItsClickLook) {
    After(100, [] { Click(110, 105); });
    EXPECT_EQ(ButtonExec(), "S12");
    EXPECT_EQ(Sprites().surfaces[12].cell, 2);
}

// The normal specs of every button run, then the default spec.
TEST_F(ButtonExecTest, LeavingAButtonRunsTheNormalSpecsThenTheDefault) {
    MakeSprite(40, 0, 0, 10, 10);
    // Specs run from left to right, so the last part decides: this order leaves sprite 40 visible,
    // and P40C40 further down leaves it hidden.
    SetButtonDefImage("C40P40");
    After(50, [] { Move(210, 105); });
    After(100, [] {
        // Checked during the wait, while the pointer still rests on button 20; the move after it
        // leaves all buttons.
        EXPECT_EQ(Sprites().surfaces[20].cell, 1);
        Move(10, 300);
    });
    After(200, ReleaseHere);
    EXPECT_EQ(ButtonExec(), "LCLICK");
    EXPECT_EQ(Sprites().surfaces[20].cell, 0);
    EXPECT_TRUE(Sprites().visible[40]);
    SetButtonDefImage("P40C40");
    After(100, ReleaseHere);
    EXPECT_EQ(ButtonExec(), "LCLICK");
    EXPECT_FALSE(Sprites().visible[40]);
}

// The period of a time-out runs from the first wait after `btime` until `btime` or `bclear`.
TEST_F(ButtonExecTest, TheTimeOutPeriodSpansWaits) {
    SetButtonTimeout(300);
    After(100, [] { Click(10, 10); });
    EXPECT_EQ(ButtonExec(), "LCLICK");
    // The first wait used about 100 of the 300 ms, so some 200 remain; the next wait finds the
    // period spent and ends at once.
    EXPECT_LE(Timed([] { EXPECT_EQ(ButtonExec(), "TIMEOUT"); }), 206u);
    EXPECT_LE(Timed([] { EXPECT_EQ(ButtonExec(), "TIMEOUT"); }), 3u);
    // Setting the time-out again starts a new period, so the full 300 ms pass.
    SetButtonTimeout(300);
    EXPECT_GE(Timed([] { EXPECT_EQ(ButtonExec(), "TIMEOUT"); }), 300u);
}

TEST_F(ButtonExecTest, AResetEndsTheWaitWithAnEmptyWord) {
    After(100, [] { platform::PostMessage(platform::msg::Command, menu_command::Reset); });
    EXPECT_EQ(ButtonExec(), "");
}

}  // namespace
}  // namespace zent::test
