/*
 * Runs the dialogs for text speed, automatic mode time, volume and CD drive, and the step
 * execution window, with scripted answers in place of a player. A test sets the global settings,
 * queues timed lines that move a control or answer the dialog, and then calls the dialog, which
 * returns once it is closed. Queuing has to come first, because the call does not come back before
 * an answer arrives. Callbacks queued with After read the settings while the dialog is open, which
 * tells a change made at once from one made on closing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/graphics/text/display_settings.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/waits.h"
#include "host/menus/program_dialogs.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "platform/system/codepage.h"
#include "platform/window/window.h"
#include "tests/support/scripted_lines.h"
#include "tests/support/timed_actions.h"
#include "tests/support/virtual_clock.h"

namespace zent {
namespace {

using zent_test::After;
using zent_test::ScheduleLines;
using zent_test::TimedLine;

// The dialogs need a window but not the engine's procedure, so messages serve just to fire the
// timed actions.
intptr_t TestProcedure(const platform::Message& message) {
    zent_test::RunTimedAction(message);
    return 0;
}

class ProgramDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        zent_test::UseVirtualClock();
        platform::CreateMainWindow(640, 480, TestProcedure);
    }

    void SetUp() override {
        zent_test::LimitRunTime(60000);
        // Whole structures are assigned here and below, so a flag set by one test, such as
        // musicVolumeRemoved or mp3VoicePlaying, does not reach the next.
        ProgramDialogs() = ProgramDialogSettings{};
        DisplayPrefs() = DisplaySettings{};
        ResetTextWindow();
        SoundPrefs() = SoundSettings{};
        Voices() = VoiceState{};
        Playback() = PlaybackState{};
    }

    void TearDown() override {
        // An action still queued would otherwise fire into the next test's dialog.
        zent_test::ForgetTimedActions();
        zent_test::EndRunTimeLimit();
    }
};

struct SpeedCase {
    const char* name;
    int32_t speed;
    std::vector<TimedLine> lines;
    int32_t whileOpen;  // the speed once the dialog has opened
    int32_t chosen;
};

TEST_F(ProgramDialogsTest, TextSpeedDialogSetsTheSpeedAndTheSlowDefault) {
    // Control 1006 is the slider. A speed outside the range is corrected as the dialog opens: 250
    // becomes 100 and -1 becomes 0. Cancel is the ordinary way out and keeps the slider's value.
    // In the last case the dialog outlives the OK at 10, since the move to 5 at 15 still counts.
    const SpeedCase cases[] = {
        {"slider moved", 40, {{10, "set 1006 70"}, {20, "answer cancel"}}, 40, 70},
        {"too slow a speed is held to the range at once", 250, {{20, "answer cancel"}}, 100, 100},
        {"the player's speed becomes the fastest", -1, {{20, "answer cancel"}}, 0, 0},
        {"RETURN does not close it", 40, {{10, "answer ok"}, {15, "set 1006 5"}, {20, "answer cancel"}}, 40, 5},
    };
    for (const SpeedCase& c : cases) {
        TextWindow& w = TextWin();
        w.speed = c.speed;
        // No case expects -2, so a callback that did not run shows up as a failure.
        int32_t seenWhileOpen = -2;
        After(5, [&] { seenWhileOpen = w.speed; });
        ScheduleLines(c.lines);
        RunTextSpeedDialog();
        EXPECT_EQ(seenWhileOpen, c.whileOpen) << c.name;
        EXPECT_EQ(w.speed, c.chosen) << c.name;
        // The chosen speed is also stored as the first menu speed, while the second keeps its 40.
        EXPECT_EQ(w.menuSpeeds[0], c.chosen) << c.name;
        EXPECT_EQ(w.menuSpeeds[1], 40) << c.name;
    }
}

struct AutoSpeedCase {
    const char* name;
    int32_t minimum, maximum, time;
    std::vector<TimedLine> lines;
    int32_t chosen;
};

TEST_F(ProgramDialogsTest, AutoSpeedDialogKeepsToItsRange) {
    // The time is held to the range even if the slider is not touched: with 100 to 5000, 20
    // becomes 100, and with 0 to 0, 3000 becomes 0. A move to 9000 stops at 5000.
    const AutoSpeedCase cases[] = {
        {"no range given: the time becomes 0", 0, 0, 3000, {{20, "answer cancel"}}, 0},
        {"slider moved", 100, 5000, 3000, {{10, "set 1006 1200"}, {20, "answer cancel"}}, 1200},
        {"slider held to its maximum", 100, 5000, 3000, {{10, "set 1006 9000"}, {20, "answer cancel"}}, 5000},
        {"time below the minimum", 100, 5000, 20, {{20, "answer cancel"}}, 100},
    };
    for (const AutoSpeedCase& c : cases) {
        DisplayPrefs().autoModeMin = c.minimum;
        DisplayPrefs().autoModeMax = c.maximum;
        ClickWait().autoTimeMs = c.time;
        ScheduleLines(c.lines);
        RunAutoSpeedDialog();
        EXPECT_EQ(ClickWait().autoTimeMs, c.chosen) << c.name;
    }
}

struct ChannelLevels {
    int32_t voice, firstEffect, lastEffect, music, currentMusic;
    bool operator==(const ChannelLevels&) const = default;
};

// Channel 0 is the voice, 1 and 197 stand for the two ends of the effect channels, and 198 is the
// music. currentMusic is read separately because it can lag behind the chosen music volume.
ChannelLevels Levels() {
    return {ChannelAttenuation(0), ChannelAttenuation(1), ChannelAttenuation(197), ChannelAttenuation(198),
            SoundPrefs().volumes.currentMusic};
}

void PrintTo(const ChannelLevels& l, std::ostream* os) {
    *os << "{" << l.voice << ", " << l.firstEffect << ", " << l.lastEffect << ", " << l.music << ", "
        << l.currentMusic << "}";
}

TEST_F(ProgramDialogsTest, VolumeSlidersApplyAsTheyMove) {
    VolumeSettings& volumes = SoundPrefs().volumes;
    // The order is voice, effects, music, current music.
    volumes = {10, 20, 30, 30};
    std::vector<ChannelLevels> seen;
    // Each sample falls 5 ms after one slider move, so it shows that move applied and the later
    // ones still pending.
    for (uint32_t ms : {15, 25, 35}) After(ms, [&] { seen.push_back(Levels()); });
    ScheduleLines({{10, "set 1006 35"}, {20, "set 1007 45"}, {30, "set 1008 55"}, {40, "answer cancel"}});
    RunVolumeDialog();
    EXPECT_EQ(seen, (std::vector<ChannelLevels>{{35, 20, 20, 30, 30}, {35, 45, 45, 30, 30}, {35, 45, 45, 55, 55}}));
    EXPECT_EQ(volumes.voice, 35);
    EXPECT_EQ(volumes.soundEffects, 45);
    EXPECT_EQ(volumes.music, 55);
    // Channel 199 follows the music volume just as 198 does.
    EXPECT_EQ(ChannelAttenuation(199), 55);
}

TEST_F(ProgramDialogsTest, MusicCarryingAVoiceKeepsItsLevelUntilTheDialogCloses) {
    Voices().mp3VoicePlaying = true;
    SoundPrefs().volumes = {0, 0, 30, 30};
    int32_t whileMoving = -1;
    // The slider has gone to 80 by now, yet the level in force must still be 30 while the music
    // channel carries the voice; closing the dialog brings it to 80.
    After(15, [&] { whileMoving = SoundPrefs().volumes.currentMusic; });
    ScheduleLines({{10, "set 1008 80"}, {20, "answer cancel"}});
    RunVolumeDialog();
    EXPECT_EQ(whileMoving, 30);
    EXPECT_EQ(SoundPrefs().volumes.currentMusic, 80);
}

TEST_F(ProgramDialogsTest, RemovedMusicSliderCannotBeMoved) {
    ProgramDialogs().musicVolumeRemoved = true;
    SoundPrefs().volumes = {0, 0, 30, 30};
    // With the slider removed there is no control for this move to act on, so the volume keeps its
    // 30.
    ScheduleLines({{10, "set 1008 80"}, {20, "answer cancel"}});
    RunVolumeDialog();
    EXPECT_EQ(SoundPrefs().volumes.music, 30);
}

TEST_F(ProgramDialogsTest, DefaultDriveRestartsALoopingTrack) {
    SoundPrefs().cdDrive = "D:\\";
    Playback().cdTrack = 3;
    Playback().cdLoop = true;
    ScheduleLines({{10, "answer cancel"}});
    RunCdDriveDialog();
    EXPECT_EQ(SoundPrefs().cdDrive, "D:\\") << "cancel changes nothing";
    Playback().cdTrack = -1;  // shows whether the track was played again
    // With no current track, OK changes the drive and starts nothing.
    ScheduleLines({{10, "answer ok"}});
    RunCdDriveDialog();
    EXPECT_EQ(SoundPrefs().cdDrive, "");
    EXPECT_EQ(Playback().cdTrack, -1) << "no track was current";
    // Third round: now a looping track is current, so after OK it must be track 3 again and still
    // looping. cdLoop was set before the first round and has to survive all three.
    Playback().cdTrack = 3;
    ScheduleLines({{10, "answer ok"}});
    RunCdDriveDialog();
    EXPECT_EQ(Playback().cdTrack, 3);
    EXPECT_TRUE(Playback().cdLoop);
}

TEST_F(ProgramDialogsTest, StepBoxHoldsEachCommandWithAMessageBox) {
    OpenDebugWindow();
    ASSERT_TRUE(DebugWindowOpen());
    OpenDebugWindow();  // already open: nothing happens
    ::testing::internal::CaptureStderr();
    // The step box is not ticked yet, so the command goes on without a message.
    PauseForStepExecution();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ScheduleLines({{1, "set 1009 1"}});
    // The debug window does not hold the caller as the other dialogs do, so the test itself must
    // pump messages for the timed line to arrive.
    zent_test::PumpFor(5);
    ::testing::internal::CaptureStderr();
    PauseForStepExecution();
    // In this set-up the message box comes out as text on stderr, title first, where the test can
    // read it.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("ステップ実行: ステップ実行中"), std::string::npos);
    ScheduleLines({{1, "key ESC"}});
    zent_test::PumpFor(100);
    EXPECT_FALSE(DebugWindowOpen()) << "ESC closes it like its close box";
    ::testing::internal::CaptureStderr();
    // Closing the window also ends step execution, although its box was ticked.
    PauseForStepExecution();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace zent
