#include "platform/system/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Cp(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// Every field, buffer and message of the engine and its plug-ins cuts text with this one rule.
TEST(SjisPrefix, KeepsWholeCharactersOnlyUpToTheLimit) {
    const std::string text = "a" + Cp("あい") + "b";  // a, two 2-byte characters, b: 6 bytes
    const std::string loneLead = "ab\x82";             // cut off in the middle of a character
    const struct {
        std::string text;
        size_t limit;
        std::string kept;
    } cases[] = {
        {text, 0, ""},
        {text, 1, "a"},
        {text, 2, "a"},  // the lead byte of あ would lose its trail byte
        {text, 3, "a" + Cp("あ")},
        {text, 4, "a" + Cp("あ")},
        {text, 5, "a" + Cp("あい")},
        {text, 6, text},
        {text, 99, text},
        {"", 5, ""},
        {loneLead, 10, "ab"},  // a lead byte that ends the text has no trail byte to keep it
        {loneLead, 3, "ab"},
        {loneLead, 2, "ab"},
        {"\x82", 1, ""},
        {Cp("ｱ") + "x", 1, Cp("ｱ")},  // half-width kana are one byte, never lead bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(platform::SjisPrefix(c.text, c.limit)), c.kept) << c.text << " " << c.limit;
}

TEST(SjisCharWidth, ALeadByteCountsTwoUnlessItEndsTheText) {
    const std::string text = "a" + Cp("あ") + "\x82";
    EXPECT_EQ(platform::SjisCharWidth(text, 0), 1u);
    EXPECT_EQ(platform::SjisCharWidth(text, 1), 2u);
    EXPECT_EQ(platform::SjisCharWidth(text, 3), 1u);  // stepping past it would leave the text
}

// A code that does not convert is one '?' in every direction, and the character behind it
// comes through whole: 0x85 0x40 is an empty row of the code page, U+1F600 is no character of it.
TEST(CodePage, ACodeThatDoesNotConvertTakesOnlyItselfAway) {
    const std::string unmapped = "\x85\x40";
    const struct {
        std::string cp932;
        std::string utf8;
    } toUtf8[] = {
        {unmapped + Cp("あ"), "?あ"},
        {"a" + unmapped + unmapped + "b", "a??b"},
        {Cp("い") + unmapped + Cp("ｱ"), "い?ｱ"},
        {"\x82", "?"},               // a lead byte that ends the text
        {"\x82 ", "? "},             // a lead byte before a byte that cannot trail it
        {"\x80" + Cp("あ"), "?あ"},  // a single byte of no character
    };
    for (const auto& c : toUtf8) {
        EXPECT_EQ(platform::Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
        std::u32string expected;
        for (char32_t ch : platform::Cp932ToUtf32(Cp(c.utf8.c_str()))) expected += ch;
        EXPECT_EQ(platform::Cp932ToUtf32(c.cp932), expected) << c.utf8;
    }
    EXPECT_EQ(platform::Utf8ToCp932("a\xF0\x9F\x98\x80"
                                    "b"),
              "a?b");
    EXPECT_EQ(platform::Utf8ToCp932("\xE2\x82\xAC"), "?") << "the euro sign, outside the code page";
    EXPECT_EQ(platform::Utf8ToCp932("\xE3\x81"
                                    "a"),
              "?a")
        << "a cut-off character before a letter";
}

}  // namespace
