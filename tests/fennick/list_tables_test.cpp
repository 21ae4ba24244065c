/*
 * Drives the grillo commands as comma-separated text through Run, then checks both the outcome
 * that comes back and the state left behind. That state sits in ListTables(): the slots hold
 * place, font and item count, the windows hold visibility, colours and selection, and some tests
 * look at both. The index helpers are called directly as well, because the commands rest on their
 * rules. The lists are reached through one shared accessor, so the fixture clears them before a
 * test makes its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "fennick/list_tables.h"
#include "tests/fennick/fennick_fixture.h"

namespace fennick_test {
namespace {

using fennick::ListTables;

class ListTablesTest : public FennickTest {
protected:
    void SetUp() override {
        FennickTest::SetUp();
        Run("grillo,clear,a");
    }
    // Makes list 0 holding the items in order.
    static void MakeWith(std::initializer_list<const char*> items) {
        // Adding at -1 appends, since InsertionIndex turns -1 into the current count, so the items
        // keep the order of the braces.
        Run("grillo,make,0");
        for (const char* item : items) Run(std::string("grillo,add,0,-1,") + item);
    }
    // Reads through the get command itself, so a broken get also shows up in the tests of add, del
    // and sort.
    static std::string Item(int index) { return Run("grillo,get,0," + std::to_string(index)).text; }
    static int Count(int list = 0) { return ListTables().slots[static_cast<size_t>(list)].itemCount; }
};

TEST(ListTableIndexes, NegativeIndexesCountFromTheEnd) {
    struct Case {
        int index, count, insertion, replacement, item;
    };
    // Insertion has one place more than there are items: -1 of 3 gives 3, after the last, while
    // replacement and lookup give 2. Too low an index becomes 0 in all three. Too high an index
    // differs: 7 of 3 is 3 for insertion, 2 for replacement, and 3 for lookup, which names no
    // item.
    const Case cases[] = {
        {-1, 3, 3, 2, 2}, {-3, 3, 1, 1, 0}, {-9, 3, 0, 0, 0}, {7, 3, 3, 2, 3}, {1, 3, 1, 1, 1}, {-1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fennick::InsertionIndex(c.index, c.count), c.insertion) << c.index << " of " << c.count;
        EXPECT_EQ(fennick::ReplacementIndex(c.index, c.count), c.replacement) << c.index << " of " << c.count;
        EXPECT_EQ(fennick::ItemIndex(c.index, c.count), c.item) << c.index << " of " << c.count;
    }
}

TEST_F(ListTablesTest, MakeTakesTheGivenPlaceAndDefaults) {
    // The empty field after 400 is the height, which falls back to 200; the two zeros are the font
    // sizes and the final 1 turns the grid lines on.
    Run("grillo,make,3,Face,10,20,400,,0,0,1");
    const fennick::ListTableSlot& slot = ListTables().slots[3];
    EXPECT_TRUE(slot.inUse);
    EXPECT_EQ(slot.face, "Face");
    EXPECT_EQ(slot.x, 10);
    EXPECT_EQ(slot.y, 20);
    EXPECT_EQ(slot.width, 400);
    EXPECT_EQ(slot.height, 200);
    EXPECT_EQ(slot.fontWidth, 13) << "no font size at all falls back to 13 wide";
    EXPECT_EQ(slot.fontHeight, 26);
    EXPECT_TRUE(slot.gridLines);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(ListTables().windows.Find(3), nullptr);
    EXPECT_TRUE(ListTables().windows.Find(3)->GridLines());
}

TEST_F(ListTablesTest, AddReplaceGetAndDelFollowTheIndexRules) {
    MakeWith({"b", "c"});
    Run("grillo,add,0,0,a");
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Item(0), "a");
    EXPECT_EQ(Item(-1), "c");

    // With three items, -1 is item 2. Only the fields before the text are split at commas.
    Run("grillo,replace,0,-1,z, with a comma");
    EXPECT_EQ(Item(2), "z, with a comma") << "the text runs to the end, commas included";

    const Outcome last = Run("grillo,get,0,-1");
    EXPECT_EQ(last.value, 2);
    const Outcome past = Run("grillo,get,0,9", "kept");
    EXPECT_EQ(past.value, 3) << "clamped to the count, where no item is";
    EXPECT_EQ(past.text, "kept");

    Run("grillo,del,0,-1");
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Item(-1), "b");
    Run("grillo,del,0,all");
    EXPECT_EQ(Count(), 0);
    // The window keeps a count of its own beside the slot's itemCount, and both have to reach
    // zero.
    EXPECT_EQ(ListTables().windows.Find(0)->Count(), 0);
    Run("grillo,del,0,0");
    EXPECT_EQ(Count(), 0) << "nothing to delete in an empty list";
}

TEST_F(ListTablesTest, GetWithoutIndexAnswersTheSelection) {
    MakeWith({"one", "two"});
    const Outcome none = Run("grillo,get,0", "kept");
    EXPECT_EQ(none.value, -1);
    EXPECT_EQ(none.text, "kept");

    EXPECT_EQ(Run("grillo,focus,0,1").value, 1);
    const Outcome selected = Run("grillo,get,0");
    EXPECT_EQ(selected.value, 1);
    EXPECT_EQ(selected.text, "two");
    // Unlike get, focus does not clamp: 5 in a list of two is refused with -1.
    EXPECT_EQ(Run("grillo,focus,0,5").value, -1);
    EXPECT_EQ(Run("grillo,focus,4,0").value, -1) << "a list not made";
}

TEST_F(ListTablesTest, FindMatchesWholeOrStartOfTextAndWrapsRound) {
    MakeWith({"Apple", "banana", "apricot", "band"});
    struct Case {
        const char* command;
        int found;
    };
    // After the list come the start item, the whole-text flag, the select flag and the text. Case
    // is ignored. Searching for APP from item 2 passes the end and comes round to Apple at 0.
    const Case cases[] = {
        {"grillo,find,0,0,1,0,banana", 1},  {"grillo,find,0,0,1,0,ban", -1}, {"grillo,find,0,0,0,0,ban", 1},
        {"grillo,find,0,2,0,0,ban", 3},     {"grillo,find,0,2,0,0,APP", 0},  {"grillo,find,0,,1,0,apple", 0},
        {"grillo,find,5,0,1,0,apple", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.command).value, c.found) << c.command;

    Run("grillo,find,0,0,1,1,apricot");
    EXPECT_EQ(ListTables().windows.Find(0)->Selected(), 2) << "select asks for the found item";
}

TEST_F(ListTablesTest, SortOrdersByBytesWithinTheRange) {
    MakeWith({"d", "b", "a", "c"});
    Run("grillo,sort,0,ztoa");
    EXPECT_EQ(Item(0) + Item(1) + Item(2) + Item(3), "dcba");
    // Both ends of the range count: items 1 and 2 of dcba are c and b, which swap to give dbca.
    Run("grillo,sort,0,atoz,1,2");
    EXPECT_EQ(Item(0) + Item(1) + Item(2) + Item(3), "dbca") << "only items 1 and 2 move";
    Run("grillo,sort,0,atoz");
    EXPECT_EQ(Item(0) + Item(1) + Item(2) + Item(3), "abcd");
    EXPECT_EQ(Run("grillo,sort,6,atoz").value, -1);
}

TEST_F(ListTablesTest, VisibleAndClearReachOneListOrAll) {
    Run("grillo,make,0");
    Run("grillo,make,10");
    // List -1 stands for all lists here, not for the last one as a negative item index would.
    Run("grillo,visible,-1,0");
    EXPECT_FALSE(ListTables().windows.Find(0)->Visible());
    EXPECT_FALSE(ListTables().windows.Find(10)->Visible());
    Run("grillo,visible,10,1");
    EXPECT_TRUE(ListTables().windows.Find(10)->Visible());
    EXPECT_FALSE(ListTables().windows.Find(0)->Visible());

    Run("grillo,clear,10");
    EXPECT_FALSE(ListTables().slots[10].inUse);
    EXPECT_TRUE(ListTables().slots[0].inUse);
    Run("grillo,make,11");
    Run("grillo,clear,ALL");
    EXPECT_FALSE(ListTables().slots[0].inUse);
}

TEST_F(ListTablesTest, ColorSetsTextAndBackground) {
    Run("grillo,make,0");
    Run("grillo,color,0,#FF8000,#0000ff");
    // The text is written red, green, blue, but the stored number has red in its low byte, so
    // #FF8000 becomes 0x0080FF.
    EXPECT_EQ(ListTables().windows.Find(0)->TextColor(), 0x0080FFu);
    EXPECT_EQ(ListTables().windows.Find(0)->BackgroundColor(), 0xFF0000u);
}

TEST_F(ListTablesTest, NumbersThatCannotBeReadFailTheCall) {
    Run("grillo,make,0");
    // A lone sign, a letter and a missing field are the three unreadable cases. Each gives result
    // 0 and puts the whole command in the error output.
    for (const char* command : {"grillo,make,-", "grillo,find,x,0,1,0,a", "grillo,focus"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Run(command).result, 0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(command), std::string::npos) << command << ": " << err;
    }
}

}  // namespace
}  // namespace fennick_test
