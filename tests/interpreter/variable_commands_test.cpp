/*
 * Feeds short scripts to the interpreter and checks what is left in number variables (%), string
 * variables ($) and arrays (?), or which fatal report stops the run. Most checks are tables: one
 * parameterised test runs a script and compares %1, $1 or the caption and text of the report. The
 * remaining tests need more than one variable, or state such as array sizes, limits or a random
 * seed. Where they set up arrays or limits, the script is loaded first, the state is set next and
 * the script runs last.
 */
#include <climits>
#include <string>
#include <vector>

#include "platform/system/random.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

using VariableCommandTest = CommandFixture;

struct NumberCase {
    const char* script;
    int32_t expected;  // %1 afterwards
};

class NumberCommandTest : public VariableCommandTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberCommandTest, StoresIntoPercentOne) {
    Run(GetParam().script);
    // The script is streamed into the message because a failing parameter is otherwise reported
    // only by its index in the table.
    EXPECT_EQ(N(1), GetParam().expected) << GetParam().script;
}

// `%%0` is indirect: %0 holds 1, so the value goes to %1. Results wrap at 32 bits, as in 65536 *
// 65537 = 2^32 + 65536, which leaves 65536. Division truncates toward zero and the remainder takes
// the sign of the dividend, so -7 gives -3 and -1. INT_MIN divided by -1 has no 32-bit result and
// would be undefined in plain C++, so the commands must produce INT_MIN and 0 themselves. `inc %1
// : inc %1` giving 2 also relies on variables starting at 0.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, NumberCommandTest,
    ::testing::Values(NumberCase{"mov %1, 2*3+1", 7}, NumberCase{"mov %0, 1 : mov %%0, 4", 4},
                      NumberCase{"mov %1, 5 : add %1, -7", -2}, NumberCase{"mov %1, 2147483647 : add %1, 1", INT_MIN},
                      NumberCase{"mov %1, 5 : sub %1, 7", -2}, NumberCase{"mov %1, 65536 : mul %1, 65537", 65536},
                      NumberCase{"mov %1, -7 : div %1, 2", -3}, NumberCase{"mov %1, -7 : mod %1, 2", -1},
                      NumberCase{"mov %1, 7 : mod %1, -2", 1}, NumberCase{"mov %1, -2147483647 : dec %1 : div %1, -1", INT_MIN},
                      NumberCase{"mov %1, -2147483647 : dec %1 : mod %1, -1", 0}, NumberCase{"inc %1 : inc %1", 2},
                      NumberCase{"dec %1", -1}));

// Angles are in degrees and results in thousandths: sin 30 is 0.5, stored as 500, and sin 1 is
// about 0.01745, stored as 17. Negative angles and a full turn are accepted.
INSTANTIATE_TEST_SUITE_P(
    Trigonometry, NumberCommandTest,
    ::testing::Values(NumberCase{"sin %1, 30", 500}, NumberCase{"cos %1, 90", 0}, NumberCase{"sin %1, 270", -1000},
                      NumberCase{"tan %1, 45", 1000}, NumberCase{"cos %1, 60", 500}, NumberCase{"sin %1, -45", -707},
                      NumberCase{"sin %1, 1", 17}, NumberCase{"cos %1, 360", 1000},
                      NumberCase{"tan %1, 90", INT_MIN}));  // beyond 32 bits: held at the limit

// `atoi` skips leading blanks, takes a sign, stops at the first character that is not a digit and
// holds at the 32-bit limits instead of wrapping. `len` counts bytes in the two-byte encoding, so
// two kana give 4. `cmp` yields -1, 0 or 1, with a prefix sorting before the longer text. It must
// compare bytes as unsigned: the lead byte of a kana is above 0x7F and would sort before 'z' if
// taken as signed.
INSTANTIATE_TEST_SUITE_P(
    Text, NumberCommandTest,
    ::testing::Values(NumberCase{"atoi %1, \"  -12abc\"", -12}, NumberCase{"atoi %1, \"+7\"", 7},
                      NumberCase{"atoi %1, \"abc\"", 0}, NumberCase{"atoi %1, \"99999999999\"", INT_MAX},
                      NumberCase{"atoi %1, \"-99999999999\"", INT_MIN}, NumberCase{"len %1, \"abc\"", 3},
                      NumberCase{"len %1, \"あい\"", 4}, NumberCase{"len %1, \"\"", 0},
                      NumberCase{"cmp %1, \"abc\", \"abd\"", -1}, NumberCase{"cmp %1, \"abc\", \"abc\"", 0},
                      NumberCase{"cmp %1, \"abc\", \"ab\"", 1}, NumberCase{"cmp %1, \"あ\", \"z\"", 1}));

struct StringCase {
    const char* script;
    const char* expected;  // $1 afterwards, UTF-8
};

class StringCommandTest : public VariableCommandTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(StringCommandTest, StoresIntoDollarOne) {
    Run(GetParam().script);
    EXPECT_EQ(S(1), GetParam().expected) << GetParam().script;
}

// `itoa2` writes full-width digits and a full-width minus. `asciichar` uses just the low byte of
// its number: 321 = 256 + 65 and -191 = -256 + 65 both give 'A'. A low byte of 0 ends the string
// at once, hence the empty result.
INSTANTIATE_TEST_SUITE_P(
    Strings, StringCommandTest,
    ::testing::Values(StringCase{"mov $1, \"a\" + \"b\"", "ab"}, StringCase{"mov $1, \"x\" : add $1, \"yz\"", "xyz"},
                      StringCase{"itoa $1, -105", "-105"}, StringCase{"itoa2 $1, -105", "－１０５"},
                      StringCase{"itoa2 $1, 0", "０"}, StringCase{"asciichar $1, 65", "A"},
                      StringCase{"asciichar $1, 321", "A"}, StringCase{"asciichar $1, -191", "A"},
                      StringCase{"asciichar $1, 0", ""}));

// Offset and length count bytes, and the range is cut to the text. A negative offset uses up part
// of the length: -1 with length 3 covers bytes -1 to 1, leaving "ab", and -2147483647 with
// 2147483647 ends at byte 0, leaving nothing. With two-byte kana, offset 1 and length 4 cover
// bytes 1 to 4, which hold half of the first character, all of the second and half of the third.
INSTANTIATE_TEST_SUITE_P(
    Mid, StringCommandTest,
    ::testing::Values(StringCase{"mid $1, \"abcdef\", 2, 3", "cde"}, StringCase{"mid $1, \"abcdef\", 4, 9", "ef"},
                      StringCase{"mid $1, \"abcdef\", 6, 1", ""}, StringCase{"mid $1, \"abcdef\", 9, 1", ""},
                      StringCase{"mid $1, \"abcdef\", 2, 0", ""}, StringCase{"mid $1, \"abcdef\", 2, -1", ""},
                      StringCase{"mid $1, \"abcdef\", -1, 3", "ab"},
                      StringCase{"mid $1, \"abcdef\", -2147483647, 2147483647", ""},
                      StringCase{"mid $1, \"あいう\", 2, 2", "い"},
                      // A character cut by either end of the byte range is left out whole.
                      StringCase{"mid $1, \"あいう\", 1, 4", "い"}, StringCase{"mid $1, \"aあい\", 0, 2", "a"}));

TEST_F(VariableCommandTest, SeveralValuesGoIntoConsecutiveVariables) {
    // Each block is placed to show its last slot: `mov10 %10` ends at %19 and `mov5 %4091` ends at
    // %4095, the highest valid number.
    Run("mov3 %1, 1, 2, 3\nmov10 %10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\nmov5 %4091, 1, 2, 3, 4, 5");
    EXPECT_EQ(N(1), 1);
    EXPECT_EQ(N(3), 3);
    // The slot just after the three written ones must stay untouched.
    EXPECT_EQ(N(4), 0);
    EXPECT_EQ(N(19), 10);
    EXPECT_EQ(N(4095), 5);
    // The first destination, 4092, is itself valid, but five values would reach 4096, so the check
    // has to cover the last slot as well as the first.
    EXPECT_EQ(RunFatal("mov5 %4092, 1, 2, 3, 4, 5").text, "変数番号が範囲外をさしています。");
}

TEST_F(VariableCommandTest, ArrayElementsAndRows) {
    Load("mov ?1[2][3], 9\nmovl ?1[1], 5, 6, 7, 8\n");
    // The sizes are the highest valid indices, not counts: {2, 3} allows [2][3], so each row has
    // the four elements 0 to 3. That is why `movl` supplies four values for row 1.
    DeclareArray(1, {2, 3});
    ExecuteScript(false);
    EXPECT_EQ(GetArrayElement(1, {2, 3}), 9);
    EXPECT_EQ(GetArrayElement(1, {1, 0}), 5);
    EXPECT_EQ(GetArrayElement(1, {1, 3}), 8);
    // The last element of row 0 and the first of row 2 border the filled row, so a wrong row
    // offset or length would show here.
    EXPECT_EQ(GetArrayElement(1, {0, 3}), 0);
    EXPECT_EQ(GetArrayElement(1, {2, 0}), 0);
}

TEST_F(VariableCommandTest, RowNeedsEveryValueOfTheLastDimension) {
    // The row has four elements but three values are given. The command looks for the comma before
    // the fourth, so the report is about a missing comma and not about a count.
    Load("movl ?1[1], 5, 6, 7");
    DeclareArray(1, {2, 3});
    EXPECT_EQ(RunLoadedFatal().text, "コンマが必要なところにコンマが有りません。");
}

TEST_F(VariableCommandTest, StoresClampLimitedVariablesButMeasuringCommandsDoNot) {
    // The limits of 0 to 10 cut 20 and 3 + 20 = 23 down to 10 for `mov` and `add`. `atoi` and
    // `len` store their raw results, 99 and 16, past the same limits.
    Load("mov %5, 20\nmov %6, 3 : add %6, 20\natoi %7, \"99\"\nlen %8, \"abcdefghijklmnop\"");
    SetVariableLimits(5, 0, 10);
    SetVariableLimits(6, 0, 10);
    SetVariableLimits(7, 0, 10);
    SetVariableLimits(8, 0, 10);
    ExecuteScript(false);
    EXPECT_EQ(N(5), 10);
    EXPECT_EQ(N(6), 10);
    EXPECT_EQ(N(7), 99);
    EXPECT_EQ(N(8), 16);
}

TEST_F(VariableCommandTest, RandomNumbersComeFromTheEngineGenerator) {
    platform::SeedRandom(1234);
    // The expected values are drawn in the order of the script's commands, since each draw
    // advances the shared generator. `rnd` with 6 yields 0 to 5; `rnd2` includes both ends, so 10
    // to 14 is five values.
    int32_t first = platform::NextRandom() % 6;
    int32_t second = 10 + platform::NextRandom() % 5;
    // Seeding again rewinds the generator; without it the script would continue after the two
    // draws above.
    platform::SeedRandom(1234);
    Run("rnd %1, 6 : rnd2 %2, 10, 14");
    EXPECT_EQ(N(1), first);
    EXPECT_EQ(N(2), second);
}

TEST_F(VariableCommandTest, DegenerateRandomRangesGiveTheirLowestValue) {
    // The variables for `rnd` are set to 9 first, so a result of 0 proves a store and not just the
    // initial value. With reversed bounds, 7 and 3, the first bound is the result. The last line
    // spans all 2^32 values, a count that wraps to 0 in 32 bits and must not be used as a divisor.
    Run("mov %1, 9 : rnd %1, 0\n"
        "mov %2, 9 : rnd %2, -5\n"
        "rnd2 %3, 7, 7\n"
        "rnd2 %4, 7, 3\n"
        "rnd2 %5, -2147483647 - 1, 2147483647");
    EXPECT_EQ(N(1), 0);
    EXPECT_EQ(N(2), 0);
    EXPECT_EQ(N(3), 7);
    EXPECT_EQ(N(4), 7);
    // Only an upper bound is checked here, because the result may lie up to one draw, at most
    // 32767, above INT_MIN.
    EXPECT_LE(N(5), INT_MIN + 32767);
}

TEST_F(VariableCommandTest, SplitCutsAtTheSeparatorByte) {
    // Two separators in a row enclose an empty field, which takes up a destination of its own.
    // Destinations beyond the last field read as "" or 0. `split` also takes number variables,
    // where the text "x" becomes 0.
    Run("split \"a,,b\", \",\", $1, $2, $3, $4\n"
        "splitnum \"10/-3\", \"/\", 5, %1, %2, %3\n"
        "split \"x\", \",\", %4, $5");
    EXPECT_EQ(S(1), "a");
    EXPECT_EQ(S(2), "");
    EXPECT_EQ(S(3), "b");
    EXPECT_EQ(S(4), "");
    EXPECT_EQ(N(1), 10);
    EXPECT_EQ(N(2), -3);
    EXPECT_EQ(N(3), 0);
    EXPECT_EQ(N(4), 0);
    EXPECT_EQ(S(5), "");
}

// 'ソ' is 0x83 0x5C: its trail byte is the code of '\'.
TEST_F(VariableCommandTest, SplitNeverCutsATwoByteCharacter) {
    Run("split \"ソ\\ア\\\", \"\\\", $1, $2, $3");
    EXPECT_EQ(S(1), "ソ");
    EXPECT_EQ(S(2), "ア");
    EXPECT_EQ(S(3), "");
}

TEST_F(VariableCommandTest, StringAppendStopsBelow8190Bytes) {
    std::string text8189(8189, 'a');
    // 8188 + 1 = 8189 bytes is the longest accepted result. One byte more, 8190, is fatal in the
    // second script, although its `mov` of 8189 bytes is still allowed.
    Run("mov $1, \"" + text8189.substr(1) + "\" : add $1, \"a\"");
    EXPECT_EQ(S(1).size(), 8189u);
    FatalReport report = RunFatal("mov $1, \"" + text8189 + "\" : add $1, \"a\"");
    EXPECT_EQ(report.caption, "エラー");
    EXPECT_EQ(report.text, "足し合わせた結果の文字列が長すぎます。");
}

TEST_F(VariableCommandTest, ZeroDivisorLeavesTheVariableUnchanged) {
    for (auto [script, message] : std::vector<std::pair<const char*, const char*>>{
             {"mov %1, 5 : div %1, 0", "０で除算しました。"}, {"mov %1, 5 : mod %1, 1 - 1", "０で剰余演算しました。"}}) {
        FatalReport report = RunFatal(script);
        EXPECT_EQ(report.caption, "０除算エラー") << script;
        EXPECT_EQ(report.text, message) << script;
        // 5 shows both that the `mov` before the failing command took effect and that the failing
        // command stored nothing.
        EXPECT_EQ(N(1), 5) << script;
    }
}

struct ErrorCase {
    const char* script;
    const char* caption;
    const char* message;
};

class VariableErrorTest : public VariableCommandTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(VariableErrorTest, ReportsTheEngineMessage) {
    FatalReport report = RunFatal(GetParam().script);
    EXPECT_EQ(report.caption, GetParam().caption) << GetParam().script;
    EXPECT_EQ(report.text, GetParam().message) << GetParam().script;
}

// Captions and texts are matched exactly, so neither can be derived from the command name: `itoa2`
// reports under the name itoa, and `$4096` gets a different text from `mov` than from `split`. A
// destination of the wrong kind is mostly captioned as a syntax error, but `movl` and `split` use
// the plain error caption. `luastr` gives the same report for a bare word and for a string.
INSTANTIATE_TEST_SUITE_P(
    Destinations, VariableErrorTest,
    ::testing::Values(
        ErrorCase{"mov 1, 2", "構文エラー", "movの第一引数は数字／文字変数／配列です。"},
        ErrorCase{"mov %4096, 2", "エラー", "変数番号が範囲外をさしています。"},
        ErrorCase{"mov %-1, 2", "エラー", "変数番号が範囲外をさしています。"},
        ErrorCase{"mov $4096, \"\"", "エラー", "文字列変数番号が範囲外です。"},
        ErrorCase{"mov3 $1, 1, 2, 3", "構文エラー", "mov3の第一引数は数字変数です。"},
        ErrorCase{"mov10 1", "構文エラー", "mov10の第一引数は数字変数です。"},
        ErrorCase{"movl %1, 1", "エラー", "movlの第一引数は?数字です。"},
        ErrorCase{"add ?1, 1", "構文エラー", "addの第一引数は数字／文字変数です。"},
        ErrorCase{"sub $1, 1", "構文エラー", "subの第一引数は数字変数です。"},
        ErrorCase{"inc 1", "構文エラー", "incの引数は数字変数です。"},
        ErrorCase{"rnd2 $1, 1, 2", "構文エラー", "rnd2の第一引数は数字変数です。"},
        ErrorCase{"tan 1, 2", "構文エラー", "tanの第一引数は数字変数です。"},
        ErrorCase{"itoa2 %1, 2", "構文エラー", "itoaの第一引数は文字変数です。"},
        ErrorCase{"mid %1, \"a\", 0, 1", "構文エラー", "midの第一引数は文字変数です。"},
        ErrorCase{"asciichar %1, 65", "構文エラー", "asciicharの第一引数は文字列変数です。"},
        ErrorCase{"cmp $1, \"a\", \"b\"", "構文エラー", "cmpの第一引数は数字変数です。"},
        ErrorCase{"split \"a\", \"ab\", $1", "エラー", "splitの分割文字は一文字です"},
        ErrorCase{"split \"a\", \"\", $1", "エラー", "splitの分割文字は一文字です"},
        ErrorCase{"split \"a\", \",\", ?1", "エラー", "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"},
        ErrorCase{"split \"a\", \",\", $4096", "エラー", "変数番号が範囲外をさしています。"},
        ErrorCase{"luastr print", "エラー", "ztlua.dllがありません。"},
        ErrorCase{"luastr \"print('a')\"", "エラー", "ztlua.dllがありません。"}));

}  // namespace
}  // namespace zent::test
