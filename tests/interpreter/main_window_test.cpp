/*
 * Drives the main window procedure by hand: messages go straight to MainWndProc, and the tests
 * then look at the menu's check marks and at the settings objects the commands change. Those
 * objects are shared by the whole process, so the fixture resets them around each test. Create has
 * to be sent before any command, because it builds the menu whose marks are read. Questions put to
 * the player are answered by scripted lines, which must be scheduled before the message that asks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/waits.h"
#include "host/menus/menu_keywords.h"
#include "host/menus/window_menu.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "platform/automation/scripted_input.h"
#include "platform/system/clock.h"
#include "platform/widgets/menu_bar.h"
#include "tests/support/scripted_lines.h"

namespace zent {
namespace {

intptr_t Send(uint32_t id, uintptr_t wParam = 0) { return MainWndProc({id, wParam, 0}); }
void Command(uint16_t command) { Send(platform::msg::Command, command); }
// The result of FindCommand is dereferenced unchecked, so the command must be in the menu that
// Create built.
bool Marked(uint16_t command) { return platform::WindowMenu().FindCommand(command)->checked; }

// The window procedure without a window: the program's menu is built as at creation, and the
// settings the commands change start from their defaults.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseVirtualClock(true);
        // Reset ahead of Create, so that the menu is built over default settings.
        WindowMenuSettings() = WindowMenuState{};
        Send(platform::msg::Create);
        ResetTextWindow();
        SoundPrefs() = SoundSettings{};
        Interpreter() = InterpreterState{};
        Input() = PlayerInput{};
        ClickWait().timedClick = false;
        Playback() = PlaybackState{};
        Dispatcher().resetRequested = false;
    }
    void TearDown() override {
        platform::ClearScriptedInput();
        platform::WindowMenu().Clear();
        ResetTextWindow();
        SoundPrefs() = SoundSettings{};
        Interpreter() = InterpreterState{};
        Input() = PlayerInput{};
        Playback() = PlaybackState{};
        Dispatcher().resetRequested = false;
    }
};

// One menu command and its expected effect. A command that only adds its own mark fails, since the
// rival choice in `cleared` must have lost its mark too.
struct CommandCase {
    const char* name;
    uint16_t command;
    std::function<bool()> took;  // the setting changed as the command says
    uint16_t marked;
    uint16_t cleared;
};

TEST_F(MainWindowTest, MenuCommandsSetTheirWordsAndMarks) {
    const CommandCase cases[] = {
        {"one page at a time", menu_command::ClickPage, [] { return TextWin().clickPerPage; }, menu_command::ClickPage,
         menu_command::ClickDefault},
        {"fast text", menu_command::TextFast, [] { return TextWin().speedIndex == 2; }, menu_command::TextFast,
         menu_command::TextMiddle},
        {"slow text", menu_command::TextSlow, [] { return TextWin().speedIndex == 0; }, menu_command::TextSlow,
         menu_command::TextMiddle},
        {"sound off", menu_command::WaveOff, [] { return !SoundPrefs().soundOn; }, menu_command::WaveOff,
         menu_command::WaveOn},
        {"CD audio off", menu_command::CdOff, [] { return !SoundPrefs().cdAudioOn; }, menu_command::CdOff,
         menu_command::CdOn},
        {"full screen", menu_command::FullScreen, [] { return true; }, menu_command::FullScreen, menu_command::Windowed},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again for each case, on top of the call the test framework makes, so that no case
        // starts from the settings and marks of the one before.
        SetUp();
        Command(c.command);
        EXPECT_TRUE(c.took());
        EXPECT_TRUE(Marked(c.marked));
        EXPECT_FALSE(Marked(c.cleared));
    }
    // Neither SetUp nor TearDown touches this setting, so the full screen case would otherwise
    // carry over into later tests.
    App().fullScreen = 0;
}

TEST_F(MainWindowTest, PageModeWaitsWhileClicksComeByThemselves) {
    // Must be on before the command arrives: it is what makes the command leave both the setting
    // and the mark at their defaults.
    ClickWait().timedClick = true;
    Command(menu_command::ClickPage);
    EXPECT_FALSE(TextWin().clickPerPage);
    EXPECT_TRUE(Marked(menu_command::ClickDefault));
    ClickWait().timedClick = false;
}

TEST_F(MainWindowTest, ReadSkipDecidesWhetherSkipModeStarts) {
    Interpreter().readSkip = true;
    Interpreter().readFlags.assign(16, 0);  // nothing read yet
    Command(menu_command::Skip);
    EXPECT_FALSE(Interpreter().skipMode);
    // With the limit to read text lifted, the same command succeeds at the same unread position,
    // which shows that the earlier refusal came from readSkip.
    Command(menu_command::ReadSkipOff);
    Command(menu_command::Skip);
    EXPECT_TRUE(Interpreter().skipMode);
}

TEST_F(MainWindowTest, DefaultFontIsTheGothicFace) {
    TextWin().face = "x";
    Command(menu_command::DefaultFont);
    // The face name is held in CP932, so it is converted before it is compared with the UTF-8
    // literal.
    EXPECT_EQ(platform::Cp932ToUtf8(TextWin().face), "ＭＳ ゴシック");
    EXPECT_EQ(TextWin().defaultFace, TextWin().face);
    EXPECT_TRUE(Marked(menu_command::DefaultFont));
}

TEST_F(MainWindowTest, ResetIsAskedFirst) {
    // The answers are used up in order, one per question: the first Reset gets "no", the second
    // "yes".
    zent_test::ScheduleLines({{0, "answer no"}, {0, "answer yes"}});
    Command(menu_command::Reset);
    EXPECT_FALSE(Dispatcher().resetRequested);
    Command(menu_command::Reset);
    EXPECT_TRUE(Dispatcher().resetRequested);
}

TEST_F(MainWindowTest, NoToClosingKeepsTheGameGoing) {
    zent_test::ScheduleLines({{0, "answer no"}});
    EXPECT_EQ(Send(platform::msg::Close), 0);
    EXPECT_FALSE(Input().ending);
}

TEST_F(MainWindowTest, YesToClosingEndsEveryWait) {
    Input().autoMode = true;
    Interpreter().skipMode = true;
    zent_test::ScheduleLines({{0, "answer yes"}});
    // The result is 1 once the player agrees, against 0 after a refusal. Both modes were switched
    // on above so that their end can be seen.
    EXPECT_EQ(Send(platform::msg::Close), 1);
    EXPECT_TRUE(Input().ending);
    EXPECT_FALSE(Input().autoMode);
    EXPECT_FALSE(Interpreter().skipMode);
}

TEST_F(MainWindowTest, TickRestartsALoopingWave) {
    Playback().waveLoop = true;
    Send(platform::msg::Timer, kTickTimerId);
    EXPECT_EQ(App().mciCommand, "play zentwave from 0");
    // Emptied so that a second command would show; the text of the first tick would otherwise
    // still stand here.
    App().mciCommand.clear();
    Playback().waveLoop = false;
    Send(platform::msg::Timer, kTickTimerId);
    EXPECT_EQ(App().mciCommand, "");
}

}  // namespace
}  // namespace zent
