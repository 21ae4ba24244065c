/*
 * Checks how makewindow, changefull and their relatives set the scale, opacity, mode letters and
 * full screen state of the second window. The commands go through Run, and the results are read
 * from State(), from the real window size and from the words sent to the host. NextScale and
 * NextOpacity are also called directly for single values. Many tests depend on the order of their
 * commands, because a call builds on what the one before left in State().
 */
#include "fennick/window_modes.h"

#include <gtest/gtest.h>

#include "tests/fennick/fennick_fixture.h"

// Headless the desktop is 1920 x 1080 with a work area of 1920 x 1040; the game is 800 x 600.
namespace fennick_test {
namespace {

using fennick::State;
using WindowModes = FennickTest;

TEST_F(WindowModes, AFirstMakewindowWithoutFieldsKeepsScaleOneAndFullOpacityAndTellsLua) {
    EXPECT_EQ(Run("makewindow").result, 0);
    EXPECT_DOUBLE_EQ(State().scale, 1.0);
    EXPECT_FLOAT_EQ(State().opacity, 255.0f);
    EXPECT_TRUE(State().windowSetUp);
    EXPECT_EQ(LuaChunks(), std::vector<std::string>{"ZTZTdummywindow=true"});
    Run("makewindow");
    EXPECT_EQ(LuaChunks().size(), 1u) << "only the first set-up announces the window";
}

TEST_F(WindowModes, TheShrinkLetterOfACallCountsFromTheNextCallOn) {
    Run("makewindow,50,,,m");
    // The scale is worked out with the allowShrink of the previous call, which was still false, so
    // 50 percent is refused here and accepted when the same command is repeated.
    EXPECT_DOUBLE_EQ(State().scale, 1.0);
    EXPECT_TRUE(State().allowShrink);
    Run("makewindow,50,,,m");
    EXPECT_DOUBLE_EQ(State().scale, 0.5);
    Run("makewindow,,,,");
    EXPECT_DOUBLE_EQ(State().scale, 0.5) << "no number keeps the scale";
    EXPECT_FALSE(State().allowShrink) << "letters are read afresh on every call";
}

TEST_F(WindowModes, AScaleTooLargeForTheAreaIsCutToTheLargestThatFitsBothWays) {
    // Three times 800 x 600 is 2400 x 1800. The height allows 1040 / 600, about 1.73, and the
    // width 1920 / 800 = 2.4, so the height decides.
    Run("makewindow,300");
    // 1040 / 600 makes a window of 1386 x 1040, and the scale is what the window shows.
    EXPECT_DOUBLE_EQ(State().scale, static_cast<double>(1386.0f / 800.0f));
    EXPECT_EQ(platform::TopWindowClient(State().pluginWindow).height, 1040);
    // Full screen with the taskbar hidden measures against the whole desktop.
    State().hideTaskbar = true;
    // NextScale works on a copy, which leaves the shared state as the command set it.
    fennick::UtilityPluginState s = State();
    EXPECT_DOUBLE_EQ(fennick::NextScale(s, {"300", "1"}, 1920, 1080), 1080.0 / 600.0);
}

TEST_F(WindowModes, OpacityIsClampedOrKept) {
    struct Case {
        const char* field;
        float previous;
        float expected;
    };
    // The range is 10 to 255. An unreadable or empty field keeps the previous value, but that
    // value is clamped too, so an empty field after 3 gives 10.
    const Case cases[] = {{"5", 255.0f, 10.0f}, {"300", 100.0f, 255.0f}, {"x", 100.0f, 100.0f},
                          {"", 3.0f, 10.0f},    {"128", 255.0f, 128.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_FLOAT_EQ(fennick::NextOpacity(c.previous, c.field), c.expected);
    }
}

TEST_F(WindowModes, ModeLettersAreCaseSensitiveAndSetOnEveryCall) {
    Run("makewindow,,,,hfcdmb");
    // A reference, so the checks after the second command see the new state.
    const fennick::UtilityPluginState& s = State();
    EXPECT_TRUE(s.hideTaskbar && s.noAltEnter && s.clipCursor && s.noCaptionDoubleClick && s.allowShrink);
    EXPECT_TRUE(s.fixedFrame);
    Run("makewindow,,,,HFCDM");
    EXPECT_FALSE(s.hideTaskbar || s.noAltEnter || s.clipCursor || s.noCaptionDoubleClick || s.allowShrink);
    EXPECT_TRUE(s.fixedFrame) << "only the first set-up reads the frame letter";
}

TEST_F(WindowModes, ChangefullSwitchesOnlyWhenTheModeDiffersAndTwoSwitchesEveryTime) {
    struct Step {
        const char* command;
        int borderless;
    };
    // The steps run in this order on one state. A 2 flips the mode, from 0 to 1 and back again,
    // while x leaves it alone; the third field of makewindow sets the mode like changefull does.
    const Step steps[] = {{"changefull,1", 1}, {"changefull,1", 1}, {"changefull,0", 0}, {"changefull,0", 0},
                          {"changefull,2", 1}, {"changefull,2", 0}, {"changefull,x", 0}, {"makewindow,,,1", 1},
                          {"makewindow,,,1", 1}, {"makewindow,,,0", 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        Run(step.command);
        EXPECT_EQ(Run("isborderless").value, step.borderless);
    }
    EXPECT_TRUE(HostWords().empty()) << "the second window switches, not the game window";
}

TEST_F(WindowModes, FullScreenLetterboxesThePictureInTheSecondWindow) {
    Run("makewindow,,,1");  // the usable area, 1920 x 1040: a picture of 1386 x 1040 in it
    const platform::ClientRect client = platform::TopWindowClient(State().pluginWindow);
    EXPECT_EQ(client.width, 1920);
    EXPECT_EQ(client.height, 1040);
    // The picture is 1386 wide in a window of 1920, leaving 267 on either side; it fills the
    // height, so there is no offset from the top.
    EXPECT_EQ(State().contentOffsetX, (1920 - 1386) / 2);
    EXPECT_EQ(State().contentOffsetY, 0);
    Run("changefull,0");
    EXPECT_EQ(platform::TopWindowClient(State().pluginWindow).width, 800) << "back to the saved size";
    EXPECT_EQ(State().contentOffsetX, 0);
}

TEST_F(WindowModes, WithTheDoubleClickLetterTheSwitchChangesOnlyTheFlag) {
    Run("makewindow,,,,d");
    Run("changefull,2");
    // The mode reads 1 although no word was sent to the host.
    EXPECT_EQ(Run("isborderless").value, 1);
    EXPECT_TRUE(HostWords().empty());
}

TEST_F(WindowModes, FullHidetaskbarCountsOnlyExactlyOne) {
    Run("full_hidetaskbar,1");
    EXPECT_TRUE(State().hideTaskbar);
    Run("full_hidetaskbar,0");
    EXPECT_FALSE(State().hideTaskbar);
    // Sets the flag again, so that the false below can only come from the field with the blank in
    // front of its 1.
    Run("full_hidetaskbar,1");
    Run("full_hidetaskbar, 1");
    EXPECT_FALSE(State().hideTaskbar);
}

TEST_F(WindowModes, EndwindowEndsTheTextFieldAndTheGame) {
    // Marks a field as open by hand, with no input loop running, to show that endwindow resets the
    // state itself.
    State().textFieldState = 1;
    Run("endwindow");
    EXPECT_EQ(State().textFieldState, 0);
    EXPECT_EQ(HostWords(), std::vector<std::string>{"_end"});
}

}  // namespace
}  // namespace fennick_test
