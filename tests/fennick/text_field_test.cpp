/*
 * Runs the text field's input loop to its end and checks the text and end code it returns.
 * RunTextField keeps calling zentDoEvents, which the fixture replaces with a pump that carries out
 * the player's action on a set turn and then delivers the waiting messages. The last test uses no
 * field: it plays both the running copy and the second copy in one process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "fennick/copy_watcher.h"
#include "fennick/text_field_input.h"
#include "platform/system/instance_lock.h"
#include "platform/window/messages.h"
#include "tests/fennick/fennick_fixture.h"

namespace fennick_test {
namespace {

using fennick::TextFieldRequest;

// What the host's pump does on each turn of the field's loop: the player's action comes on
// a later turn, once the field has the keyboard.
struct Pump {
    // Counts the pump calls; the action runs when the count equals actOnTurn, so it runs once for
    // each fresh Pump.
    int turns = 0;
    int actOnTurn = 5;
    std::function<void()> action;
};
Pump& CurrentPump() {
    static Pump pump;
    return pump;
}

class TextFieldTest : public FennickTest {
protected:
    void SetUp() override {
        FennickTest::SetUp();
        CurrentPump() = Pump{};
        fennick::State().zentDoEvents = [] {
            Pump& pump = CurrentPump();
            if (++pump.turns == pump.actOnTurn && pump.action) pump.action();
            // Input injected by the action is delivered within the same turn, before the field's
            // loop looks again.
            while (platform::ProcessOneMessage()) {
            }
            return GameWindowClosed() ? 1 : 0;  // as the host's pump reports the end
        };
    }
    // Sets only the action and leaves the turn count alone. A second run in one test therefore
    // needs a fresh Pump first; otherwise the count is already past turn 5 and the action does not
    // come.
    static fennick::TextFieldResult RunWith(std::function<void()> action, const std::string& text = "start") {
        CurrentPump().action = std::move(action);
        TextFieldRequest request;
        request.text = text;
        return fennick::RunTextField(request);
    }
};

TEST(TextFieldRequest, ZeroFontSizesAndLowFieldsAreRaised) {
    struct Case {
        int height, fontWidth, fontHeight;
        int wantHeight, wantFontWidth, wantFontHeight;
    };
    // A field lower than its font is raised to the font height, as 10 becomes 26. A missing font
    // width takes the height, 30 by 30; a missing font height is twice the width, 8 by 16; with
    // neither the font is 13 by 26.
    const Case cases[] = {
        {200, 13, 26, 200, 13, 26}, {10, 13, 26, 26, 13, 26}, {200, 0, 30, 200, 30, 30},
        {200, 0, 0, 200, 13, 26},   {200, 8, 0, 200, 8, 16},
    };
    for (const Case& c : cases) {
        TextFieldRequest r;
        r.height = c.height;
        r.fontWidth = c.fontWidth;
        r.fontHeight = c.fontHeight;
        const TextFieldRequest sane = fennick::SaneTextFieldRequest(r);
        EXPECT_EQ(sane.height, c.wantHeight);
        EXPECT_EQ(sane.fontWidth, c.wantFontWidth);
        EXPECT_EQ(sane.fontHeight, c.wantFontHeight);
    }
}

TEST_F(TextFieldTest, EndKeysGiveTheirCodesAndTheText) {
    struct Case {
        int key;
        int code;
    };
    // Escape differs from Return and Tab only in its code: the text comes back in all three cases.
    for (const Case& c : {Case{platform::vk::Return, 0}, Case{platform::vk::Tab, 1}, Case{platform::vk::Escape, -1}}) {
        CurrentPump() = Pump{};
        const fennick::TextFieldResult result = RunWith([key = c.key] { platform::InjectKey(key, true); });
        EXPECT_EQ(result.text, "start");
        EXPECT_EQ(result.endCode, c.code) << c.key;
        EXPECT_LE(fennick::State().textFieldState, 0) << "the field is closed";
    }
}

TEST_F(TextFieldTest, EndWindowAndQuittingEndTheInputWithCodeZero) {
    const fennick::TextFieldResult ended = RunWith([] { Run("endwindow"); });
    EXPECT_EQ(ended.endCode, 0);
    EXPECT_EQ(HostWords(), std::vector<std::string>{"_end"});

    CurrentPump() = Pump{};
    const fennick::TextFieldResult quit =
        RunWith([] { platform::InjectInput({platform::msg::Close, 0, 0}); }, "typed");
    EXPECT_EQ(quit.text, "typed");
    EXPECT_EQ(quit.endCode, 0);
    EXPECT_EQ(fennick::State().textFieldState, 0);
}

TEST_F(TextFieldTest, AClickOnTheSecondWindowOffTheFieldEndsItWithCodeZero) {
    Run("makewindow");
    const uint32_t window = fennick::State().pluginWindow;
    const fennick::TextFieldResult onField = RunWith([window] {
        // The click comes before the Tab, so the code tells which of them ended the field: 0 would
        // mean the click, 1 means the Tab.
        platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(150, 150), window});
        platform::InjectKey(platform::vk::Tab, true, window);
    });
    EXPECT_EQ(onField.endCode, 1) << "a click on the field leaves it open for the Tab";
    CurrentPump() = Pump{};
    const fennick::TextFieldResult offField = RunWith([window] {
        platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(20, 20), window});
    });
    EXPECT_EQ(offField.endCode, 0);
    EXPECT_EQ(offField.text, "start");
}

using SecondCopyWatcher = FennickTest;

// The second copy's call goes through the socket beside the lock; the running copy looks at
// each tick of its watcher and brings the second window to the front.
TEST_F(SecondCopyWatcher, ACallFromASecondCopyBringsTheGameToTheFrontAndTheWatcherStartsOnce) {
    // The process number keeps test runs going on at the same time from sharing a lock.
    const std::string lockName = "zent-fennick-test-" + std::to_string(::getpid());
    ASSERT_EQ(platform::AcquireInstanceLock(lockName.c_str()), platform::InstanceLockResult::Held);
    EXPECT_FALSE(platform::CallRunningCopy()) << "nobody listens yet";
    Run("makewindow");
    // A new top window takes the front, which the next check confirms; without it the last check
    // could pass with no call at all.
    const platform::TopWindowId other = platform::CreateTopWindow(100, 100, false, [](platform::TopWindowId, const platform::Message&) -> intptr_t { return 0; });
    EXPECT_FALSE(platform::IsTopWindowActive(fennick::State().pluginWindow));
    EXPECT_TRUE(fennick::StartSecondCopyWatcher());
    EXPECT_FALSE(fennick::StartSecondCopyWatcher());
    EXPECT_TRUE(platform::CallRunningCopy());
    // The watcher looks on a timer, so the virtual clock is moved on far enough for a tick and
    // PumpAll then delivers it.
    platform::AdvanceVirtualClock(150);
    PumpAll();
    EXPECT_TRUE(platform::IsTopWindowActive(fennick::State().pluginWindow));
    platform::DestroyTopWindow(other);
    platform::ReleaseInstanceLock();
}

}  // namespace
}  // namespace fennick_test
