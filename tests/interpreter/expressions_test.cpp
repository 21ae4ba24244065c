/*
 * Checks how the script readers turn text into integers, strings, tokens, commas and colours, and
 * how numbered variables and arrays store, clamp and refuse values. A test loads one text, calls
 * readers in the order the text needs, then compares the result and often what remains behind the
 * shared read position. Loading also renews the variables, so a test that needs other values sets
 * them after Load and before the read. Failing input ends in a fatal report, of which the caption
 * and the message line are compared.
 */
#include <climits>
#include <string>
#include <vector>

#include "host/core/script/readers.h"
#include "host/core/state/name_logs.h"
#include "tests/interpreter/script_fixture.h"

namespace zent::test {
namespace {

constexpr int kArray = 1;  // declared 2 x 3 by the fixture: maxima 2 and 3

class ExpressionTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // The name logs are state outside the script. Left filled, a file or label recorded by one
        // test would make a conditional string in the next test pick its first operand.
        ClearNameLogs();
    }

    // Installs `utf8` with fresh variables, %0 = 5, %5 = 42, $1 = "def" and the 2 x 3 array.
    void Load(const std::string& utf8) {
        LoadText(utf8);
        NumberVariable(0) = 5;
        NumberVariable(5) = 42;
        StringVariable(1) = "def";
        // The maxima are inclusive: subscripts run from 0 to 2 and from 0 to 3, which gives 3 * 4
        // = 12 elements.
        DeclareArray(kArray, {2, 3});
    }

    // What is left of the text behind the read position.
    std::string Rest() const { return std::string(Script().Data() + Script().position); }

    // The fatal report of reading `utf8` with `reader`, caption and the message line in UTF-8.
    template <typename Reader>
    FatalReport FatalOf(const std::string& utf8, Reader reader) {
        Load(utf8);
        FatalReport report = ExpectFatal(reader);
        // Behind the first empty line a report goes on with the place in the script, which these
        // tests leave out. If there is no empty line, find returns npos and substr keeps the whole
        // text.
        report.text = report.text.substr(0, report.text.find("\n\n"));
        return report;
    }
};

struct IntCase {
    const char* text;
    int32_t value;
    const char* rest;  // the text left behind the expression
};

class IntExpressionTest : public ExpressionTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IntExpressionTest, ValueAndEndPosition) {
    Load(GetParam().text);
    EXPECT_EQ(ReadIntExpr(), GetParam().value) << GetParam().text;
    // The end position matters as much as the value: after "1+2, 5" the comma must still be there
    // for ExpectComma, and after "3 4" the blank is already skipped so that the next reader starts
    // at the 4.
    EXPECT_EQ(Rest(), GetParam().rest) << GetParam().text;
}

// The leading-minus rule decides the signs: "-7 mod 3" is 0 - (7 mod 3) = -1, and "2*-3" is 2*0 -
// 3 = -3. Square brackets group like round ones. "%%0" takes %0 = 5 as the number of the next
// variable and yields %5 = 42. Results and literals wrap to 32 bits, so 65536*65536 = 2^32 gives 0
// and 4294967297 = 2^32 + 1 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Readers, IntExpressionTest,
    ::testing::Values(
        IntCase{"1+2*3", 7, ""}, IntCase{"(1+2)*3", 9, ""}, IntCase{"2*(3+4)*2", 28, ""},
        IntCase{"((2))", 2, ""}, IntCase{"10-2-3", 5, ""}, IntCase{"8/2/2", 2, ""},
        IntCase{"1 +\t2 * 3 - 4", 3, ""}, IntCase{"7 mod 3", 1, ""}, IntCase{"7 MoD\t3", 1, ""},
        IntCase{"-7 mod 3", -1, ""}, IntCase{"-7/2", -3, ""},
        // A leading minus is 0 and a subtraction, even behind a multiplication.
        IntCase{"2*-3", -3, ""}, IntCase{"-(1+2)", -3, ""},
        IntCase{"3 4", 3, "4"}, IntCase{"1+2, 5", 3, ", 5"}, IntCase{"4]", 4, "]"},
        IntCase{"1+2\n3", 3, "\n3"},
        // mod needs a blank behind it; otherwise the expression ends before it.
        IntCase{"7 mod(3)", 7, "mod(3)"},
        IntCase{"%0", 5, ""}, IntCase{"%%0", 42, ""}, IntCase{"%[2+3] + 1", 43, ""},
        IntCase{"[1+2]*3", 9, ""}, IntCase{"%0 %5", 5, "%5"},
        IntCase{"2147483647+1", INT_MIN, ""}, IntCase{"-2147483648-1", INT_MAX, ""},
        IntCase{"65536*65536", 0, ""}, IntCase{"4294967297", 1, ""},
        IntCase{"123456789012345678", static_cast<int32_t>(123456789012345678 & 0xFFFFFFFF), ""}));

TEST_F(ExpressionTest, DivisionOfTheSmallestValueByMinusOneWraps) {
    // The divisor has to come from a variable, because a written "/-1" would be read as a division
    // by 0 followed by a subtraction. The plain C++ quotient INT_MIN / -1 overflows int32_t, so
    // the reader must handle this pair itself for both operators.
    Load("%2/%3,%2 mod %3");
    NumberVariable(2) = INT_MIN;
    NumberVariable(3) = -1;
    EXPECT_EQ(ReadIntExpr(), INT_MIN);
    ExpectComma();
    EXPECT_EQ(ReadIntExpr(), 0);
}

TEST_F(ExpressionTest, ResultIsKeptAsTheLastExpressionValue) {
    Load("6*7");
    ReadIntExpr();
    EXPECT_EQ(Variables().lastExpressionValue, 42);
}

TEST_F(ExpressionTest, NumericAliasesAreLowerCaseWords) {
    // The script writes "Ten" while the alias is added as "ten"; both spellings must find it,
    // giving 10*2 + 10 = 30.
    Load("Ten*2+ten");
    AddNumericAlias("ten", 10);
    EXPECT_EQ(ReadIntExpr(), 30);
}

TEST_F(ExpressionTest, ArrayElementsAreRowMajor) {
    // With four elements to a row, [2][3] is at 2*4 + 3 = 11 and [2][0] at 2*4 + 0 = 8. The second
    // reference also shows that a subscript may be an expression with blanks around it. The sum is
    // 77 + 3 = 80.
    Load("?1[2][3] + ?1[ 1 + 1 ][ 0 ]");
    EXPECT_EQ(DeclaredArray(kArray).values.size(), 12u);
    SetArrayElement(kArray, {2, 3}, 77);
    SetArrayElement(kArray, {2, 0}, 3);
    EXPECT_EQ(DeclaredArray(kArray).values[11], 77);
    EXPECT_EQ(DeclaredArray(kArray).values[8], 3);
    EXPECT_EQ(ReadIntExpr(), 80);
}

TEST_F(ExpressionTest, ArrayRowReferenceLeavesOutTheLastSubscript) {
    // The text starts at the array number, without the '?' that introduces an element inside an
    // expression. For this two-dimensional array a row needs one subscript, and reading must stop
    // before the comma.
    Load("1[1], 9");
    ArrayRef ref = ReadArrayRef(ArrayRefMode::Row);
    EXPECT_EQ(ref.number, kArray);
    EXPECT_EQ(ref.subscripts, std::vector<int32_t>{1});
    EXPECT_EQ(Rest(), ", 9");
}

struct FatalCase {
    const char* text;
    const char* caption;
    const char* message;
};

class IntExpressionErrorTest : public ExpressionTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(IntExpressionErrorTest, ReportsTheEngineMessage) {
    // The read is passed as a callable because FatalOf has to load the text first and then run the
    // reader where the fatal exit is caught.
    FatalReport report = FatalOf(GetParam().text, [] { ReadIntExpr(); });
    EXPECT_EQ(report.caption, GetParam().caption) << GetParam().text;
    EXPECT_EQ(report.text, GetParam().message) << GetParam().text;
}

// The wording depends on where reading fails: "1+" at the end of the text is a wrong expression,
// but "1+, 2" meets a comma where a number should be and is a syntax error. A literal of 19 digits
// is refused, while the 18 digits among the valid cases are accepted and wrapped. An array number
// beyond the variable range, as in "?9999[0]", is reported as undeclared, not as out of range.
INSTANTIATE_TEST_SUITE_P(
    Readers, IntExpressionErrorTest,
    ::testing::Values(
        FatalCase{"1/0", "０除算エラー", "０で除算しました。"},
        FatalCase{"1 mod (2-2)", "０除算エラー", "０で剰余演算しました。"},
        // "x/-1" reads as x/0 - 1.
        FatalCase{"4/-1", "０除算エラー", "０で除算しました。"},
        FatalCase{"(1+2", "エラー", "式のカッコの対応が間違っています"},
        FatalCase{"1+2)", "エラー", "式のカッコの対応が間違っています"},
        FatalCase{"1 (2)", "エラー", "式のカッコの対応が間違っています"},
        FatalCase{"*3", "エラー", "式が間違っています"}, FatalCase{"+3", "エラー", "式が間違っています"},
        FatalCase{"1+", "エラー", "式が間違っています"}, FatalCase{"", "エラー", "式が間違っています"},
        FatalCase{"()", "エラー", "式が間違っています"}, FatalCase{")(", "エラー", "式が間違っています"},
        FatalCase{"mod 3", "エラー", "式が間違っています"},
        FatalCase{"1+, 2", "構文エラー", "数字がくるべきところに数字がありません。"},
        FatalCase{"nothing", "構文エラー", "数字がくるべきところに数字がありません。"},
        FatalCase{"1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
        FatalCase{"%4096", "エラー", "変数番号が範囲外をさしています。"},
        FatalCase{"%-1", "エラー", "変数番号が範囲外をさしています。"},
        FatalCase{"[1+2", "エラー", "数値の記述に間違いがあります"},
        FatalCase{"?1[3][0]", "エラー", "配列の添字が宣言された範囲を超えています（第1次元 最大値2 指定値3）"},
        FatalCase{"?1[0][-1]", "エラー", "配列の添字が宣言された範囲を超えています（第2次元 最大値3 指定値-1）"},
        FatalCase{"?1[0]", "エラー", "配列の添字指定が間違っています。"},
        FatalCase{"?1[0][0][0]", "エラー", "配列の添字指定が間違っています。"},
        FatalCase{"?2[0]", "エラー", "未宣言の配列変数を使いました。"},
        FatalCase{"?9999[0]", "エラー", "未宣言の配列変数を使いました。"},
        FatalCase{"?1[0 1][0]", "エラー", "配列変数指定が間違っています。"}));

// An expression read again is taken from its decoded form: with today's values of its
// variables, and as an error once one of them no longer exists.
TEST_F(ExpressionTest, AnExpressionReadAgainTakesTodaysVariablesAndTheirRange) {
    Load("%5-%0*%5, 1");
    EXPECT_EQ(ReadIntExpr(), 42 - 5 * 42);
    // Going back to the same position makes the reader meet the same expression again. A result
    // kept from the first pass would still be -168, whereas the new values give 7 - 2*7 = -7.
    Script().position = 0;
    NumberVariable(0) = 2;
    NumberVariable(5) = 7;
    EXPECT_EQ(ReadIntExpr(), 7 - 2 * 7);
    EXPECT_EQ(Rest(), ", 1");
    Script().position = 0;
    // After this call %5 no longer exists, so a decoded form that skipped the range test would
    // reach outside the variables.
    AllocateVariables(5, 2);
    FatalReport report = ExpectFatal([] { ReadIntExpr(); });
    EXPECT_EQ(report.text.substr(0, report.text.find("\n\n")), "変数番号が範囲外をさしています。");
}

TEST_F(ExpressionTest, RunawayNestingIsAnErrorNotACrash) {
    // Each '%' opens another level of reading, so without a depth limit this text would use up the
    // stack.
    FatalReport report = FatalOf(std::string(100000, '%') + "0", [] { ReadIntExpr(); });
    EXPECT_EQ(report.text, "式が間違っています");
    // The failed read left through an exception many levels deep. If the depth were not counted
    // back on the way out, even this shallow text would be refused; it must give 1 + 42 = 43.
    Load("[[1]]+%%0");
    EXPECT_EQ(ReadIntExpr(), 43);  // the guard unwound with the error
}

TEST_F(ExpressionTest, TermReadsASignedLiteral) {
    // In a term the minus belongs to the literal, unlike in an expression, where it is a
    // subtraction from 0. That is why the refused literal below is quoted with its sign.
    Load("-12 ,");
    EXPECT_EQ(ReadIntTerm(), -12);
    EXPECT_EQ(Rest(), ",");
    FatalReport report = FatalOf("-1234567890123456789", [] { ReadIntTerm(); });
    EXPECT_EQ(report.text, "数字が長すぎます。:-1234567890123456789");
}

struct StrCase {
    const char* text;
    const char* value;
    const char* rest;
};

class StrExpressionTest : public ExpressionTest, public ::testing::WithParamInterface<StrCase> {};

TEST_P(StrExpressionTest, ValueAndEndPosition) {
    Load(GetParam().text);
    AddStringAlias("greeting", "hi");
    // The reader returns CP932 bytes, so they are converted before being compared with the UTF-8
    // literals of the table.
    EXPECT_EQ(platform::Cp932ToUtf8(ReadStrExpr()), GetParam().value) << GetParam().text;
    EXPECT_EQ(Rest(), GetParam().rest) << GetParam().text;
}

// Operands continue only across a '+': "\"a\" \"b\"" ends after the first string and leaves the
// second for the next reader. Conditional strings count as one operand, so they can stand between
// other parts of a sum.
INSTANTIATE_TEST_SUITE_P(
    Readers, StrExpressionTest,
    ::testing::Values(StrCase{"\"abc\"", "abc", ""}, StrCase{"\"abc\" + $1", "abcdef", ""},
                      StrCase{"\"a\"+\"b\" +\"c\" , 1", "abc", ", 1"}, StrCase{"\"\"", "", ""},
                      StrCase{"$%0+$1", "def", ""},  // $5 is empty
                      StrCase{"Greeting+\"!\"", "hi!", ""}, StrCase{"\"日本語\"+$1", "日本語def", ""},
                      StrCase{"\"a\" \"b\"", "a", "\"b\""},
                      // Neither the file nor the label has been seen yet: the second operand.
                      StrCase{"\"<\"+(\"cg/a.bmp\")\"seen\"\"new\"+\">\"", "<new>", ""},
                      StrCase{"[*start] \"yes\" \"no\"", "no", ""}));

TEST_F(ExpressionTest, ConditionalStringsFollowTheNameLogs) {
    // The entries are logged with capitals and a backslash but looked up as "cg/a.bmp", "*Start"
    // and "*START", so case and kind of slash must not matter.
    RecordFile("CG\\A.BMP");
    NameLogs().labelLogOn = true;
    RecordLabel("start");
    // Each condition is followed by two operands, and the one not chosen must be stepped over too;
    // otherwise ExpectComma would fail. The third item picks its first operand, $1, and the fourth
    // its second, also $1, since "b" was not recorded; both give "def".
    Load("(\"cg/a.bmp\")\"seen\"\"new\", [*Start]\"yes\"\"no\", [\"*START\"]$1\"no\", (\"b\")\"x\"$1");
    EXPECT_EQ(ReadStrExpr(), "seen");
    ExpectComma();
    EXPECT_EQ(ReadStrExpr(), "yes");
    ExpectComma();
    EXPECT_EQ(ReadStrExpr(), "def");
    ExpectComma();
    EXPECT_EQ(ReadStrExpr(), "def");
}

TEST_F(ExpressionTest, StringOfExactly8190BytesIsAccepted) {
    std::string longest(8190, 'x');
    // The limit holds for a single literal and for a joined result alike: the second expression is
    // 8189 + 1 = 8190 bytes.
    Load("\"" + longest + "\",\"" + longest.substr(1) + "\"+\"y\"");
    EXPECT_EQ(ReadStrExpr(), longest);
    ExpectComma();
    EXPECT_EQ(ReadStrExpr().size(), 8190u);
}

TEST_F(ExpressionTest, LongerStringsAreRefused) {
    std::string longest(8190, 'x');
    // The two refusals differ: an overlong literal is a syntax error that quotes its first 8190
    // bytes, while an overlong sum of valid parts is a plain error without a quotation.
    FatalReport literal = FatalOf("\"" + longest + "y\"", [] { ReadStrExpr(); });
    EXPECT_EQ(literal.caption, "構文エラー");
    EXPECT_EQ(literal.text, "文字列が長すぎます。:" + longest);
    FatalReport joined = FatalOf("\"" + longest + "\"+\"y\"", [] { ReadStrExpr(); });
    EXPECT_EQ(joined.caption, "エラー");
    EXPECT_EQ(joined.text, "文字列が長すぎます。");
}

TEST_F(ExpressionTest, OverlongLiteralIsQuotedWithoutSplittingACharacter) {
    // Each 字 takes two bytes in CP932, so a cut at 8190 bytes would keep half of the first one.
    // The quotation must end at 8189 instead.
    std::string text = std::string(8189, 'x') + "字字";
    FatalReport report = FatalOf("\"" + text + "\"", [] { ReadStrExpr(); });
    EXPECT_EQ(report.text, "文字列が長すぎます。:" + std::string(8189, 'x'));
}

class StrExpressionErrorTest : public ExpressionTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(StrExpressionErrorTest, ReportsTheEngineMessage) {
    FatalReport report = FatalOf(GetParam().text, [] { ReadStrExpr(); });
    EXPECT_EQ(report.caption, GetParam().caption) << GetParam().text;
    EXPECT_EQ(report.text, GetParam().message) << GetParam().text;
}

// A literal that runs to the end of the text gets the same message as one broken by a newline. The
// last two cases lack the closing bracket, and the label form shares the message of the file form.
INSTANTIATE_TEST_SUITE_P(
    Readers, StrExpressionErrorTest,
    ::testing::Values(FatalCase{"\"ab\ncd\"", "構文エラー", "文字列中に改行が有ります。"},
                      FatalCase{"\"ab", "構文エラー", "文字列中に改行が有ります。"},
                      FatalCase{"unknown", "構文エラー", "文字列が来るべきところに文字列がありません。"},
                      FatalCase{"\"a\"+", "構文エラー", "文字列が来るべきところに文字列がありません。"},
                      FatalCase{"$4096", "エラー", "文字列変数番号が範囲外です。"},
                      FatalCase{"(\"a\" \"x\"\"y\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"},
                      FatalCase{"[*start \"x\"\"y\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"}));

TEST_F(ExpressionTest, TokensAreLowerCaseWordsWithBlanksSkipped) {
    Load("  Abc_12 \t, 12abc");
    EXPECT_EQ(ReadToken(), "abc_12");
    EXPECT_EQ(Rest(), ", 12abc");
    ExpectComma();
    EXPECT_EQ(ReadToken(), "");  // a word never starts with a digit
    // An empty token leaves the read position on the digit, so a caller has to treat it as "no
    // word here" and not simply ask for another token.
    EXPECT_EQ(Rest(), "12abc");
}

TEST_F(ExpressionTest, TokenOf254CharactersIsTheLongest) {
    std::string longest(254, 'a');
    Load(longest);
    EXPECT_EQ(ReadToken(), longest);
    FatalReport report = FatalOf(longest + "b", [] { ReadToken(); });
    EXPECT_EQ(report.caption, "命令エラー");
    EXPECT_EQ(report.text, "長すぎるトークンです:" + longest + "b");
}

TEST_F(ExpressionTest, CommaIsRequired) {
    Load(" \t, x");
    ExpectComma();
    EXPECT_EQ(Rest(), "x");
    FatalReport report = FatalOf(" x", [] { ExpectComma(); });
    EXPECT_EQ(report.caption, "構文エラー");
    EXPECT_EQ(report.text, "コンマが必要なところにコンマが有りません。");
}

TEST_F(ExpressionTest, SkipWhiteAlsoStepsOverNewlines) {
    Load(" \n\t\nx");
    // SkipBlanks returns the newline without consuming it, which lets a caller notice the end of a
    // line.
    EXPECT_EQ(SkipBlanks(), '\n');
    EXPECT_EQ(SkipWhite(), 'x');
}

TEST_F(ExpressionTest, ColoursAreSixHexDigits) {
    // A colour may be written bare or given by a string expression. The joined string is
    // "#ABCDEF99", of which the first six digits count; a '#' is required in the string form as
    // well.
    Load("#75fe1b,\"#ABCDEF\"+\"99\", $1");
    EXPECT_EQ(ReadColour(), 0x75FE1Bu);
    EXPECT_EQ(Rest(), ",\"#ABCDEF\"+\"99\", $1");
    ExpectComma();
    EXPECT_EQ(ReadColour(), 0xABCDEFu);
    for (const char* wrong : {"#12345g", "#123", "\"123456\"", "\"\""}) {
        FatalReport report = FatalOf(wrong, [] { ReadColour(); });
        EXPECT_EQ(report.caption, "構文エラー") << wrong;
        EXPECT_EQ(report.text, "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。") << wrong;
    }
}

TEST_F(ExpressionTest, FullWidthNumbersUseTheFullWidthMinus) {
    // In CP932 the full-width digit d is 0x82 followed by 0x4F + d, so 1, 0 and 5 end in 0x50,
    // 0x4F and 0x54.
    EXPECT_EQ(FullWidthNumber(-105), "\x81\x7C\x82\x50\x82\x4F\x82\x54");
    EXPECT_EQ(FullWidthNumber(0), "\x82\x4F");
}

class VariableTest : public ExpressionTest {};

TEST_F(VariableTest, LimitsClampEveryLimitedVariableAfterAStore) {
    Load("");
    SetVariableLimits(3, 0, 10);
    SetVariableLimits(6, -5, 5);
    // Writing through the reference does not clamp. The store to variable 4 then brings 3 and 6
    // back into their limits, though neither was its target.
    NumberVariable(3) = 50;
    NumberVariable(6) = -50;
    StoreNumber(4, 7);
    EXPECT_EQ(NumberVariable(3), 10);
    EXPECT_EQ(NumberVariable(6), -5);
    EXPECT_EQ(NumberVariable(4), 7);
    SetVariableLimits(3, 0, -1);  // an upper limit of -1 lifts the limits
    NumberVariable(3) = 50;
    EXPECT_EQ(ClampVariables(99), 99);
    EXPECT_EQ(NumberVariable(3), 50);
    EXPECT_EQ(Variables().limitedVariables, std::vector<int>{6});
}

TEST_F(VariableTest, ArrayRowFillsTheLastDimensionOnly) {
    Load("");
    // Row 1 begins at 1*4 = 4 and has places 4 to 7. Writing the fifth value would overwrite
    // element [2][0] at index 8.
    SetArrayRow(kArray, {1}, {5, 6, 7, 8, 9});  // a fifth value has no place in the row
    std::vector<int32_t> expected = {0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0};
    EXPECT_EQ(DeclaredArray(kArray).values, expected);
}

TEST_F(VariableTest, ArrayDeclarationErrors) {
    Load("");
    auto expectMessage = [this](auto action, const char* message) {
        FatalReport report = ExpectFatal(action);
        EXPECT_EQ(report.caption, "エラー");
        EXPECT_EQ(report.text.substr(0, report.text.find("\n\n")), message);
    };
    expectMessage([] { DeclareArray(kArray, {1}); }, "配列変数の二重宣言です。");
    expectMessage([] { DeclareArray(2, std::vector<int32_t>(21, 0)); }, "配列の添字指定が間違っています。");
    expectMessage([] { DeclareArray(2, {-1}); }, "配列の添字指定が間違っています。");
    // Each maximum stands for 65536 elements, so the product is 2^32, which a 32-bit count would
    // wrap to 0. The limit must be tested before such a product is relied on.
    expectMessage([] { DeclareArray(2, {65535, 65535}); }, "配列の要素数が多すぎます。");
    expectMessage([] { DeclareArray(4096, {1}); }, "変数番号が範囲外をさしています。");
    expectMessage([] { GetArrayElement(kArray, {1}); }, "配列の添字指定が間違っています。");
    expectMessage([] { StoreString(-1, "x"); }, "文字列変数番号が範囲外です。");
    // Twenty subscripts are the most accepted. That number 2 can still be declared, and is listed
    // once, shows that the refused declarations above left no trace.
    DeclareArray(2, std::vector<int32_t>(20, 0));
    EXPECT_EQ(Variables().declaredArrays, (std::vector<int>{kArray, 2}));
}

}  // namespace
}  // namespace zent::test
