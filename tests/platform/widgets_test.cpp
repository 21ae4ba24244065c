/*
 * Drives dialogs, menus, text fields and list views with scripted lines, and checks both the
 * widgets' state and what still reaches the window procedure. A test schedules its lines, then a
 * dialog's modal loop or PumpFor plays them as the virtual clock goes on. Messages that get past
 * the widgets land in one list shared by the process, so a message absent from it was kept back by
 * a widget. The window and the clock are set up once for the fixture's tests, and a test that
 * changes the window's menu puts it back itself.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/gui.h"
#include "platform/widgets/list_view.h"
#include "platform/widgets/menu_bar.h"
#include "platform/widgets/text_field.h"
#include "platform/window/window.h"
#include "tests/support/scripted_lines.h"
#include "tests/support/temp_paths.h"

namespace {

using zent_test::PumpFor;
using zent_test::ScheduleLines;

// Lives as long as the process, so what one test received stays here until the next SetUp clears
// it.
std::vector<platform::Message>& Received() {
    static std::vector<platform::Message> messages;
    return messages;
}

// The main window's procedure. Timer ticks are left out, so the list holds only what input, menus
// and posted messages brought.
intptr_t Record(const platform::Message& m) {
    if (m.id != platform::msg::Timer) Received().push_back(m);
    return 0;
}

// The literals here are UTF-8 while the widgets hold code page 932 bytes, and the lengths differ:
// a kanji is three bytes in the first and two in the second.
std::string Cp(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// Looks at the whole list since SetUp cleared it, whatever the order or number of the messages.
bool ReceivedAny(uint32_t id) {
    for (const platform::Message& m : Received())
        if (m.id == id) return true;
    return false;
}

class WidgetsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. A failed ASSERT returns from here at once,
    // before the window is made.
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::UseVirtualClock(true);
        platform::CreateMainWindow(640, 480, Record);
    }
    // Messages left by an earlier test are pumped into the list first and then thrown away with
    // it. Cleared before the pump, the list would begin this test with them.
    void SetUp() override {
        zent_test::LimitRunTime(60000);
        Pump();
        Received().clear();
    }
    // Ends the limit that SetUp began, so that it covers one test at a time.
    void TearDown() override { zent_test::EndRunTimeLimit(); }
    // Stops as soon as no message is taken. Tests whose lines are due later use PumpFor or a modal
    // loop instead.
    static void Pump() {
        while (platform::ProcessOneMessage()) {
        }
    }
};

// A dialog with one control of every kind that answers to scripted lines.
struct SampleDialog {
    platform::Dialog dialog{Cp("設定"), 300, 160};
    std::vector<int> commands;
    std::vector<int> changes;
    SampleDialog() {
        dialog.AddLabel(10, {10, 8, 200, 16}, Cp("名前"));
        // The last argument is the limit in bytes, not characters: four kanji fill it.
        dialog.AddEdit(11, {10, 28, 200, 22}, 8);
        dialog.AddSlider(12, {10, 56, 200, 20}, false);
        dialog.AddDropDown(13, {10, 80, 120, 20});
        dialog.AddCheckBox(14, {10, 106, 120, 20}, Cp("確認"));
        dialog.AddButton(1, {220, 130, 70, 22}, "OK");
        dialog.SetRange(12, 0, 100);
        // Index -1 appends, so this is item 0 and the drive after it item 1.
        dialog.InsertItem(13, -1, Cp("デフォルト"));
        dialog.InsertItem(13, -1, "D:\\");
        dialog.SelectItem(13, 0);
        dialog.FocusControl(11);
        // The handlers hold `this`, so a SampleDialog must stay where it was built; a copy's
        // handlers would still write to the first one. Commands other than OK and cancel are noted
        // and leave the dialog open.
        dialog.onCommand = [this](int command) {
            commands.push_back(command);
            if (command == platform::kDialogOk || command == platform::kDialogCancel) dialog.End(command);
        };
        dialog.onChange = [this](int id) { changes.push_back(id); };
    }
};

// The font of every dialog, list and chooser holds each character of the code page: each code
// converted alone is found in the set made from the whole page at once.
TEST(WidgetFont, HoldsEveryCharacterOfTheCodePage) {
    const std::u32string set = platform::gui::Cp932CharacterSet();
    const std::set<char32_t> held(set.begin(), set.end());
    std::vector<std::string> codes;
    // The single bytes of the page: printable ASCII, then the half-width katakana.
    for (int c = 0x20; c < 0x7F; ++c) codes.push_back(std::string(1, static_cast<char>(c)));
    for (int c = 0xA1; c <= 0xDF; ++c) codes.push_back(std::string(1, static_cast<char>(c)));
    // The range spans the gap between the two blocks of lead bytes, which the test of the lead
    // byte leaves out.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!platform::IsSjisLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (platform::IsSjisTrailByte(static_cast<unsigned char>(trail)))
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
    int mappable = 0;
    std::string missing;
    for (const std::string& code : codes) {
        const std::u32string alone = platform::Cp932ToUtf32(code);
        // A pair without a character converts to a question mark and is passed over; the real
        // question mark, a code of its own, is still looked up.
        if (alone == U"?" && code != "?") continue;
        ++mappable;
        // Only the first character is looked up below, so a code that gave two would be half
        // checked.
        ASSERT_EQ(alone.size(), 1u);
        // Gathered rather than failed on the spot, so that one run names every character the set
        // lacks.
        if (!held.contains(alone[0])) missing += platform::Cp932ToUtf8(code);
    }
    EXPECT_EQ(missing, "");
    // Without this a converter that mapped next to nothing would pass, since skipped codes are
    // never missing.
    EXPECT_GT(mappable, 7000);
    EXPECT_TRUE(held.contains(U'あ'));
}

// Two letters and two kanji make 2 + 2 * 2 = 6 bytes, within the field's 8, so all four characters
// go in and each reports a change. Return sends OK and adds no change.
TEST_F(WidgetsTest, TypedTextReachesTheFocusedFieldAsCodePage932AndReturnSendsOk) {
    SampleDialog sample;
    ScheduleLines({{10, "type ab漢字"}, {20, "key RETURN"}});
    EXPECT_EQ(sample.dialog.RunModal(), platform::kDialogOk);
    EXPECT_EQ(sample.dialog.Text(11), Cp("ab漢字"));
    EXPECT_EQ(sample.changes, std::vector<int>(4, 11));  // one change a typed character
}

TEST_F(WidgetsTest, AFieldStopsAtItsByteLimitWithoutSplittingACharacter) {
    SampleDialog sample;  // the name field holds 8 bytes
    // The seven letters leave one byte free. あ needs two, so it is refused whole instead of
    // leaving its lead byte in the field, and い is refused after it.
    ScheduleLines({{10, "type abcdefgあい"}, {20, "key RETURN"}});
    sample.dialog.RunModal();
    EXPECT_EQ(sample.dialog.Text(11), Cp("abcdefg"));
}

TEST_F(WidgetsTest, AnswersAndKeysSendTheDialogsCommands) {
    struct Case {
        const char* line;
        int command;
    } cases[] = {
        {"answer ok", platform::kDialogOk},   {"answer yes", platform::kDialogOk},
        {"answer cancel", platform::kDialogCancel}, {"answer no", platform::kDialogCancel},
        {"key ESC", platform::kDialogCancel},
    };
    // A fresh dialog for each case, so its list must hold exactly the one command that also closed
    // it and came back from RunModal.
    for (const Case& c : cases) {
        SampleDialog sample;
        ScheduleLines({{10, c.line}});
        EXPECT_EQ(sample.dialog.RunModal(), c.command) << c.line;
        EXPECT_EQ(sample.commands, std::vector<int>{c.command}) << c.line;
    }
}

TEST_F(WidgetsTest, TheDefaultButtonIsWhatReturnAndOkSend) {
    SampleDialog sample;
    sample.dialog.AddButton(1000, {10, 130, 70, 22}, Cp("決定"));
    sample.dialog.SetDefaultButton(1000);
    // Takes the place of the sample's own handler, which ends the dialog only on OK or cancel:
    // command 1000 would never close it. The second command ends it here.
    sample.dialog.onCommand = [&](int command) {
        sample.commands.push_back(command);
        if (sample.commands.size() == 2) sample.dialog.End(0);
    };
    ScheduleLines({{10, "key RETURN"}, {100, "answer ok"}});
    sample.dialog.RunModal();
    EXPECT_EQ(sample.commands, (std::vector<int>{1000, 1000}));
}

TEST_F(WidgetsTest, SetLinesChangeControlsAsThePlayerWould) {
    SampleDialog sample;
    // Both slider lines report a change, the second clamped from 250 to 100. The drop-down has
    // items 0 and 1, so choosing 7 reports nothing. The last line presses the button with id 1,
    // which sends the OK command and so ends the dialog.
    ScheduleLines({{10, "set 12 40"}, {11, "set 12 250"}, {12, "set 13 1"}, {13, "set 13 7"},
                   {14, "set 14 1"}, {20, "set 1 1"}});
    sample.dialog.RunModal();
    EXPECT_EQ(sample.dialog.Position(12), 100);  // clamped into the range
    EXPECT_EQ(sample.dialog.SelectedItem(13), 1);  // an item that is not there changes nothing
    EXPECT_EQ(sample.dialog.ItemText(13, 1), "D:\\");
    EXPECT_TRUE(sample.dialog.Checked(14));
    EXPECT_EQ(sample.changes, (std::vector<int>{12, 12, 13, 14}));
    EXPECT_EQ(sample.commands, std::vector<int>{platform::kDialogOk});
}

TEST_F(WidgetsTest, AModalDialogHoldsBackGameInputButNotPostedMessages) {
    SampleDialog sample;
    // Posted before the dialog opens and never pumped by the test, so it can reach the procedure
    // only through the modal loop.
    platform::PostMessage(platform::msg::User + 5, 7);
    // The cancel comes well after the click and the key, so both are played while the dialog is
    // still open.
    ScheduleLines({{10, "click 5 5"}, {15, "key SPACE"}, {100, "answer cancel"}});
    sample.dialog.RunModal();
    EXPECT_TRUE(ReceivedAny(platform::msg::User + 5));
    EXPECT_FALSE(ReceivedAny(platform::msg::LButtonUp));
    EXPECT_FALSE(ReceivedAny(platform::msg::KeyDown));
    EXPECT_FALSE(ReceivedAny(platform::msg::Char));
}

TEST_F(WidgetsTest, ANestedDialogOpenedByACommandRunsAndReturns) {
    SampleDialog outer;
    std::string inner;
    // The first OK opens the nested dialog from within the outer one's command, so two modal loops
    // run one inside the other. The typed text and the second OK go to the inner one, which closes
    // without a handler of its own.
    outer.dialog.onCommand = [&](int command) {
        if (command != platform::kDialogOk) return outer.dialog.End(command);
        platform::Dialog nested(Cp("確認"), 200, 60);
        nested.AddEdit(5, {10, 10, 150, 22});
        nested.FocusControl(5);
        nested.RunModal();
        // Read before the handler returns, since the nested dialog ends with it.
        inner = nested.Text(5);
        outer.dialog.End(command);
    };
    ScheduleLines({{10, "answer ok"}, {20, "type xyz"}, {30, "answer ok"}});
    EXPECT_EQ(outer.dialog.RunModal(), platform::kDialogOk);
    EXPECT_EQ(inner, "xyz");
}

TEST_F(WidgetsTest, MenuItemsInsertedAtTheTopReadInReverseOrder) {
    platform::Menu menu;
    platform::Menu& popup = menu.InsertPopup(0, Cp("画面"));
    // Each insertion at 0 pushes the earlier ones down, so C, B, A reads A, B, C. The commands
    // come from the letters: 'A' is 65, which gives 165.
    for (const char* text : {"C", "B", "A"}) popup.InsertItem(0, text, 100 + text[0]);
    // `popup` is used again below, so an item added to the menu must leave references to its
    // popups valid.
    menu.InsertItem(99, Cp("終了"), 40001);  // past the end appends
    ASSERT_EQ(popup.Count(), 3u);
    EXPECT_EQ(popup.At(0)->text, "A");
    EXPECT_EQ(popup.At(2)->text, "C");
    EXPECT_EQ(menu.At(1)->command, 40001u);
    // Called on the menu for an item in its popup: the search goes down into popups. A command
    // found nowhere, as below, gives false.
    EXPECT_TRUE(menu.SetChecked(100 + 'B', true));
    EXPECT_TRUE(popup.At(1)->checked);
    EXPECT_FALSE(menu.SetGrayed(12345, true));
    EXPECT_TRUE(popup.RemoveAt(0));
    // Two items are left, so index 5 is past the end and nothing is removed.
    EXPECT_FALSE(popup.RemoveAt(5));
    EXPECT_EQ(menu.FindCommand(100 + 'A'), nullptr);
}

TEST_F(WidgetsTest, MenuLinesChooseOnlyEnabledItemsOfTheAttachedMenu) {
    platform::Menu& menu = platform::WindowMenu();
    // The window's menu is one object shared by the tests, so it is emptied before use and again
    // at the end.
    menu.Clear();
    platform::Menu& view = menu.InsertPopup(0, Cp("画面"));
    view.InsertItem(0, Cp("フルスクリーン"), 40002);
    view.InsertItem(1, Cp("ウィンドウ"), 40003).grayed = true;
    platform::AttachWindowMenu(false);
    EXPECT_FALSE(platform::ChooseWindowMenuCommand(40002));  // no menu on the window
    platform::AttachWindowMenu(true);
    // Of the three, 40002 is enabled, 40003 is grayed and 777 is in no menu, so one Command comes
    // through.
    ScheduleLines({{10, "menu 40002"}, {20, "menu 40003"}, {30, "menu 777"}});
    PumpFor(50);
    std::vector<uintptr_t> commands;
    for (const platform::Message& m : Received())
        if (m.id == platform::msg::Command) commands.push_back(m.wParam);
    EXPECT_EQ(commands, std::vector<uintptr_t>{40002});
    platform::AttachWindowMenu(false);
    menu.Clear();
}

TEST_F(WidgetsTest, ATextFieldTakesTypedTextAndItsOwnerSeesKeysFirst) {
    platform::TextField field({100, 100, 200, 24}, 16);
    std::vector<int> filtered;
    // True takes the key from the field, false lets it go on: Back is seen here and still deletes
    // the "a". Typed characters don't pass through the filter.
    field.keyFilter = [&](int key) {
        filtered.push_back(key);
        return key == platform::vk::Tab;
    };
    field.Focus();
    ScheduleLines({{10, "type 名前a"}, {20, "key BACK"}, {100, "key TAB"}});
    PumpFor(200);
    EXPECT_EQ(field.Text(), Cp("名前"));
    EXPECT_EQ(filtered, (std::vector<int>{platform::vk::Back, platform::vk::Tab}));
    EXPECT_FALSE(ReceivedAny(platform::msg::Char));  // the field had the keyboard
    EXPECT_FALSE(ReceivedAny(platform::msg::KeyDown));
}

TEST_F(WidgetsTest, ClicksBesideATextFieldStillReachTheGame) {
    platform::TextField field({100, 100, 200, 24}, 16);
    field.Focus();
    // The field covers x 100 to 299 and y 100 to 123, so this click misses it although it has the
    // focus.
    ScheduleLines({{10, "click 400 300"}});
    PumpFor(50);
    EXPECT_TRUE(ReceivedAny(platform::msg::LButtonUp));
}

TEST_F(WidgetsTest, AListViewKeepsItsSelectionOnItsRowAndReportsAClickedRow) {
    platform::ListView list({20, 20, 200, 120});
    for (const char* row : {"one", "two", "three"}) list.InsertRow(-1, row);
    list.Select(1);
    // Pushes "two" from row 1 to row 2, and the selection goes with it. Removing row 0 afterwards
    // brings both back to 1.
    list.InsertRow(0, "zero");
    EXPECT_EQ(list.RowText(list.Selection()), "two");
    EXPECT_TRUE(list.RemoveRow(0));
    // Three rows are left, so 3 is one past the last.
    EXPECT_FALSE(list.RemoveRow(3));
    EXPECT_EQ(list.Selection(), 1);
    std::vector<int> chosen;
    // Set only after the rows and the selection are in place, so `chosen` holds what the click
    // alone reports.
    list.onSelect = [&](int row) { chosen.push_back(row); };
    // Rows are one text line tall below the 2-pixel padding: the third row's middle.
    const int y = 20 + 2 + 2 * static_cast<int>(platform::gui::TextHeight()) + 6;
    ScheduleLines({{10, "click 60 " + std::to_string(y)}});
    PumpFor(50);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(list.Selection(), 2);
    EXPECT_FALSE(ReceivedAny(platform::msg::LButtonUp));  // the list took the click
}

TEST_F(WidgetsTest, TheDialogAndMenuLinesOfTheInputFileAreChecked) {
    // A line passes when LoadScriptedInput returns no error. The cases pin the forms: `type` needs
    // text, `menu` a number, `set` an id and a value, and a colour takes six hex digits.
    const struct {
        const char* line;
        bool ok;
    } cases[] = {
        {"10 type 名前", true}, {"10 type", false},    {"10 menu 40002", true},
        {"10 menu full", false}, {"10 set 1006 50", true}, {"10 set 1006", false},
        {"10 set 706 #3080c0", true}, {"10 set 706 #3080", false}, {"10 set 706 #3080cg", false},
        {"10 set 1006 5x", false},
    };
    const std::string path = zent::test::ProcessTempPath("lines.input").string();
    for (const auto& c : cases) {
        platform::ClearScriptedInput();
        // The temporary stream closes at the end of this statement, so the line is in the file
        // before it is loaded.
        std::ofstream(path) << c.line << '\n';
        EXPECT_EQ(!platform::LoadScriptedInput(path).has_value(), c.ok) << c.line;
    }
    // The last accepted line would otherwise still be waiting to play in a later test.
    platform::ClearScriptedInput();
    std::remove(path.c_str());
}

}  // namespace
