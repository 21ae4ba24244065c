/*
 * Drives the table commands as a script would, as one comma-separated text handed to
 * grillo::RunCommand, and compares its result, the value and text it writes back, and the tables
 * it leaves in grillo::State(). That state outlives a single test, so SetUp clears the ten slots
 * before each one. Displaced tables and the sizes of the last `make` are not reset by that, and
 * tests touching them measure a change or issue their own `make` first.
 */
#include "grillo/grillo_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/window/window.h"

namespace {

// Commands take code page 932 while these sources hold UTF-8. The conversion matters for the
// length limits too, which count bytes: あ is two bytes here and three in UTF-8.
std::string Cp(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// What one command gave back. The starting numbers are ones that no command here is expected to
// return, so an unwritten field shows up.
struct Outcome {
    int result = -2;
    int value = -99;  // untouched unless the command writes it
    std::string text;
};

class GrilloCommandsTest : public ::testing::Test {
protected:
    // The display and window are made once for the whole suite, and the tables of every test share
    // them.
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::UseVirtualClock(true);
        platform::CreateMainWindow(640, 480, [](const platform::Message&) -> intptr_t { return 0; });
    }
    void SetUp() override { Run("clear,a"); }

    // Runs a command on a writable copy of its text. The old text stands in the return buffer
    // beforehand, so a test can see whether the command left it alone; it has to fit 256 bytes
    // with its terminator.
    static Outcome Run(const std::string& command, const std::string& oldText = "old") {
        std::string text = command;
        Outcome out;
        char returnText[256] = {};
        std::strcpy(returnText, oldText.c_str());
        out.result = grillo::RunCommand(text.data(), &out.value, returnText);
        out.text = returnText;
        return out;
    }
    // Null when the slot is empty. Look the table up again after `clear` or `make`, which change
    // what the slot holds.
    static const platform::ListTable* Table(int number) { return grillo::State().tables.Find(number); }
    // Table 0 at (10, 10), 200 x 100, rows 16 pixels tall, holding the items given.
    static void MakeTable(std::initializer_list<const char*> items) {
        ASSERT_EQ(Run(Cp("make,0,ＭＳ ゴシック,16,10,10,200,100")).result, 1);
        // Index 99 lies past the end, so each item is appended and the order given is kept.
        for (const char* item : items) ASSERT_EQ(Run(std::string("add,0,99,") + item).result, 1);
    }
};

TEST_F(GrilloCommandsTest, ATableIsMadeFilledAndReadBackThroughTheSelection) {
    MakeTable({"one", "two"});
    ASSERT_EQ(Run("add,0,1,between").result, 1);
    const platform::ListTable* table = Table(0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Text(0) + "|" + table->Text(1) + "|" + table->Text(2), "one|between|two");

    Outcome none = Run("get,0");
    EXPECT_EQ(none.result, 1);
    EXPECT_EQ(none.value, -1);
    EXPECT_EQ(none.text, "old") << "no selection leaves the text as it was";

    grillo::State().tables.Find(0)->Focus(2);  // the player clicked the third item
    Outcome got = Run("get,0");
    EXPECT_EQ(got.value, 2);
    EXPECT_EQ(got.text, "two");
}

TEST_F(GrilloCommandsTest, AnItemTextRunsToTheEndCommasIncludedAndIsCutAtWholeCharacters) {
    MakeTable({});
    Run("add,0,0,a,b,c");
    EXPECT_EQ(Table(0)->Text(0), "a,b,c");

    // One single byte and then two-byte characters: 1 + 127 x 2 = 255, so a cut at 255 falls
    // between characters. With one more byte in front the same cut would split a character, and
    // 254 bytes remain.
    const std::string longText = "a" + [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += Cp("あ");
        return s;
    }();
    Run("add,0,0," + longText);
    EXPECT_EQ(Table(0)->Text(0), longText.substr(0, 255)) << "255 bytes end on a whole character here";
    Run("add,0,0,a" + longText);
    EXPECT_EQ(Table(0)->Text(0), ("a" + longText).substr(0, 254)) << "the lead byte at 255 is left out";

    // `get` hands back at most 99 bytes, again without a lone lead byte.
    grillo::State().tables.Find(0)->Focus(0);
    // Index 0 holds the text added last. Its characters start at even offsets, so byte 99 would be
    // a lone lead byte and 98 remain; in the other text 1 + 49 x 2 = 99 fits exactly.
    EXPECT_EQ(Run("get,0").text, ("a" + longText).substr(0, 98));
    grillo::State().tables.Find(0)->Focus(1);
    EXPECT_EQ(Run("get,0").text, longText.substr(0, 99));
}

TEST_F(GrilloCommandsTest, TableNumbersOutsideZeroToNineAreRefusedWithTheMessage) {
    const char* const commands[] = {"make,10,f,16,0,0,10,10", "make,-1,f,16,0,0,10,10", "color,10,#000000,#000000",
                                    "line,12",  "add,10,0,x", "get,-5", "del,10,0", "clear,10"};
    for (const char* command : commands) {
        ::testing::internal::CaptureStderr();
        const Outcome out = Run(command);
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.result, 0) << command;
        // A refused command writes no value, not even `get`, which otherwise reports -1 for no
        // selection.
        EXPECT_EQ(out.value, -99) << command;
        EXPECT_EQ(shown, "Grillo.dll: 表番号は10までしか指定できません\n") << command;
    }
    EXPECT_EQ(Run("frobnicate,0").result, 0) << "no keyword at all";
}

TEST_F(GrilloCommandsTest, TheColumnLeavesRoomForTheScrollBarOnceTheItemsOverflow) {
    MakeTable({});
    EXPECT_EQ(Table(0)->ColumnWidth(), 198);
    // (count + 1) x 16 > 100 + 3 from the seventh item on.
    for (int count = 1; count <= 7; ++count) {
        Run("add,0,99,x");
        // With five items 6 x 16 = 96 stays within 103 and the column is 200 - 2 wide; with six, 7
        // x 16 = 112 exceeds it and the column shrinks to 200 - 17.
        EXPECT_EQ(Table(0)->ColumnWidth(), count < 6 ? 198 : 183) << count;
    }
    // From seven items down to six, which still overflow; the next removal leaves five and the
    // column widens again.
    Run("del,0,3");
    EXPECT_EQ(Table(0)->ColumnWidth(), 183);
    Run("del,0,3");
    EXPECT_EQ(Table(0)->ColumnWidth(), 198);
}

TEST_F(GrilloCommandsTest, ARefusedMakeStillSetsTheSizesEveryTableSizesItsColumnBy) {
    MakeTable({});
    ::testing::internal::CaptureStderr();
    // Number 10 is refused, yet the row height 50, width 400 and height 20 stay behind as the
    // sizes used for the next column calculation, even for table 0, which was made 200 wide.
    EXPECT_EQ(Run("make,10,f,50,0,0,400,20").result, 0);
    ::testing::internal::GetCapturedStderr();
    Run("add,0,0,x");  // 2 x 50 > 20 + 3
    EXPECT_EQ(Table(0)->ColumnWidth(), 400 - 17);
    EXPECT_EQ(Table(0)->Count(), 1);
}

TEST_F(GrilloCommandsTest, ItemTextsHoldingCommandWordsAreAddedWhole) {
    MakeTable({"kept"});
    // The first six hide line, color, make, get, del and clear inside longer words, and the last
    // two are whole commands. Searching the text for a keyword would obey them instead of adding
    // them.
    const char* const items[] = {"Online shop", "Watercolor", "Skin remake", "budget", "model", "nuclear",
                                 "add,0,0,x", "clear,a"};
    for (const char* item : items) {
        EXPECT_EQ(Run(std::string("add,0,99,") + item).result, 1) << item;
        ASSERT_NE(Table(0), nullptr) << item;
        EXPECT_EQ(Table(0)->Text(Table(0)->Count() - 1), item);
    }
    EXPECT_EQ(Table(0)->Count(), 1 + static_cast<int>(std::size(items)));
    EXPECT_FALSE(Table(0)->GridLines());
}

TEST_F(GrilloCommandsTest, OnlyAWholeKeywordFirstInTheTextIsACommand) {
    MakeTable({"kept"});
    const struct {
        const char* command;
        int result;
    } cases[] = {
        {"  line,0", 1},      // blanks before the keyword
        {"x,add,0,0,y", 0},   // a keyword that does not stand first
        {"adder,0,0,y", 0},   // a longer word
        {"headline,0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.command).result, c.result) << c.command;
    EXPECT_TRUE(Table(0)->GridLines());
    EXPECT_EQ(Table(0)->Count(), 1);
}

TEST_F(GrilloCommandsTest, AMakeOverATableInUseLeavesTheOlderOneShownButUnreachable) {
    MakeTable({"older"});
    // Displaced tables pile up across tests, so only the growth can be checked, not the total.
    const size_t displacedBefore = grillo::State().displaced.size();
    MakeTable({});
    ASSERT_EQ(grillo::State().displaced.size(), displacedBefore + 1);
    const platform::ListTable& older = *grillo::State().displaced.back();
    EXPECT_TRUE(older.Visible());
    EXPECT_EQ(older.Text(0), "older");
    EXPECT_EQ(Table(0)->Count(), 0);
    Run("clear,a");
    EXPECT_TRUE(older.Visible()) << "clear reaches only the ten slots";
}

TEST_F(GrilloCommandsTest, DelWithIndexZeroEmptiesTheTableAndAnyOtherIndexTakesOneItem) {
    MakeTable({"a", "b", "c"});
    const struct {
        const char* command;
        const char* left;
    } steps[] = {{"del,0,1", "ac"}, {"del,0,5", "ac"}, {"del,0,-1", "ac"}, {"del,0,0", ""}};
    // The steps build on each other. Index 1 takes out b, 5 and -1 match no item and still return
    // 1, and 0 empties the table instead of removing only a.
    for (const auto& step : steps) {
        EXPECT_EQ(Run(step.command).result, 1);
        std::string left;
        for (int i = 0; i < Table(0)->Count(); ++i) left += Table(0)->Text(i);
        EXPECT_EQ(left, step.left) << step.command;
    }
}

TEST_F(GrilloCommandsTest, ClearDestroysOneTableOrWithTheLetterAEveryTable) {
    for (int number : {1, 2, 3}) Run("make," + std::to_string(number) + ",f,12,0,0,50,50");
    EXPECT_EQ(Run("clear,2").result, 1);
    EXPECT_EQ(Table(2), nullptr);
    EXPECT_NE(Table(1), nullptr);
    // Blanks before the letter are skipped.
    EXPECT_EQ(Run("clear,  a").result, 1);
    EXPECT_EQ(Table(1), nullptr);
    EXPECT_EQ(Table(3), nullptr);
}

TEST_F(GrilloCommandsTest, ColoursComeFromTheTwoHashMarksAfterTheTableNumber) {
    MakeTable({});
    // Colours are written red first but kept with red in the lowest byte, so #FF8000 becomes
    // 0x0080FF. The cases share one table and depend on their order: the third expects the
    // background set by the second.
    const struct {
        const char* command;
        uint32_t text;
        uint32_t background;
    } cases[] = {
        {"color,0,#FF8000,#000080", 0x0080FF, 0x800000},
        {"color,0,#12G456,#ffffff", 0x56, 0xFFFFFF},
        {"color,0,#00FF00", 0x00FF00, 0xFFFFFF},  // no second mark: the background stays
        {"color,0,#00FF00#0000ff", 0x00FF00, 0xFF0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.command).result, 1);
        EXPECT_EQ(Table(0)->TextColor(), c.text) << c.command;
        EXPECT_EQ(Table(0)->BackgroundColor(), c.background) << c.command;
    }
}

TEST_F(GrilloCommandsTest, CommandsForAnEmptySlotChangeNothingAndGetFindsNoSelection) {
    // An empty slot within 0 to 9 is no error: the commands return 1 and, as the check at the end
    // shows, `add` does not create a table.
    for (const char* command : {"add,4,0,x", "line,4", "color,4,#000000,#000000", "del,4,0", "clear,4"})
        EXPECT_EQ(Run(command).result, 1) << command;
    const Outcome got = Run("get,4");
    EXPECT_EQ(got.value, -1);
    EXPECT_EQ(got.text, "old");
    EXPECT_EQ(Table(4), nullptr);
    // Fields that are missing read as empty ones: table 0, index 0.
    MakeTable({"a"});
    // The empty text goes in at index 0, in front of the existing item.
    EXPECT_EQ(Run("add").result, 1);
    EXPECT_EQ(Table(0)->Text(0), "");
}

}  // namespace
