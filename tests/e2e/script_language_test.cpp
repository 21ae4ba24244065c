#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// A script hands its result out in a csv file that the test reads back.
const char kReportResult[] = "csvopen \"result.csv\",\"w\"\ncsvwrite $9\ncsvclose\nend\n";

std::string Game(const std::string& body) { return "*define\ngame\n*start\n" + body; }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct ReportCase {
    const char* name;
    std::string body;  // leaves its result in $9
    const char* result;
};

TEST(ScriptLanguage, ComputesResultsThroughLoopsSubroutinesAndStrings) {
    const std::vector<ReportCase> cases = {
        {"for with a negative step, early break and nested subroutines",
         "for %2 = 10 to 1 step -2\n"
         "gosub *outer\n"
         "if %2 = 4 break\n"
         "next\n"
         "itoa $1, %1 : itoa $2, %2 : mov $9, $1 + \"_\" + $2\n" +
             std::string(kReportResult) +
             "*outer\n"
             "add %1, %2 : gosub *inner\n"
             "return\n"
             "*inner\n"
             "mul %1, 2\n"
             "return\n",
         "256_4"},
        {"counted loop run by skip and jumpb",
         "~inc %1\n"
         "if %1 < 5 jumpb\n"
         "add %2, 1\n"
         "if %2 < 3 skip -3\n"
         "itoa $9, %1 * 10 + %2\n" +
             std::string(kReportResult),
         "73"},
        {"Shift-JIS text cut by mid and split",
         "mid $1, \"あいう\", 2, 2\n"
         "split \"ソ,ミ\", \",\", $2, $3\n"
         "mov $9, $1 + $3 + $2\n" +
             std::string(kReportResult),
         "いミソ"},
    };
    for (const ReportCase& c : cases) {
        GameFolder game;
        game.WriteScript("0.txt", Game(c.body));
        RunResult r = RunEngine(game);
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
        EXPECT_EQ(platform::Cp932ToUtf8(game.ReadBytes("result.csv")), c.result) << c.name;
    }
}

TEST(ScriptLanguage, RunsToEndWithoutMessages) {
    GameFolder game;
    game.WriteScript("0.txt", Game("for %1 = 1 to 100 : next\n"
                                   "if %1 = 101 && \"a\" < \"b\" end\n"
                                   "goto *unexpected\n"));
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(ScriptLanguage, CallStackFaultsAreStackErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Leaving a subroutine by a label takes its loops with it: nothing is left to return to.
        {"gosub *sub\n"
         "*back\n"
         "return\n"
         "*sub\n"
         "for %1 = 1 to 3\n"
         "for %2 = 1 to 3\n"
         "return *back\n",
         "スタックエラー: returnとgosub文が正しく対応していません。"},
        {"gosub *sub\n*sub\nfor %1 = 1 to 3\nreturn\n",
         "スタックエラー: おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。"},
        {"getparam %1\n", "スタックエラー: getparamの呼び出し元がスタックにありません。"},
        {"for %1 = 1 to 2\ngettag $1\n", "スタックエラー: gettagの呼び出し元がスタックにありません。"},
        {"mov %1, 1 : div %1, 0\n", "０除算エラー: ０で除算しました。"},
    };
    for (const auto& [body, message] : cases) {
        GameFolder game;
        game.WriteScript("0.txt", Game(body));
        RunResult r = RunEngine(game);
        EXPECT_EQ(r.exitCode, 1) << body;
        EXPECT_EQ(FirstLine(r.err), message) << body;
    }
}

// The text subroutine of `pretextgosub` hears of every tag: [..] always, 【..】 with
// `zenkakko`, and a tag behind a page end on the same line with `pagetag`. It adds what
// `gettag` finds (only a "[[..]]" pair, which 【..】 becomes, has an element there).
TEST(ScriptLanguage, TextModesDecideWhatCallsTheTextSubroutine) {
    const char* const kTagRoutine =
        "*tag\n"
        "gettag $2\n"
        "add %1, 1 : mov $9, $9 + $2 + \",\"\n"
        "return\n";
    const char* const kLines = "[甲]あ\n【乙】い\\[丙]う\n";
    struct Case {
        const char* switches;
        const char* calls;
    } const cases[] = {
        {"", "2:,,"},
        {"zenkakko\n", "2:,乙,"},
        {"zenkakko\npagetag\n", "3:,乙,,"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.WriteScript("0.txt", std::string("*define\npretextgosub *tag\n") + c.switches + "game\n*start\n" + kLines +
                                      "itoa $1, %1 : mov $9, $1 + \":\" + $9\n" + kReportResult + kTagRoutine);
        RunResult r = RunEngineWithInput(game, "2000 click 10 10\n");
        EXPECT_EQ(r.exitCode, 0) << c.switches << r.err;
        EXPECT_EQ(platform::Cp932ToUtf8(game.ReadBytes("result.csv")), c.calls) << c.switches;
    }
}

// 【..】 is rewritten to "[[..]]" in the text as it is first read; a line read again (a loop, a
// jump back) still holds the same tag, and `gettag` still finds its name.
TEST(ScriptLanguage, ABracketTagReadAgainIsTheSameTag) {
    GameFolder game;
    game.WriteScript("0.txt", std::string("*define\npretextgosub *tag\nzenkakko\ngame\n*start\n"
                                          "*again\n【乙】い\nadd %3, 1\nif %3 < 2 goto *again\n"
                                          "itoa $1, %1 : mov $9, $1 + \":\" + $9\n") +
                                  kReportResult + "*tag\ngettag $2\nadd %1, 1 : mov $9, $9 + $2 + \",\"\nreturn\n");
    RunResult r = RunEngineWithInput(game, "2000 click 10 10\n4000 click 10 10\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(platform::Cp932ToUtf8(game.ReadBytes("result.csv")), "2:乙,乙,");
}

}  // namespace
}  // namespace e2e
