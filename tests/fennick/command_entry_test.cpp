/*
 * Checks how a command text is split into keyword, fields and rest, how numbers are read from
 * fields, and what whole commands leave in the caller's results. The first tests call the parsing
 * functions directly; the later ones go through the fixture's Run, whose preset value -99 and text
 * "old" show whether a command wrote anything.
 */
#include "fennick/command_entry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/system/codepage.h"
#include "tests/fennick/fennick_fixture.h"

namespace fennick_test {
namespace {

using fennick::SplitCommand;

TEST(SplitCommand, NoKeywordInAnEmptyTextOrOneOfCommasOnly) {
    EXPECT_FALSE(SplitCommand(""));
    EXPECT_FALSE(SplitCommand(",,,"));
}

// The rest is the text after the first comma, uncut, while the fields are split from what follows
// the keyword. So "setret,7,hello, world" gives the third field " world" with its blank, yet the
// rest keeps "hello, world" in one piece.
TEST(SplitCommand, KeywordFieldsAndRest) {
    struct Case {
        const char* text;
        const char* keyword;
        std::array<const char*, 4> fields;
        const char* rest;
    };
    const Case cases[] = {
        {"isborderless", "isborderless", {"", "", "", ""}, ""},
        {"setret,7,hello, world", "setret", {"7", "hello", " world", ""}, "7,hello, world"},
        // Leading commas are skipped for the keyword, while the rest still starts after the first.
        {",getkey,esc", "getkey", {"esc", "", "", ""}, "getkey,esc"},
        // Fields beyond the fourth are no fields but stay in the rest.
        {"k,1,2,3,4,5,6", "k", {"1", "2", "3", "4"}, "1,2,3,4,5,6"},
        {"k,,2", "k", {"", "2", "", ""}, ",2"},
        // Nothing is trimmed.
        {" k , a", " k ", {" a", "", "", ""}, " a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parts = SplitCommand(c.text);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->keyword, c.keyword);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(parts->fields[i], c.fields[i]) << "field " << i + 1;
        EXPECT_EQ(parts->rest, c.rest);
    }
}

// 2147483648 is one above the largest int and -2147483649 one below the smallest. ReadNumberOr
// gives its fallback only where no number stands; a number out of range still throws.
TEST(ReadNumber, LeadingNumberReadAndTheRestIgnored) {
    EXPECT_EQ(fennick::ReadNumber("12px"), 12);
    EXPECT_EQ(fennick::ReadNumber("  -3"), -3);
    EXPECT_THROW(fennick::ReadNumber("x1"), std::invalid_argument);
    EXPECT_THROW(fennick::ReadNumber(""), std::invalid_argument);
    EXPECT_THROW(fennick::ReadNumber("2147483648"), std::out_of_range);
    EXPECT_EQ(fennick::ReadNumberOr("px", 9), 9);
    EXPECT_THROW(fennick::ReadNumberOr("-2147483649", 9), std::out_of_range);
}

using CommandEntry = FennickTest;

// "setret ,5" is unknown because the blank stays part of the keyword, and "MakeWindow" because
// case counts.
TEST_F(CommandEntry, TextsWithoutAKnownKeywordChangeNothing) {
    for (const char* text : {"", ",,", "MakeWindow", "setret ,5", "grillo-x"}) {
        SCOPED_TRACE(text);
        const Outcome out = Run(text);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.value, -99);
        EXPECT_EQ(out.text, "old");
    }
}

// The text comes from the rest, not from a field, so its own commas survive: "setret,-2,,", whose
// rest is "-2,,", stores -2 and then ",". A line break ends the text.
TEST_F(CommandEntry, SetretSetsTheNumberAndTheTextAfterTheSecondComma) {
    struct Case {
        const char* command;
        int value;
        const char* text;
    };
    const Case cases[] = {
        {"setret,5", 5, ""},
        {"setret,7,hello, world", 7, "hello, world"},
        {"setret,-2,,", -2, ","},
        {"setret,3,first\r\nsecond", 3, "first"},
        {"setret,12px,a", 12, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome out = Run(c.command);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.value, c.value);
        EXPECT_EQ(out.text, c.text);
    }
}

// The buffer in Run has 256 bytes, one of them for the terminator. 254 letters leave room for one
// byte more, and half a character must not be put there, so the result stops at 254.
TEST_F(CommandEntry, ALongResultIsCutOnACharacterBoundary) {
    // 254 bytes and then a two-byte character that would end one byte past the buffer.
    const std::string text = std::string(254, 'a') + platform::Utf8ToCp932("あ");
    EXPECT_EQ(Run("setret,1," + text).text, std::string(254, 'a'));
}

TEST_F(CommandEntry, FailuresShowTheInternalErrorWithTheCommandTextAndLeaveTheResults) {
    // Headless message boxes reach stderr as "caption: text" in UTF-8; the caption is empty.
    const std::string expected =
        ": ZTFennick呼び出し処理中に何らかの内部エラーが発生しました。\n引数を確認してください。"
        "\n----------------------------------\n";
    // One command fails on a field without a number, the other two on numbers too large for an
    // int.
    for (const char* command : {"setret,x,text", "setret,99999999999", "makewindow,99999999999"}) {
        SCOPED_TRACE(command);
        ::testing::internal::CaptureStderr();
        const Outcome out = Run(command);
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, expected + command + "\n");
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.value, -99);
        EXPECT_EQ(out.text, "old");
    }
}

}  // namespace
}  // namespace fennick_test
