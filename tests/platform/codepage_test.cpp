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

}  // namespace
