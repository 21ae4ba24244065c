/*
 * Plays scripted typing, keys and answers into the input dialog and the script's edit field on the
 * virtual clock. InputDialog() holds both the request and the answer: a test fills it, schedules
 * the player's lines, and only then calls RunInputDialog, which returns once the dialog has
 * closed. The edit field reports through Clicks() and InputDialogs() instead. SetUp limits the run
 * time, so that a dialog left open cannot hang the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/state/input_state.h"
#include "host/interaction/input_dialog.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"
#include "platform/widgets/text_field.h"
#include "platform/window/window.h"
#include "tests/support/scripted_lines.h"
#include "tests/support/virtual_clock.h"

namespace zent {
namespace {

using zent_test::ScheduleLines;
using zent_test::TimedLine;

// The literals in the source are UTF-8, while the dialog's texts are CP932.
std::string Cp(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

intptr_t IgnoreMessages(const platform::Message&) { return 0; }

class InputDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        zent_test::UseVirtualClock();
        platform::CreateMainWindow(640, 480, IgnoreMessages);
    }
    // Also called by tests between two dialogs, to clear the last request and start the time limit
    // again.
    void SetUp() override {
        InputDialog() = InputDialogRequest{};
        InputDialogs().fieldLeftByTab = false;
        Clicks() = ClickState{};
        zent_test::LimitRunTime(60000);
    }
    void TearDown() override {
        zent_test::PumpFor(400);  // the keys still held when the dialog closed come up
        zent_test::EndRunTimeLimit();
    }
};

struct DialogCase {
    const char* name;
    int32_t maxLength;  // -1: number input
    bool fullWidthOnly;
    const char* defaultText;
    std::vector<TimedLine> lines;  // what the player does, from the dialog's opening
    const char* result;
    // In the order shown; an empty list also demands that no box appeared.
    std::vector<const char*> refusals;  // the message boxes shown, "caption: text"
};

// Each refused entry is mended by the lines after it, so every case ends with the dialog closed.
const DialogCase kCases[] = {
    {"negative number", -1, false, "", {{10, "type -12"}, {20, "key RETURN"}}, "-12", {}},
    {"minus inside", -1, false, "",
     {{10, "type 1-2"}, {20, "key RETURN"}, {100, "key BACK"}, {200, "key BACK"}, {300, "type 2"}, {310, "key RETURN"}},
     "12", {"数値入力: 数値を入力してください。"}},
    {"plus sign", -1, false, "",
     {{10, "type +5"}, {20, "key RETURN"}, {100, "key HOME"}, {200, "key DELETE"}, {300, "key RETURN"}},
     "5", {"数値入力: 数値を入力してください。"}},
    {"empty number", -1, false, "", {{10, "key RETURN"}, {100, "type 7"}, {110, "key RETURN"}},
     "7", {"数値入力: 数値を入力してください。"}},
    {"lone minus", -1, false, "", {{10, "type -"}, {20, "key RETURN"}, {100, "type 3"}, {110, "key RETURN"}},
     "-3", {"数値入力: 数値を入力してください。"}},
    {"full-width digits", -1, false, "", {{10, "type １"}, {20, "key RETURN"}, {100, "key BACK"}, {200, "type 1"},
     {210, "key RETURN"}}, "1", {"数値入力: 数値を入力してください。"}},
    {"text at its limit", 10, false, "", {{10, "type abcdefghij"}, {20, "key RETURN"}}, "abcdefghij", {}},
    {"text one byte over", 10, false, "",
     {{10, "type abcdefghijk"}, {20, "key RETURN"}, {100, "key BACK"}, {110, "key RETURN"}},
     "abcdefghij", {"文字列入力: 文字列が長すぎます。"}},
    {"empty text", 10, false, "", {{10, "key RETURN"}, {100, "type x"}, {110, "key RETURN"}},
     "x", {"文字列入力: 文字列を入力してください。"}},
    {"full-width text", 10, true, "", {{10, "type アイ"}, {20, "key RETURN"}}, "アイ", {}},
    {"full-width then ascii", 10, true, "",
     {{10, "type アa"}, {20, "key RETURN"}, {100, "key BACK"}, {110, "key RETURN"}},
     "ア", {"文字列入力: 全て全角文字で入力してください。"}},
    {"default given back by cancel", 10, false, "既定", {{10, "type abc"}, {20, "answer cancel"}}, "既定", {}},
    {"default kept and accepted", 10, false, "既定", {{10, "type x"}, {20, "answer ok"}}, "既定x", {}},
    {"no default: cancel does nothing", 10, false, "",
     {{10, "key ESC"}, {100, "answer cancel"}, {200, "type y"}, {210, "key RETURN"}}, "y", {}},
};

// A refused entry stays in the field for the next lines to mend. For the plus sign, +5 is refused,
// HOME and DELETE take off the +, and RETURN then accepts 5; the lone minus is completed by typing
// 3 and gives -3.
TEST_F(InputDialogTest, ChecksEntriesAsTheCaseTableSays) {
    for (const DialogCase& c : kCases) {
        SetUp();
        InputDialog().maxLength = c.maxLength;
        InputDialog().fullWidthOnly = c.fullWidthOnly;
        InputDialog().defaultText = Cp(c.defaultText);
        // The field carries a text in and the answer out, so the dialog has to overwrite it for a
        // case to pass.
        InputDialog().resultText = Cp("入力してください");
        ScheduleLines(c.lines);
        // The message boxes' captions and texts are read from stderr, so the capture has to start
        // before the dialog runs.
        testing::internal::CaptureStderr();
        try {
            RunInputDialog();
        } catch (const platform::ProgramExit&) {
            // Fetching the captured text also ends the capture, which has to happen on this path
            // too, as googletest allows a single stderr capture at a time.
            ADD_FAILURE() << c.name << ": the dialog never closed; last entry \"" << platform::Cp932ToUtf8(InputDialog().resultText) << "\" " << testing::internal::GetCapturedStderr();
            continue;
        }
        std::string shown = testing::internal::GetCapturedStderr();
        zent_test::PumpFor(400);  // the keys still held when the dialog closed come up
        std::string expected;
        for (const char* refusal : c.refusals) expected += std::string(refusal) + "\n";
        EXPECT_EQ(InputDialog().resultText, Cp(c.result)) << c.name;
        EXPECT_EQ(shown, expected) << c.name;
    }
}

// The result buffer holds 256 bytes with its end: the field takes no more than 255, and a
// longer default given back by Cancel is cut at a character boundary.
TEST_F(InputDialogTest, TheResultAlwaysLeavesRoomForItsTerminatingByte) {
    InputDialog().maxLength = 1000;
    // maxLength is far above the limit, so what stops the 300 letters is the room in the result.
    ScheduleLines({{10, "type " + std::string(300, 'a')}, {20, "key RETURN"}});
    RunInputDialog();
    EXPECT_EQ(InputDialog().resultText, std::string(kInputResultLimit, 'a'));

    SetUp();
    InputDialog().maxLength = 1000;
    // The single a shifts the two-byte characters: 1 + 127 * 2 is 255, so the cut through these
    // 401 bytes falls right after a whole あ.
    InputDialog().defaultText = "a";
    for (int i = 0; i < 200; ++i) InputDialog().defaultText += Cp("あ");
    ScheduleLines({{10, "answer cancel"}});
    RunInputDialog();
    EXPECT_EQ(InputDialog().resultText.size(), kInputResultLimit);
    EXPECT_EQ(InputDialog().resultText.back(), Cp("あ").back());
}

TEST_F(InputDialogTest, PointSizesPlaceTheDialogWithoutBreakingIt) {
    InputDialog().maxLength = 20;
    InputDialog().pointSized = true;
    InputDialog().dialogWidth = 0;  // nonsense from a script stays a usable size
    InputDialog().dialogHeight = -5;
    InputDialog().editWidth = 150;
    InputDialog().editHeight = 18;
    ScheduleLines({{10, "type ok"}, {20, "key RETURN"}});
    // Getting the typed text back shows that the dialog opened and could be used in spite of these
    // sizes.
    RunInputDialog();
    EXPECT_EQ(InputDialog().resultText, "ok");
}

TEST_F(InputDialogTest, TheScriptsEditFieldTurnsTabReturnAndEscIntoClicks) {
    platform::TextField field({10, 10, 200, 24}, 16);
    field.keyFilter = [&](int key) { return EditFieldKeyDown(field, key); };
    field.SetText("abc");
    field.Focus();
    const struct {
        const char* key;
        bool click;
        const char* textAfter;
    } steps[] = {
        {"ESC", false, ""},   // a field with text is emptied first
        {"ESC", true, ""},    // an empty one ends the wait
        {"RETURN", true, ""},
        {"TAB", true, ""},
    };
    // The steps build on each other: the first ESC empties the field without a click, and that is
    // what lets the second one click.
    for (const auto& step : steps) {
        Clicks().leftClick = 0;
        ScheduleLines({{10, std::string("key ") + step.key}});
        // No dialog loop runs here, so the test pumps the messages itself; 100 ms cover the line
        // due at 10.
        zent_test::PumpFor(100);
        EXPECT_EQ(Clicks().leftClick != 0, step.click) << step.key;
        EXPECT_EQ(field.Text(), step.textAfter) << step.key;
    }
    // Set by TAB, the last step; SetUp had cleared it.
    EXPECT_TRUE(InputDialogs().fieldLeftByTab);
}

}  // namespace
}  // namespace zent
