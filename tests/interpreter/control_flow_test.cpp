/*
 * Runs small scripts through the interpreter and checks jumps, loops, conditions, the call stack
 * and the passing of arguments to subroutines. Scripts leave their results in number and string
 * variables, often as sums in which a skipped or repeated statement shows. Load installs a text
 * with cleared variables, so whatever a test presets, such as variables, limits or stack entries,
 * is set between Load and ExecuteScript. Several tests install one text after another or run a
 * statement on several passes, because statements are decoded once and then reused.
 */
#include <string>
#include <vector>

#include "host/core/engine/engine_state.h"
#include "host/interaction/text_output.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

// The text a script shows is recorded, never waited on.
class ControlFlowTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        ReleaseScreenSurfaces();
    }
};

// --- Jumps ---

TEST_F(ControlFlowTest, NestedSubroutinesReturnBehindTheirCalls) {
    // Each statement adds its own decimal digit: 1, then 100 from *b, 10 behind the inner call and
    // 1000 behind the outer one. A missed or repeated statement would change its digit in 1111.
    Run("gosub *a\n"
        "add %1, 1000\n"
        "teststop\n"
        "*a\n"
        "add %1, 1 : gosub *b : add %1, 10\n"
        "return\n"
        "*b\n"
        "add %1, 100\n"
        "return\n");
    EXPECT_EQ(N(1), 1111);
    EXPECT_EQ(Calls().depth, 0);
}

TEST_F(ControlFlowTest, TableGotoPicksTheLabelByIndex) {
    // Each branch ends in `teststop`, so a wrong jump cannot fall through into the next label and
    // hide behind its value.
    const std::string table =
        "tablegoto %0, *zero, *one, *two\n"
        "*zero\nmov %1, 10 : teststop\n"
        "*one\nmov %1, 11 : teststop\n"
        "*two\nmov %1, 12 : teststop\n";
    // A negative index takes the first label, just as 0 does.
    for (auto [index, expected] : std::vector<std::pair<int, int>>{{-3, 10}, {0, 10}, {1, 11}, {2, 12}}) {
        Run("mov %0, " + std::to_string(index) + "\n" + table);
        EXPECT_EQ(N(1), expected) << index;
    }
}

TEST_F(ControlFlowTest, SkipMovesByLines) {
    // Lines behind the skip add 1, 2 and 4.
    for (auto [lines, expected] : std::vector<std::pair<int, int>>{{0, 7}, {1, 7}, {2, 6}, {3, 4}}) {
        // The count starts from the line of the skip itself, so 1 is simply the next line, and 0
        // has the same effect here. With 2 the first add is passed over, which leaves 2 + 4 = 6.
        Run("skip " + std::to_string(lines) + "\nadd %1, 1\nadd %1, 2\nadd %1, 4\n");
        EXPECT_EQ(N(1), expected) << lines;
    }
}

TEST_F(ControlFlowTest, NegativeSkipRunsEarlierLinesAgainDownToTheFirstLine) {
    // The condition sends the script back to line one until %1 is 3. The second script does the
    // same over two lines, with the first line again as the target.
    Run("add %1, 1\n"
        "if %1 < 3 skip -1\n");
    EXPECT_EQ(N(1), 3);
    Run("add %1, 1\n"
        "add %2, 1\n"
        "if %2 < 3 skip -2\n");
    EXPECT_EQ(N(1), 3);
    EXPECT_EQ(N(2), 3);
}

TEST_F(ControlFlowTest, SkipBeyondTheScriptIsAnError) {
    for (const char* script : {"add %1, 1\nskip -3\n", "skip 1\n"}) {
        // LoadText is used instead of Load, which would put more lines behind the script and give
        // `skip 1` a place to land.
        LoadText(script);
        FatalReport report = RunLoadedFatal();
        EXPECT_EQ(report.caption, "構文エラー") << script;
        EXPECT_EQ(report.text, "SKIPがスクリプトの範囲を飛び出しました。") << script;
    }
}

// 'ミ' is 0x83 0x7E: its trail byte is the code of '~'.
TEST_F(ControlFlowTest, JumpForwardFindsTheNextMarkCharacter) {
    // A search by single bytes would stop at the trail byte of 'ミ' and run `mov %1, 7`, leaving 8.
    // Stepping by whole characters reaches the real mark and leaves 1.
    Run("jumpf\n"
        "ミmov %1, 7\n"
        "~add %1, 1\n");
    EXPECT_EQ(N(1), 1);
}

TEST_F(ControlFlowTest, JumpBackFindsTheLastMarkCharacter) {
    // Three passes from the mark give 3. Landing behind the trail byte of 'ミ' instead would run
    // the add of 100.
    Run("~add %1, 1\n"
        "ミadd %1, 100\n"
        "add %2, 1\n"
        "if %2 < 3 jumpb\n");
    EXPECT_EQ(N(1), 3);
}

TEST_F(ControlFlowTest, JumpsWithoutAMarkAreErrors) {
    // Both scripts hold the byte of '~' only as a trail byte, which must not count as a mark in
    // either direction.
    EXPECT_EQ(RunFatal("jumpf\nミ\n").text, "jumpf命令が~を見つけられませんでした。");
    EXPECT_EQ(RunFatal("ミ\njumpb\n").text, "jumpb命令が~を見つけられませんでした。");
}

// --- Loops ---

struct LoopCase {
    // The text up to the loop's end value or step; it may begin with other statements on the same
    // line.
    const char* header;
    int32_t iterations;
    int32_t sum;
    // What the loop variable holds after the loop, which is the first value past the end and not
    // the last one used.
    int32_t finalValue;
};

class LoopTest : public ControlFlowTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopTest, CountsSumsAndLeavesTheVariableBehindTheEnd) {
    Run(std::string(GetParam().header) +
        "\n"
        "add %2, 1 : add %3, %1\n"
        "next\n"
        "add %4, 1\n");
    EXPECT_EQ(N(2), GetParam().iterations);
    EXPECT_EQ(N(3), GetParam().sum);
    EXPECT_EQ(N(1), GetParam().finalValue);
    EXPECT_EQ(N(4), 1) << "the statement behind next runs once";
    EXPECT_EQ(Calls().depth, 0);
}

// With step -3 the passes see 10, 7, 4 and 1, sum 22, and the variable ends at -2. A loop whose
// start is already past its end runs no pass and keeps the start value. In the last row %0 is 1,
// so `%%0` is variable 1, running over 6 and 7.
INSTANTIATE_TEST_SUITE_P(Loops, LoopTest,
                         ::testing::Values(LoopCase{"for %1 = 1 to 5", 5, 15, 6}, LoopCase{"for %1 = 1 to 1", 1, 1, 2},
                                           LoopCase{"for %1 = 5 to 1", 0, 0, 5},
                                           LoopCase{"for %1 = 10 to 1 step -3", 4, 22, -2},
                                           LoopCase{"for %1 = 1 to 5 step -1", 0, 0, 1},
                                           LoopCase{"mov %0, 1 : for %%0 = 2*3 to 7", 2, 13, 8}));

// Statements are decoded once by position: a text installed after another runs its own
// words at the same positions, and an error in a word stays an error on every pass.
TEST_F(ControlFlowTest, AStatementRunsTheWordOfTheTextInstalledNow) {
    // `add` and `mov` have the same length, so every position agrees between the two texts. A
    // decoded `add` kept from the first would leave 15 in place of 5.
    Run("for %1 = 1 to 3\nadd %2, 5\nnext\n");
    ASSERT_EQ(N(2), 15);
    Run("for %1 = 1 to 3\nmov %2, 5\nnext\n");
    EXPECT_EQ(N(2), 5);
    const FatalReport report = RunFatal("for %1 = 1 to 3\nadd %2, 1\nnext\nunknownword\n");
    EXPECT_EQ(report.text, "不正な命令\"unknownword\"です。");
    EXPECT_EQ(N(2), 3);
    // The bad word now stands at the very start of the text, where the text before had a valid
    // `for`.
    EXPECT_EQ(RunFatal("unknownword\n").text, "不正な命令\"unknownword\"です。");
}

// A pass that takes an expression from its decoded form raises the arithmetic's errors where
// reading the text raises them: the same report, excerpt up to the read position included.
TEST_F(ControlFlowTest, AnErrorOnALaterPassIsReportedLikeOnTheFirst) {
    const std::string script = "for %1 = 1 to 3\nadd %3, 6 / %2 : sub %2, 1\nnext\n";
    const auto reportWithDivisor = [&](int32_t divisor) {
        Load(script);
        // Set after Load because loading clears the variables. A divisor of 0 fails on the first
        // pass; a divisor of 2 falls to 1 and then 0, so it fails on the third.
        NumberVariable(2) = divisor;
        // ExpectFatal is used without MessageOnly, so the comparison covers the script excerpt
        // behind the message too.
        return ExpectFatal([] { ExecuteScript(false); });
    };
    const FatalReport firstPass = reportWithDivisor(0);
    EXPECT_EQ(N(1), 1);
    const FatalReport thirdPass = reportWithDivisor(2);
    EXPECT_EQ(N(1), 3);
    EXPECT_EQ(thirdPass.caption, "０除算エラー");
    EXPECT_EQ(thirdPass.text, firstPass.text);
}

// The command function takes no arguments, so its calls are counted in a global that the test sets
// back to zero.
int gProbeCalls = 0;
int CommandProbe() {
    ++gProbeCalls;
    return 0;
}

// What a decoded statement's word names is kept with it until a command is registered.
TEST_F(ControlFlowTest, AStatementFindsACommandRegisteredAfterItWasRead) {
    // A word of its own for each run: a command stays registered for the life of the program.
    static int runs = 0;
    const std::string word = "probeword" + std::to_string(++runs);
    gProbeCalls = 0;
    Load(word + "\n");
    EXPECT_EQ(RunLoadedFatal().text, "不正な命令\"" + word + "\"です。");
    const CommandRow rows[] = {{word.c_str(), CommandProbe}};
    RegisterCommands(CommandGroup::Game, rows);
    // The same text is run again from its start without loading it anew, so the interpreter meets
    // a statement it has already read and found unknown.
    Script().position = 0;
    ExecuteScript(false);
    EXPECT_EQ(gProbeCalls, 1);
}

// A step is kept with the separators behind it: a text installed after another, whose
// statement behind the same step lies further on or is no statement, runs as it reads.
TEST_F(ControlFlowTest, AStepFindsTheStatementOfTheTextInstalledNow) {
    const std::pair<const char*, int32_t> texts[] = {{"for %1 = 1 to 3\n  add %2, 7\nnext\n", 21},
                                                     {"for %1 = 1 to 3\n:: add %2, 7\nnext\n", 21},
                                                     {"for %1 = 1 to 3\n;add %2, 7\nnext\n", 0}};
    for (const auto& [text, sum] : texts) {
        // This first run leaves decoded steps behind for the same positions. In the texts that
        // follow, the add is indented, stands behind empty statements, or is a comment that adds
        // nothing.
        Run("for %1 = 1 to 3\nadd %2, 5\nnext\n");
        ASSERT_EQ(N(2), 15);
        Run(text);
        EXPECT_EQ(N(2), sum) << text;
    }
}

// A statement read before asks what may claim its word as the first pass did: once a defsub
// names the word it calls the subroutine, and the word behind '_' stays the command.
TEST_F(ControlFlowTest, AStatementReadBeforeCallsTheSubroutineADefSubGaveItsWord) {
    // On the first pass `add` is still the command and makes %2 equal to 1. The two later passes
    // call *add, where `_add` puts the second argument, 1, into %3 each time, giving 2. Without
    // the underscore the subroutine would call itself.
    LoadText("*define\n"
             "for %1 = 1 to 3\n"
             "add %2, 1\n"
             "if %1 = 1 defsub add\n"
             "next\n"
             "game\n"
             "*add\n"
             "getparam %4, %5\n"
             "_add %3, %5\n"
             "return\n");
    // True runs the definition block. The text has no `teststop`, so it is `game` that ends the
    // run.
    ExecuteScript(true);
    EXPECT_EQ(N(2), 1);
    EXPECT_EQ(N(3), 2);
}

struct PassCase {
    // Placed inside a loop of three passes in which %1 takes the values 1, 2 and 3.
    const char* statements;
    int32_t sum;
};

class EveryPassTest : public ControlFlowTest, public ::testing::WithParamInterface<PassCase> {};

// Arguments with no decoded form (computed variable numbers, array elements, aliases, bracketed
// and long expressions, strings) are read on every pass: each of the three passes adds to %9
// what its statements find then.
TEST_P(EveryPassTest, ReadsTheArgumentsAgain) {
    LoadText("*define\nnumalias two, 2\ndim ?1[3]\ngame\n*start\nfor %1 = 1 to 3\n" + std::string(GetParam().statements) +
             "\nnext\nteststop\n");
    ExecuteScript(true);
    // The first run ends at `game`, so the second one has to be sent to the loop by its label.
    JumpToLabel("start");
    ExecuteScript(false);
    EXPECT_EQ(N(9), GetParam().sum);
}

// Each sum comes from %1 = 1, 2, 3: the array row adds 3 + 6 + 9 = 18, the long expression 5 + 10
// + 15 = 30. In the last row `len` sets %9 instead of adding to it, so 6 is the length of $1 after
// three times two characters.
INSTANTIATE_TEST_SUITE_P(Arguments, EveryPassTest,
                         ::testing::Values(PassCase{"mov %0, %1 + 10 : mov %%0, %1 * 2 : add %9, %%0", 12},
                                           PassCase{"mov ?1[%1], %1 * 3 : add %9, ?1[%1]", 18},
                                           PassCase{"add %9, two * %1", 12}, PassCase{"add %9, [%1 * 2]", 12},
                                           PassCase{"add %9, %1 + %1 + %1 + %1 + %1", 30},
                                           PassCase{"mov $1, $1 + \"ab\" : len %9, $1", 6}));

TEST_F(ControlFlowTest, NestedLoopsRunTheProductOfTheirCounts) {
    // Each `next` belongs to the innermost open loop, so the inner one starts afresh on every
    // outer pass and %3 reaches 3 * 4.
    Run("for %1 = 1 to 3\n"
        "for %2 = 1 to 4\n"
        "add %3, 1\n"
        "next\n"
        "next\n");
    EXPECT_EQ(N(3), 12);
    EXPECT_EQ(Calls().depth, 0);
}

TEST_F(ControlFlowTest, BreakLeavesAnEndlessLoop) {
    // With step 0 the variable stays at 0 and cannot pass the end, so `break` is the one way out.
    // It goes on behind `next` and takes the loop's frame off the stack.
    Run("for %1 = 0 to 5 step 0\n"
        "add %2, 1\n"
        "if %2 = 3 break\n"
        "next\n"
        "add %3, 1\n");
    EXPECT_EQ(N(2), 3);
    EXPECT_EQ(N(3), 1);
    EXPECT_EQ(Calls().depth, 0);
}

TEST_F(ControlFlowTest, BreakWithALabelJumpsThere) {
    // The loop ends in its fourth pass, so %1 keeps 4, and the jump to *out passes over `mov %2,
    // 99`.
    Run("for %1 = 1 to 9\n"
        "if %1 = 4 break *out\n"
        "next\n"
        "mov %2, 99\n"
        "*out\n"
        "add %3, 1\n");
    EXPECT_EQ(N(1), 4);
    EXPECT_EQ(N(2), 0);
    EXPECT_EQ(N(3), 1);
    EXPECT_EQ(Calls().depth, 0);
}

TEST_F(ControlFlowTest, LoopTestSeesTheClampedVariable) {
    Load("for %1 = 0 to 9 step 7\nadd %2, 1\nnext");
    // The third value would be 14 but is held at 10. That is still beyond 9, so the loop ends
    // after the passes with 0 and 7.
    SetVariableLimits(1, 0, 10);
    ExecuteScript(false);
    EXPECT_EQ(N(2), 2);
    EXPECT_EQ(N(1), 10);
}

// --- The call stack ---

TEST_F(ControlFlowTest, ReturnWithALabelDropsTheLoopFramesOfTheSubroutine) {
    // `return *done` is met inside two loops. It has to remove both loop frames and the entry of
    // the gosub, and go on at *done instead of behind the call, so %9 stays 0.
    Run("gosub *sub\n"
        "mov %9, 1\n"
        "*sub\n"
        "for %1 = 1 to 3\n"
        "for %2 = 1 to 3\n"
        "return *done\n"
        "*done\n");
    EXPECT_EQ(Calls().depth, 0);
    EXPECT_EQ(N(9), 0);
}

TEST_F(ControlFlowTest, NoReturnDropsTheLoopFramesAboveTheReturnPosition) {
    // `noreturn` removes the loop frame and the return position of *inner, leaving the one of
    // *outer. An offset into the script cannot be negative, which is what the last check relies
    // on.
    Run("gosub *outer\n"
        "*outer\n"
        "gosub *inner\n"
        "*inner\n"
        "for %1 = 1 to 3\n"
        "noreturn\n");
    ASSERT_EQ(Calls().depth, 1);
    EXPECT_GE(Calls().entries[0], 0);
}

TEST_F(ControlFlowTest, ReturnAfterRightClickShowsTheInterruptedWaitAgain) {
    Load("gosub *sub\nteststop\n*sub\nreturn");
    // These two fields are set by hand to stand for a right click that interrupted a wait. On
    // return the wait's character, here a backslash, has to appear once more.
    Calls().rightClickReturnPending = 1;
    Calls().interruptedWaitKind = 1;
    // The record of shown text is compared with its size from before the run, so lines already in
    // it do not matter.
    size_t shown = TextLinesShown().size();
    ExecuteScript(false);
    ASSERT_EQ(TextLinesShown().size(), shown + 1);
    EXPECT_EQ(TextLinesShown().back(), "\\");
    EXPECT_EQ(Calls().rightClickReturnPending, 0);
}

TEST_F(ControlFlowTest, ReturnToTheTextSubroutineMarkLeavesTheTextSubroutine) {
    Load("gosub *sub\nteststop\n*sub\nreturn");
    // The mark is set at depth 0. The gosub raises the depth to 1, and its return brings it back
    // to the mark, which has to clear the flag.
    Calls().inTextSubroutine = true;
    Calls().textSubroutineDepth = 0;
    ExecuteScript(false);
    EXPECT_FALSE(Calls().inTextSubroutine);
}

struct StackErrorCase {
    const char* script;
    int32_t presetDepth;  // filled with return positions before the script runs
    const char* message;
};

class StackErrorTest : public ControlFlowTest, public ::testing::WithParamInterface<StackErrorCase> {};

TEST_P(StackErrorTest, ReportsAStackError) {
    Load(GetParam().script);
    // An entry of 0 counts as a return position to the start of the script, so the preset part of
    // the stack looks like plain nested calls.
    for (int32_t i = 0; i < GetParam().presetDepth; ++i) Calls().entries[static_cast<size_t>(i)] = 0;
    Calls().depth = GetParam().presetDepth;
    FatalReport report = RunLoadedFatal();
    EXPECT_EQ(report.caption, "スタックエラー") << GetParam().script;
    EXPECT_EQ(report.text, GetParam().message) << GetParam().script;
}

// A loop frame is not a caller: `return`, `noreturn` and the argument commands still report a
// missing gosub when there is nothing but a loop on the stack. In the same way `next` inside a
// subroutine does not find a loop. A plain `return` from inside a loop has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    CallStack, StackErrorTest,
    ::testing::Values(
        StackErrorCase{"return", 0, "returnとgosub文が正しく対応していません。"},
        StackErrorCase{"return *x\n*x", 0, "returnとgosub文が正しく対応していません。"},
        StackErrorCase{"for %1 = 1 to 2\nreturn *x\n*x", 0, "returnとgosub文が正しく対応していません。"},
        StackErrorCase{"noreturn", 0, "noreturnとgosub文が正しく対応していません。"},
        StackErrorCase{"for %1 = 1 to 2\nnoreturn", 0, "noreturnとgosub文が正しく対応していません。"},
        StackErrorCase{"gosub *s\n*s\nfor %1 = 1 to 2\nreturn",
                       0,
                       "おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。"},
        StackErrorCase{"next", 0, "next文とfor文が正しく対応していません。"},
        StackErrorCase{"gosub *s\n*s\nnext", 0, "next文とfor文が正しく対応していません。"},
        StackErrorCase{"break", 0, "break文とfor文が正しく対応していません。"},
        StackErrorCase{"gosub *s\n*s", 1000, "gosub文のせいでスタックが溢れました。"},
        StackErrorCase{"for %1 = 1 to 2", 997, "for文のせいでスタックが溢れました。"},
        StackErrorCase{"getparam %1", 0, "getparamの呼び出し元がスタックにありません。"},
        StackErrorCase{"for %1 = 1 to 2\ngetparam2 %1", 0, "getparam2の呼び出し元がスタックにありません。"},
        StackErrorCase{"for %1 = 1 to 2\ngettag $1", 0, "gettagの呼び出し元がスタックにありません。"}));

TEST_F(ControlFlowTest, LoopFitsWhileThreeEntriesAreLeft) {
    Load("for %1 = 1 to 1\nnext");
    // At depth 996 the loop still fits, while at 997 the table above expects an overflow, so this
    // is the highest depth from which a loop can start.
    Calls().depth = 996;
    ExecuteScript(false);
    EXPECT_EQ(Calls().depth, 996);
}

TEST_F(ControlFlowTest, ForFormatErrors) {
    // In turn: a number instead of a variable, a missing equals sign, a wrong word for `to` and a
    // wrong word for `step`.
    for (const char* script : {"for 1 = 1 to 2", "for %1 1 to 2", "for %1 = 1 until 2", "for %1 = 1 to 2 stop 1"}) {
        FatalReport report = RunFatal(script);
        EXPECT_EQ(report.caption, "構文エラー") << script;
        EXPECT_EQ(report.text, "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。") << script;
    }
    // The form of this header is right, so the error is about the variable number and not about
    // the syntax.
    EXPECT_EQ(RunFatal("for %4096 = 1 to 2").text, "変数番号が範囲外をさしています。");
}

// --- Conditions ---

struct ConditionCase {
    const char* condition;
    bool runs;
};

class ConditionTest : public ControlFlowTest, public ::testing::WithParamInterface<ConditionCase> {};

// %1 = 0, %2 = 1, $1 = "abc" when the condition is read.
TEST_P(ConditionTest, RunsTheRestOfTheLineOnlyWhenItHolds) {
    // Both statements behind the condition depend on it, not just the first one; the add on the
    // next line must run either way.
    Run(std::string("mov %1, 0 : mov %2, 1 : mov $1, \"abc\"\n") + GetParam().condition +
        " mov %8, 1 : mov %9, 1\n"
        "add %7, 1\n");
    EXPECT_EQ(N(8), GetParam().runs ? 1 : 0) << GetParam().condition;
    EXPECT_EQ(N(9), GetParam().runs ? 1 : 0) << GetParam().condition;
    EXPECT_EQ(N(7), 1) << GetParam().condition;
}

// `notif` turns round each comparison, not the joined result. With %1 = 0 and %2 = 1, `notif %1 =
// 1 && %2 = 1` becomes true && false and does not hold, though the negated whole would. Likewise
// `notif %1 = 0 | %2 = 2` becomes false | true and holds. The forms & and && mean the same, as do
// | and ||.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ConditionTest,
    ::testing::Values(
        ConditionCase{"if %1 = 0", true}, ConditionCase{"if %1 == 1", false}, ConditionCase{"if %2 != 1", false},
        ConditionCase{"if %2 <> 0", true}, ConditionCase{"if %1 < 0", false}, ConditionCase{"if %1 <= 0", true},
        ConditionCase{"if %2 > 0", true}, ConditionCase{"if %2 >= 2", false}, ConditionCase{"if -1 < %1", true},
        ConditionCase{"if \"abc\" < \"abd\"", true}, ConditionCase{"if \"abc\" >= \"abc\"", true},
        ConditionCase{"if $1 = \"abc\"", true}, ConditionCase{"if \"ab\" < $1", true},
        ConditionCase{"if \"あ\" > \"z\"", true},  // bytes compare unsigned
        ConditionCase{"if %1 = 0 && %2 = 1", true}, ConditionCase{"if %1 = 0 & %2 = 0", false},
        ConditionCase{"if %1 <> 0 && %9999 = 1", false},  // the second term is never read
        ConditionCase{"if %1 = 1 || %2 = 1", true}, ConditionCase{"if %1 = 0 | %2 = 0", true},
        ConditionCase{"if %1 = 1 | %2 = 0", false}, ConditionCase{"notif %1 = 1", true},
        ConditionCase{"notif %1 = 0", false}, ConditionCase{"notif %1 = 1 && %2 = 2", true},
        ConditionCase{"notif %1 = 0 && %2 = 2", false}, ConditionCase{"notif %1 = 1 && %2 = 1", false},
        ConditionCase{"notif %1 = 0 | %2 = 2", true}));

TEST_F(ControlFlowTest, ConditionsAskTheNameLogs) {
    Load("if fchk \"bg\\a.bmp\" mov %1, 1\nif lchk *seen mov %2, 1\nif lchk *unseen mov %3, 1");
    // The logs are filled after loading and before the run, so the conditions find exactly these
    // two names.
    RecordFile("bg\\a.bmp");
    // Label logging is switched on before RecordLabel is called, so that the label is taken into
    // the log.
    NameLogs().labelLogOn = true;
    RecordLabel("seen");
    ExecuteScript(false);
    EXPECT_EQ(N(1), 1);
    EXPECT_EQ(N(2), 1);
    EXPECT_EQ(N(3), 0);
}

TEST_F(ControlFlowTest, ConditionErrors) {
    // One kind of joiner per condition is allowed, even when the earlier terms have settled the
    // result. The words `four` and `lab` begin like `fchk` and `lchk` but must not be taken for
    // them.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"if %1 = 0 | %2 = 0 & %3 = 0", "&と|は混在させないでください。"},
        {"if %1 = 0 && %2 = 0 || %3 = 0", "&と|は混在させないでください。"},
        {"if %1 goto *x", "if条件式が間違っています。"},
        {"if %1 ! 1 goto *x", "if条件式が間違っています。"},
        {"if four = 4 goto *x", "if条件式が間違っています。"},
        {"if lab = 4 goto *x", "if条件式が間違っています。"},
    };
    for (const auto& [script, message] : cases) {
        FatalReport report = RunFatal(script);
        EXPECT_EQ(report.caption, "エラー") << script;
        EXPECT_EQ(report.text, message) << script;
    }
}

TEST_F(ControlFlowTest, LogChecksAreRefusedInTheDefinitionBlock) {
    for (auto [script, message] : std::vector<std::pair<const char*, const char*>>{
             {"if fchk \"a\" mov %1, 1", "fchk条件式は、定義ブロックでは使えません。"},
             {"if lchk *a mov %1, 1", "lchk条件式は、定義ブロックでは使えません。"}}) {
        Load(script);
        // The flag is set by hand, so an ordinary run meets the condition as though it stood in
        // the definition block.
        Engine().definitionMode = true;
        EXPECT_EQ(RunLoadedFatal().text, message) << script;
    }
}

TEST_F(ControlFlowTest, LabelExistLooksUpTheLabelTable) {
    // Label names are compared without regard to case, and a label may be given bare or as a
    // string that includes the asterisk.
    Run("labelexist %1, *Here\n"
        "labelexist %2, *elsewhere\n"
        "labelexist %3, \"*HERE\"\n"
        "*here\n");
    EXPECT_EQ(N(1), 1);
    EXPECT_EQ(N(2), 0);
    EXPECT_EQ(N(3), 1);
}

// --- Arguments of the caller ---

class CallerArgumentTest : public ControlFlowTest {
protected:
    // `call` invokes the user command "mysub", whose body is `body` followed by return.
    void RunCall(const std::string& call, const std::string& body) {
        // The add to %20 stands right behind the call, so a value of 1 proves that `return` came
        // back to the place behind the arguments.
        Load(call + "\nadd %20, 1\nteststop\n*mysub\n" + body + "\nreturn\n");
        // Adding the name to the list is enough to make the word call the label of the same name;
        // no defsub has to run.
        Dispatcher().userCommands.push_back("mysub");
        ExecuteScript(false);
    }
    FatalReport RunCallFatal(const std::string& call, const std::string& body) {
        return MessageOnly(ExpectFatal([&] { RunCall(call, body); }));
    }
};

TEST_F(CallerArgumentTest, GetParamReadsEveryKindOfArgumentAndReturnsBehindThem) {
    size_t shown = TextLinesShown().size();
    // A label argument arrives as lower-case text with its asterisk. The forms `i%4` and `s%5`
    // receive the number of the caller's variable, 3 and 4, and not what it holds.
    RunCall("mysub 2+3, \"ab\"+\"c\", *Lab, %3, $4",  //
            "getparam %1, $2, $3, i%4, s%5");
    EXPECT_EQ(N(1), 5);
    EXPECT_EQ(S(2), "abc");
    EXPECT_EQ(S(3), "*lab");
    EXPECT_EQ(N(4), 3);
    EXPECT_EQ(N(5), 4);
    EXPECT_EQ(N(20), 1);
    EXPECT_EQ(TextLinesShown().size(), shown) << "return resumed inside the arguments";
    EXPECT_EQ(Calls().depth, 0);
}

TEST_F(CallerArgumentTest, StrictFormNeedsEveryArgument) {
    // The first argument is read without trouble. The error comes when the second destination
    // finds no comma behind the 5.
    FatalReport report = RunCallFatal("mysub 5", "getparam %1, %2");
    EXPECT_EQ(report.caption, "構文エラー");
    EXPECT_EQ(report.text, "コンマが必要なところにコンマが有りません。");
}

TEST_F(CallerArgumentTest, LenientFormFillsMissingArgumentsWithEmptyValues) {
    // The destinations hold old values on purpose: the missing arguments have to overwrite them
    // with 0 and an empty string.
    RunCall("mysub 5", "mov %2, 9 : mov $3, \"x\" : getparam2 %1, %2, $3");
    EXPECT_EQ(N(1), 5);
    EXPECT_EQ(N(2), 0);
    EXPECT_EQ(S(3), "");
    EXPECT_EQ(N(20), 1);
    // This form also accepts arguments that are not separated by a comma.
    RunCall("mysub 5 \"a\"", "getparam2 %1, $2");
    EXPECT_EQ(S(2), "a");
}

TEST_F(CallerArgumentTest, WrongDestinationsAndArguments) {
    // The first two bodies have a destination that cannot be read at all. The next two ask for a
    // variable but are given a constant or one of the wrong type, and the last two name variables
    // beyond the range.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"mysub 1", "getparam x%1", "getparam指定が間違っています。"},
        {"mysub 1", "getparam2 i1", "getparam2指定が間違っています。"},
        {"mysub 1", "getparam i%1", "数字変数があるべきところで数字変数がありません"},
        {"mysub %1", "getparam s%1", "文字列変数があるべきところで文字列変数がありません"},
        {"mysub 1", "getparam %4096", "変数番号が範囲外をさしています。"},
        {"mysub 1", "getparam $4096", "文字列変数番号が範囲外です。"},
    };
    for (const auto& [call, body, message] : cases) EXPECT_EQ(RunCallFatal(call, body).text, message) << body;
}

class TagTest : public ControlFlowTest {
protected:
    // Runs `command` with the call stack pointing at the tag line of the script.
    void RunOverTag(const std::string& command, const std::string& tagLine) {
        Load(command + "\nteststop\n" + tagLine + "\n");
        // The stack is made to look as if a call had been made just before the tag line. OffsetOf
        // takes the first match, so the tag text must not occur in `command` itself. The
        // `teststop` between them keeps the tag from being run.
        Calls().entries[0] = OffsetOf(tagLine);
        Calls().depth = 1;
        ExecuteScript(false);
    }
    // The rest of the line where return resumes.
    static std::string RestAtReturn() {
        // The tag command moves this entry past the tag it has read, so the text from here on
        // shows how much it took. The bytes are compared without conversion, which is enough for
        // the plain ASCII remainders used here.
        std::string rest(Script().Data() + Calls().entries[0]);
        return rest.substr(0, rest.find('\n'));
    }
};

TEST_F(TagTest, ElementsAreCutAtSlashesWithoutSplittingCharacters) {
    // '‐' is 0x81 0x5D and 'ー' 0x81 0x5B: their trail bytes are the codes of ']' and '['.
    RunOverTag("gettag $1, %2, $3, $4, %5", "[abc/ 12 /ア‐ー]rest");
    EXPECT_EQ(S(1), "abc");
    EXPECT_EQ(N(2), 12);
    EXPECT_EQ(S(3), "ア‐ー");
    EXPECT_EQ(S(4), "");
    EXPECT_EQ(N(5), 0);
    EXPECT_EQ(RestAtReturn(), "rest");
}

TEST_F(TagTest, SingleElementTagLeavesLaterDestinationsEmpty) {
    // The second closing bracket is taken along with the tag, so the rest is `x`. The old text in
    // $2 must not survive a tag that has no second element.
    RunOverTag("mov $2, \"old\" : gettag $1, $2", "[abc]]x");
    EXPECT_EQ(S(1), "abc");
    EXPECT_EQ(S(2), "");
    EXPECT_EQ(RestAtReturn(), "x");
}

TEST_F(TagTest, NoTagGivesEmptyValues) {
    // Without an opening bracket nothing is taken from the line, so the return position stays at
    // its start while the destinations are still emptied.
    RunOverTag("mov %1, 3 : gettag $1, %1", "plain");
    EXPECT_EQ(S(1), "");
    EXPECT_EQ(N(1), 0);
    EXPECT_EQ(RestAtReturn(), "plain");
}

TEST_F(TagTest, WrongDestinationIsAnError) {
    // An array element is refused as a destination even though the tag itself is well formed.
    EXPECT_EQ(MessageOnly(ExpectFatal([&] { RunOverTag("gettag ?1", "[a]"); })).text, "gettag指定が間違っています。");
}

}  // namespace
}  // namespace zent::test
