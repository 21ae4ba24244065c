/*
 * Feeds a text log one byte at a time and checks what comes back. Bytes gather in a current line,
 * a flush moves that line and its tag into two parallel lists, and lookups count back from the
 * newest. The log is shared state, so the fixture swaps in a fresh one around each test.
 */
#include "host/core/state/history_log.h"

#include <gtest/gtest.h>

#include <string>

namespace zent::test {
namespace {

class HistoryLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        History() = HistoryLog{};
    }
    void TearDown() override { History() = HistoryLog{}; }

    static void Show(const std::string& text, const std::string& tag = "") {
        // Set even when empty, so that a line shown without a tag does not take over the one
        // before it.
        SetHistoryTag(tag);
        for (char c : text) AppendHistoryChar(c);
        FlushHistoryLine();
    }
};

TEST_F(HistoryLogTest, LinesAndTagsAreStoredInStepAndFetchedBackFromTheNewest) {
    Show("first", "A");
    Show("second");
    // Left unflushed: the line still being typed answers to index 0, and the stored ones begin at
    // 1.
    for (char c : std::string("typing")) AppendHistoryChar(c);
    EXPECT_EQ(GetHistoryLine(0), "typing");
    EXPECT_EQ(GetHistoryLine(1), "second");
    EXPECT_EQ(GetHistoryLine(2), "first");
    EXPECT_EQ(GetHistoryLine(9), "first");  // beyond the oldest: the oldest
    EXPECT_EQ(GetHistoryLine(1, HistoryList::Tags), "");
    EXPECT_EQ(GetHistoryLine(2, HistoryList::Tags), "A");
}

TEST_F(HistoryLogTest, FlushingTwiceStoresOneLine) {
    Show("line");
    FlushHistoryLine();
    EXPECT_EQ(History().lines.size(), 1u);
}

TEST_F(HistoryLogTest, TheOldestLineGoesWhenTheMaximumIsPassed) {
    // One line more than fits, so l1 and t1 must drop out together.
    for (int i = 1; i <= kDefaultHistoryLines + 1; ++i) Show("l" + std::to_string(i), "t" + std::to_string(i));
    ASSERT_EQ(History().lines.size(), static_cast<size_t>(kDefaultHistoryLines));
    EXPECT_EQ(History().lines.front(), "l2");
    EXPECT_EQ(History().tags.front(), "t2");
}

TEST_F(HistoryLogTest, NothingIsStoredWhileTheHistoryIsOff) {
    History().on = false;
    Show("hidden");
    EXPECT_TRUE(History().lines.empty());
    EXPECT_EQ(GetHistoryLine(0), "");
}

TEST_F(HistoryLogTest, ALineKeepsItsFirst2047Bytes) {
    for (int i = 0; i < 3000; ++i) AppendHistoryChar('x');
    EXPECT_EQ(CurrentHistoryLine().size(), kHistoryTextBytes);
}

TEST_F(HistoryLogTest, AnEmptyHistoryGivesEmptyLines) {
    EXPECT_EQ(GetHistoryLine(1), "");
    EXPECT_EQ(GetHistoryLine(1, HistoryList::Tags), "");
}

}  // namespace
}  // namespace zent::test
