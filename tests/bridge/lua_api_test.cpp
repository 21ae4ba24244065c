/*
 * Drives the ZT functions from two sides: as words of a running script, defined with LuaCommand
 * and started by Run or Load, and as plain Lua text through Lua and LuaErrorOf. Results are read
 * back from the numeric variables N, the string variables S, the script position and the call
 * stack. Two kinds of failure are kept apart: a Lua error, which pcall catches and LuaErrorOf
 * returns as text, and a fatal error, which ends the run and is read from a FatalReport with its
 * caption and text.
 */
#include <string>

#include "host/app/interpreter.h"
#include "host/core/script/call_stack.h"
#include "host/core/state/input_state.h"
#include "tests/bridge/lua_fixture.h"

namespace zent::test {
namespace {

using LuaApiTest = LuaFixture;

struct ArgumentCase {
    const char* call;
    const char* message;
};

TEST_F(LuaApiTest, WrongArgumentsRaiseTheFunctionsOwnTextAndDoNothing) {
    const ArgumentCase cases[] = {
        {"ZTGoto({})", "ZTGotoの引数が間違っています。ZTGoto(labelstr)"},
        {"ZTGosub()", "ZTGosubの引数が間違っています。ZTGosub(labelstr)"},
        {"ZTExec(nil)", "ZTExecの引数が間違っています。ZTExec(script) scriptには一命令だけ与えてください。"},
        {"ZTSystemCall(true)", "ZTSystemCallの引数が間違っています。ZTSystemCall(str)"},
        {"ZTGetIntValue('x')", "ZTGetIntValueの引数が間違っています。ZTGetIntValue(valuenum)"},
        {"ZTSetIntValue(1, 'x')", "ZTSetIntValueの引数が間違っています。ZTSetIntValue(valuenum,value)"},
        {"ZTSetIntValue({}, 5)", "ZTSetIntValueの引数が間違っています。ZTSetIntValue(valuenum,value)"},
        {"ZTGetStrValue({})", "ZTGetStrValueの引数が間違っています。ZTGetStrValue(valuenum)"},
        {"ZTSetStrValue(1, {})", "ZTSetStrValueの引数が間違っています。ZTSetStrValue(valuenum,str)"},
    };
    // Taken before the calls, because a rejected ZTGoto, ZTGosub or ZTExec must leave the script
    // where it was.
    const int32_t position = Script().position;
    for (const ArgumentCase& c : cases) EXPECT_EQ(LuaErrorOf(c.call), c.message) << c.call;
    // Variable 1 is the target of the rejected ZTSetIntValue(1, 'x') and ZTSetStrValue(1, {}), so
    // a write made before the argument check would show here.
    EXPECT_EQ(N(1), 0);
    EXPECT_EQ(S(1), "");
    EXPECT_EQ(Script().position, position);
}

TEST_F(LuaApiTest, ALuaCommandReadsItsLineAndTheScriptGoesOnBehindIt) {
    LuaCommand("pick",
               "local n = ZTPopInt() ZTPopComma() local s = ZTPopStr() ZTPopComma()"
               " local r = ZTPopIntRef() ZTPopComma() local q = ZTPopStrRef() ZTPopComma()"
               " local l = ZTPopLabel() ZTPopComma() local id = ZTPopID()"
               " ZTSetIntValue(1, n) ZTSetStrValue(1, s) ZTSetIntValue(2, r) ZTSetIntValue(3, q)"
               " ZTSetStrValue(2, l) ZTSetStrValue(3, id)");
    // The pops consume this line from left to right. 3 + 4 is evaluated to 7 and "あい" + $9 to
    // "あいう", while %5 and $6 yield the variable numbers 5 and 6, not their contents. The last mov
    // runs only if the pops stop exactly at the colon.
    Run("mov $9, \"う\" : pick 3 + 4, \"あい\" + $9, %5, $6, *Place, Word : mov %9, 1");
    EXPECT_EQ(N(1), 7);
    EXPECT_EQ(S(1), "あいう");
    EXPECT_EQ(N(2), 5);
    EXPECT_EQ(N(3), 6);
    // Labels and words come back in lower case: *Place gives *place and Word gives word.
    EXPECT_EQ(S(2), "*place");
    EXPECT_EQ(S(3), "word");
    EXPECT_EQ(N(9), 1);
}

struct CommaCase {
    const char* line;
    int32_t second;  // %2 afterwards: the optional argument, or -1 without one
};

// The check moves past blanks but leaves the comma for ZTPopComma.
TEST_F(LuaApiTest, CheckCommaTellsWhetherAnOptionalArgumentFollows) {
    // The check is asked twice in a row on purpose: if the first one consumed the comma, the
    // second would be false and %2 would stay -1.
    LuaCommand("opt",
               "ZTSetIntValue(1, ZTPopInt()) local second = -1"
               " if ZTCheckComma() and ZTCheckComma() then ZTPopComma() second = ZTPopInt() end"
               " ZTSetIntValue(2, second)");
    for (const CommaCase& c : {CommaCase{"opt 1  , 2", 2}, CommaCase{"opt 1,\t3", 3}, CommaCase{"opt 1\t ,4", 4},
                               CommaCase{"opt 1", -1}, CommaCase{"opt 1 : mov %3, 3", -1}}) {
        Run(c.line);
        EXPECT_EQ(N(1), 1) << c.line;
        EXPECT_EQ(N(2), c.second) << c.line;
    }
    // Set only by the mov behind the colon in the last case, so a failed check must not swallow
    // the command separator.
    EXPECT_EQ(N(3), 3);
}

struct FatalCase {
    const char* script;
    const char* caption;
    const char* message;
};

TEST_F(LuaApiTest, ScriptErrorsInsideLuaFunctionsAreFatal) {
    LuaCommand("intref", "ZTPopIntRef()");
    LuaCommand("strref", "ZTPopStrRef()");
    LuaCommand("jump", "ZTGoto('*nowhere')");
    LuaCommand("back", "ZTReturn()");
    LuaCommand("sys", "ZTSystemCall('bogus')");
    // A string variable number out of range is fatal, while the same mistake with a numeric
    // variable raises a Lua error that a script can catch.
    LuaCommand("getstr", "ZTGetStrValue(4096)");
    LuaCommand("setstr", "ZTSetStrValue(-1, 'x')");
    const FatalCase cases[] = {
        {"intref $1", "エラー", "数値変数が来るべきところに数値変数が来ませんでした。"},
        {"strref 5", "エラー", "文字列変数が来るべきところに文字列変数が来ませんでした。"},
        {"jump", "ラベルエラー", "ラベル*nowhereは存在しません"},
        {"back", "スタックエラー", "returnとgosub文が正しく対応していません。"},
        {"sys", "エラー", "システムコールの文字列が不正です。"},
        {"getstr", "エラー", "文字列変数番号が範囲外です。"},
        {"setstr", "エラー", "文字列変数番号が範囲外です。"},
    };
    for (const FatalCase& c : cases) {
        FatalReport report = RunFatal(c.script);
        EXPECT_EQ(report.caption, c.caption) << c.script;
        EXPECT_EQ(report.text, c.message) << c.script;
    }
}

TEST_F(LuaApiTest, GotoPassesOverTheFirstCharacterOfItsLabel) {
    LuaCommand("jump", "ZTGoto(zt_target)");
    // The first character is dropped whatever it is, and the rest is matched without regard to
    // case, so all three targets reach *abc. For あ the two CP932 bytes count as one character.
    for (const char* target : {"*abc", "#ABC", "あabc"}) {
        Lua(std::string("zt_target = '") + target + "'");
        Run("jump\nmov %1, 1\n*abc\nmov %2, 2");
        // mov %1 stands between the jump and the label, so 0 shows that it was passed over.
        EXPECT_EQ(N(1), 0) << target;
        EXPECT_EQ(N(2), 2) << target;
    }
}

TEST_F(LuaApiTest, GosubAndReturnComeBackBehindTheCommand) {
    LuaCommand("call", "ZTGosub('*sub')");
    LuaCommand("back", "ZTReturn()");
    // The jump to *sub sets %1 to 5, then back resumes behind the word call, where %2 becomes 5 +
    // 1 = 6. teststop keeps the script from running into *sub a second time, where back would have
    // no frame left.
    Run("call : mov %2, %1 + 1\nteststop\n*sub\nmov %1, 5\nback");
    EXPECT_EQ(N(1), 5);
    EXPECT_EQ(N(2), 6);
    EXPECT_EQ(Calls().depth, 0);
}

TEST_F(LuaApiTest, GosubOnAFullStackFailsBeforeItLooksAtItsArgument) {
    // With room on the stack the table would raise the usage text; here the overflow is reported
    // instead, so the depth is checked first.
    LuaCommand("call", "ZTGosub({})");
    Calls().depth = kCallStackSize;
    FatalReport report = RunFatal("call");
    EXPECT_EQ(report.caption, "スタックエラー");
    EXPECT_EQ(report.text, "ZTGosubのせいでスタックが溢れました。");
}

TEST_F(LuaApiTest, ReturnIntoALoopFrameFailsAndStaysWhereItWas) {
    LuaCommand("back", "ZTReturn()");
    Load("back\nmov %1, 1");
    Calls().depth = 4;
    // The top entry lies at depth - 1, so with a depth of 4 this is the one ZTReturn examines.
    Calls().entries[3] = -1;  // the top of a for frame
    FatalReport report = RunLoadedFatal();
    EXPECT_EQ(report.caption, "スタックエラー");
    EXPECT_EQ(report.text,
              "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。");
    // The position is just behind the four letters of back, and the depth is unchanged: a refused
    // return neither jumps nor pops.
    EXPECT_EQ(Script().position, OffsetOf("back") + 4);
    EXPECT_EQ(Calls().depth, 4);
}

TEST_F(LuaApiTest, ExecRunsOneCommandAndTheScriptGoesOn) {
    LuaCommand("ex", "ZTExec('mov %1, 42')");
    // %2 copies 42 only if the command given to ZTExec has finished before the script moves on.
    Run("ex : mov %2, %1");
    EXPECT_EQ(N(1), 42);
    EXPECT_EQ(N(2), 42);
}

TEST_F(LuaApiTest, ExecOfAJumpKeepsTheJump) {
    LuaCommand("ex", "ZTExec('goto *far')");
    // After an ordinary command the script goes on behind ex. After a goto the new position must
    // win, or mov %1 would run.
    Run("ex\nmov %1, 1\n*far\nmov %2, 2");
    EXPECT_EQ(N(1), 0);
    EXPECT_EQ(N(2), 2);
}

TEST_F(LuaApiTest, ExecTakesAtMost1500Bytes) {
    // 'mov $1, "' and the closing quote are 10 bytes.
    Lua("ZTExec('mov $1, \"' .. string.rep('a', 1490) .. '\"')");
    EXPECT_EQ(S(1), std::string(1490, 'a'));
    // One more letter makes 1501 bytes. The text is refused before it runs, so $2 stays empty.
    EXPECT_EQ(LuaErrorOf("ZTExec('mov $2, \"' .. string.rep('a', 1491) .. '\"')"), "ZTExecに与える文字列が長すぎます。");
    EXPECT_EQ(S(2), "");
}

TEST_F(LuaApiTest, AnErrorInsideExecNamesTheCommandText) {
    LuaCommand("ex", "ZTExec('bogus 1')");
    Load("ex");
    FatalReport report = ExpectFatal([] { ExecuteScript(false); });
    EXPECT_EQ(report.text, "不正な命令\"bogus\"です。\n\nZTExec呼び出し:bogus 1");
}

TEST_F(LuaApiTest, SystemCallSkipOffEndsSkipAndAutoMode) {
    // The two flags live in separate states, and both are raised first so that a single call must
    // clear both.
    Interpreter().skipMode = true;
    Input().autoMode = true;
    Lua("ZTSystemCall('skipoff')");
    EXPECT_FALSE(Interpreter().skipMode);
    EXPECT_FALSE(Input().autoMode);
}

TEST_F(LuaApiTest, VariablesRoundTripAndKeepTheirLimits) {
    // Holds variable 3 between 0 and 10, so storing 50 leaves 10. Variable 1 has no limit and
    // keeps -5.
    SetVariableLimits(3, 0, 10);
    Lua("ZTSetIntValue(1, -5) ZTSetIntValue(3, 50) ZTSetStrValue(4, 'あいう')"
        " ZTSetIntValue(2, ZTGetIntValue(1) * 2) ZTSetStrValue(5, ZTGetStrValue(4) .. '!')");
    EXPECT_EQ(N(1), -5);
    EXPECT_EQ(N(2), -10);
    EXPECT_EQ(N(3), 10);
    EXPECT_EQ(S(4), "あいう");
    EXPECT_EQ(S(5), "あいう!");
}

TEST_F(LuaApiTest, NumericVariablesOutOfRangeRaiseLuaErrors) {
    EXPECT_EQ(LuaErrorOf("ZTGetIntValue(4096)"), "ZTGetIntValueの変数番号が有効な領域を超えています。4096");
    EXPECT_EQ(LuaErrorOf("ZTSetIntValue(-1, 3)"), "ZTSetIntValueの変数番号が有効な領域を超えています。-1");
    // 4095 is the last valid number, and an empty text means that no error was raised.
    EXPECT_EQ(LuaErrorOf("ZTGetIntValue(4095)"), "");
}

}  // namespace
}  // namespace zent::test
