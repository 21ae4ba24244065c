/*
 * Exercises the list table widget and its two text helpers: how items and the selection follow
 * inserts, replacements and removals, and how a numbered set owns, gives up and destroys its
 * tables. The text tests need no display; the others run in ListTableTest, whose suite setup opens
 * the display and main window once before the first table is made.
 */
#include "platform/widgets/list_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/window/window.h"

namespace {

std::string Cp(const char* utf8) { return platform::Utf8ToCp932(utf8); }

TEST(ListTableText, ColoursAreReadAsBlueGreenRedUpToTheFirstNonDigit) {
    const struct {
        const char* digits;
        // Red is the low byte: the digits 12, 34, 56 give 0x563412.
        uint32_t expected;
    } cases[] = {
        {"FF0000", 0x0000FF}, {"00ff80", 0x80FF00}, {"123456", 0x563412},
        {"12G456", 0x56},  // "56G412" read as far as the G
        {"1234", 0},       // the blue digits are missing: nothing is read
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ColorFromHexDigits(c.digits), c.expected) << c.digits;
}

TEST(ListTableText, AResultTextKeepsTheWholeCharactersThatFitItsBuffer) {
    const std::string text = "a" + Cp("あい") + "b";
    // Filled with x so that a missing terminator would show. Three bytes are left for text, which
    // a and the two-byte あ use up; い doesn't fit, and b isn't taken in its place.
    char out[4] = {'x', 'x', 'x', 'x'};
    platform::CopyResultText(text, out, sizeof out);
    EXPECT_STREQ(out, ("a" + Cp("あ")).c_str());
}

class ListTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::UseVirtualClock(true);
        platform::CreateMainWindow(640, 480, [](const platform::Message&) -> intptr_t { return 0; });
    }
};

TEST_F(ListTableTest, ItemsGoInByIndexAndNegativeIndexesChangeNothing) {
    platform::ListTable table({10, 10, 200, 100}, 16);
    EXPECT_TRUE(table.Insert(0, "b"));
    EXPECT_TRUE(table.Insert(0, "a"));
    EXPECT_TRUE(table.Insert(99, "c"));  // beyond the end: appended
    EXPECT_FALSE(table.Insert(-1, "x"));
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Text(0) + table.Text(1) + table.Text(2), "abc");

    table.Focus(1);
    EXPECT_TRUE(table.Replace(1, "B"));
    EXPECT_EQ(table.Selected(), 1) << "the replaced item stays selected";
    EXPECT_EQ(table.Text(1), "B");
    EXPECT_FALSE(table.Replace(3, "x"));
    EXPECT_FALSE(table.Remove(-1));
    EXPECT_TRUE(table.Remove(0));
    // The selection stays with its item: B moved from index 1 to 0.
    EXPECT_EQ(table.Selected(), 0);
    table.Focus(7);
    EXPECT_EQ(table.Selected(), -1);
    EXPECT_EQ(table.Text(7), "");
}

TEST_F(ListTableTest, ASetReachesOnlyItsOwnNumbersAndReleasesATableStillShown) {
    // Eleven tables, numbered 0 to 10.
    platform::ListTableSet set(11);
    for (int number : {-1, 11, 1000}) {
        EXPECT_FALSE(set.ValidNumber(number));
        EXPECT_EQ(set.Find(number), nullptr);
        set.Destroy(number);  // nothing to destroy, nothing touched
        EXPECT_EQ(set.Release(number), nullptr);
    }
    set.Make(10, {0, 0, 50, 50}, 12).Insert(0, "ten");
    EXPECT_EQ(set.Find(10)->Text(0), "ten");
    set.Make(10, {0, 0, 50, 50}, 12);
    EXPECT_EQ(set.Find(10)->Count(), 0) << "a second make starts a new table";

    std::unique_ptr<platform::ListTable> released = set.Release(10);
    ASSERT_NE(released, nullptr);
    // Ownership passes to the caller and the table stays visible, while the set forgets it at
    // once.
    EXPECT_TRUE(released->Visible());
    EXPECT_EQ(set.Find(10), nullptr);
    set.Make(0, {0, 0, 50, 50}, 12);
    set.DestroyAll();
    EXPECT_EQ(set.Find(0), nullptr);
}

}  // namespace
