#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// The script waits for the clock to reach this time before it asks, so the player's lines
// can be timed from the moment the dialog or the field opens.
constexpr int kAskedAt = 2000;

struct Step {
    int afterMs;       // from kAskedAt
    std::string line;  // an input line without its time
};

std::string InputLines(const std::vector<Step>& steps) {
    std::string lines;
    for (const Step& step : steps) lines += std::to_string(kAskedAt + step.afterMs) + " " + step.line + "\n";
    return lines;
}

// Runs `body` once the clock has reached kAskedAt and leaves %0 and $0 in "out.csv".
RunResult RunAsking(const GameFolder& game, const std::string& body, const std::vector<Step>& steps) {
    game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer " + std::to_string(kAskedAt) + "\n" + body +
                                  "csvopen \"out.csv\",\"w\"\ncsvwrite %0,$0\ncsvclose\nend\n");
    return RunEngineWithInput(game, InputLines(steps));
}

// The message boxes of a run, one "caption: text" a line, as the headless engine prints them.
std::string MessageBoxes(const std::vector<const char*>& boxes) {
    std::string text;
    for (const char* box : boxes) text += std::string(box) + "\n";
    return text;
}

struct DialogCase {
    const char* name;
    const char* command;
    std::vector<Step> steps;
    const char* stored;  // "%0,$0" as written back
    std::vector<const char*> refusals;
};

// A refused entry is mended by the steps after it: the dialog stays open until one passes.
// A refusal's box takes the next `answer` line, so entries are accepted with RETURN.
const DialogCase kDialogCases[] = {
    {"negative number", "inputnum %0,\"数\"\n", {{100, "type -12"}, {200, "key RETURN"}}, "-12,", {}},
    {"minus inside a number", "inputnum %0,\"数\"\n",
     {{100, "type 1-2"}, {200, "key RETURN"}, {300, "key BACK"}, {400, "key BACK"}, {500, "type 2"},
      {600, "key RETURN"}},
     "12,", {"数値入力: 数値を入力してください。"}},
    {"plus sign", "inputnum %0,\"数\"\n",
     {{100, "type +5"}, {200, "key RETURN"}, {300, "key HOME"}, {400, "key DELETE"}, {500, "key RETURN"}},
     "5,", {"数値入力: 数値を入力してください。"}},
    {"empty and lone minus are no numbers", "inputnum %0,\"数\"\n",
     {{100, "key RETURN"}, {200, "type -"}, {300, "key RETURN"}, {400, "type 3"}, {500, "key RETURN"}},
     "-3,", {"数値入力: 数値を入力してください。", "数値入力: 数値を入力してください。"}},
    {"number past 32 bits", "inputnum %0,\"数\"\n", {{100, "type 99999999999"}, {200, "key RETURN"}},
     "2147483647,", {}},
    {"negative number past 32 bits", "inputnum %0,\"数\"\n", {{100, "type -99999999999"}, {200, "key RETURN"}},
     "-2147483648,", {}},
    {"number dialog sized in points", "inputnum %0,\"数\",200,80,18,120\n", {{100, "type 42"}, {200, "key RETURN"}},
     "42,", {}},
    {"text at its limit", "inputstr $0,\"名前\",10,0\n", {{100, "type abcdefghij"}, {200, "key RETURN"}},
     "0,abcdefghij", {}},
    {"text one byte over", "inputstr $0,\"名前\",10,0\n",
     {{100, "type abcdefghijk"}, {200, "key RETURN"}, {300, "key BACK"}, {400, "key RETURN"}},
     "0,abcdefghij", {"文字列入力: 文字列が長すぎます。"}},
    {"empty text", "inputstr $0,\"名前\",10,0\n", {{100, "key RETURN"}, {200, "type x"}, {300, "key RETURN"}},
     "0,x", {"文字列入力: 文字列を入力してください。"}},
    {"full-width text", "inputstr $0,\"名前\",10,1\n", {{100, "type アイ"}, {200, "key RETURN"}}, "0,アイ", {}},
    {"full-width then ascii", "inputstr $0,\"名前\",10,1\n",
     {{100, "type アa"}, {200, "key RETURN"}, {300, "key BACK"}, {400, "key RETURN"}},
     "0,ア", {"文字列入力: 全て全角文字で入力してください。"}},
    {"no default: cancel does nothing", "inputstr $0,\"名前\",10,0\n",
     {{100, "answer cancel"}, {200, "type y"}, {300, "key RETURN"}}, "0,y", {}},
    {"a limit below one byte still lets a text through", "inputstr $0,\"名前\",0,0\n",
     {{100, "type ab"}, {200, "key RETURN"}, {300, "key BACK"}, {400, "key RETURN"}},
     "0,a", {"文字列入力: 文字列が長すぎます。"}},
    {"cancel gives the default back", "input $0,\"名前\",\"既定\",10,0\n", {{100, "type abc"}, {200, "answer cancel"}},
     "0,既定", {}},
    {"the default is edited", "input $0,\"名前\",\"既定\",10,0\n", {{100, "type x"}, {200, "answer ok"}},
     "0,既定x", {}},
};

TEST(InputCommandsE2E, TheInputDialogChecksWhatThePlayerEnters) {
    for (const DialogCase& c : kDialogCases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        const RunResult run = RunAsking(game, c.command, c.steps);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(game.ReadBytes("out.csv"), platform::Utf8ToCp932(c.stored));
        EXPECT_EQ(run.err, MessageBoxes(c.refusals));
    }
}

TEST(InputCommandsE2E, AWrongVariableEndsTheScript) {
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"inputstr %0,\"p\",10,0\n", "構文エラー: inputstrの第一引数は文字変数です。"},
        {"input %0,\"p\",\"d\",10,0\n", "構文エラー: inputの第一引数は文字変数です。"},
        {"inputnum $0,\"p\"\n", "構文エラー: inputnumの第一引数は数字変数です。"},
        {"textfield %0,0,0,10,10,8,16,0\n", "エラー: textfield命令の第一引数は文字列変数です"},
        {"textfield $5000000,0,0,10,10,8,16,0\n", "エラー: 文字列変数番号が範囲外です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        GameFolder game;
        const RunResult run = RunAsking(game, c.command, {});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    }
}

// The dialog draws あ in its prompt and its field as あ: the same dialog with '?', the mark a
// font draws for a character it lacks, looks otherwise.
TEST(InputCommandsE2E, TheDialogShowsAInItsPromptAndItsField) {
    uint64_t shown[2] = {};
    const char* const texts[] = {"あ", "?"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(texts[i]);
        GameFolder game;
        const RunResult run =
            RunAsking(game, std::string("inputstr $0,\"") + texts[i] + "\",10,0\n",
                      {{100, std::string("type ") + texts[i]}, {200, "shot dialog"}, {300, "key RETURN"}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(game.ReadBytes("out.csv"), platform::Utf8ToCp932(std::string("0,") + texts[i]));
        ShotPicture dialog(game.Path() + "/dialog.png");
        ASSERT_TRUE(dialog.Loaded());
        shown[i] = dialog.Checksum();
    }
    EXPECT_NE(shown[0], shown[1]);
}

// The field starts with the variable's text; a refused half-width entry keeps it open, and
// the text that passes replaces the variable's.
TEST(InputCommandsE2E, ADoubleByteTextFieldRefusesHalfWidthLetters) {
    GameFolder game;
    const RunResult run = RunAsking(game, "mov $0,\"名\"\ntextfield $0,10,10,209,33,8,16,1\n",
                                    {{100, "type ab"},
                                     {200, "key RETURN"},
                                     {300, "key BACK"},
                                     {400, "key BACK"},
                                     {500, "type 前"},
                                     {600, "key RETURN"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), platform::Utf8ToCp932("0,名前"));
    EXPECT_EQ(run.err, MessageBoxes({"文字列入力: 全て全角文字で入力してください。"}));
}

// The keys that go on from a click wait in a window (RETURN, SPACE, "n" for skip, a typed
// space) do so from the input file too, headless or in a real window; other keys do not.
TEST(InputCommandsE2E, ScriptedKeysEndAClickWaitAsTheWindowsKeysDo) {
    const struct {
        const char* line;
        bool goesOn;
        bool inRealWindowToo;  // where the window's own text input could type the character
    } cases[] = {
        {"key RETURN", true, false}, {"key SPACE", true, true}, {"key n", true, true}, {"type  ", true, false},
        {"type a b", true, false},   {"key UP", false, false},  {"key a", false, true}, {"type a", false, false},
    };
    for (const bool realWindow : {false, true}) {
        if (realWindow && !XvfbAvailable()) continue;
        for (const auto& c : cases) {
            if (realWindow && !c.inRealWindowToo) continue;
            SCOPED_TRACE(std::string(c.line) + (realWindow ? " in a real window" : " headless"));
            GameFolder game;
            game.WriteScript("0.txt", "*define\ngame\n*start\nwaittimer 1000\nあ@\nend\n");
            RunOptions options;
            options.timeLimitMs = 4000;
            options.realWindow = realWindow;
            const RunResult run = RunEngineWithInput(game, std::string("2000 ") + c.line + "\n", options);
            EXPECT_EQ(run.exitCode, c.goesOn ? 0 : 3) << run.err;
        }
    }
}

// `kidokumode 1` at the start of a first run (no settings file yet) stands: skipping, asked for
// from the window menu, passes over no text the player has never read, and the settings file
// keeps the mode on. The menu marks that `game` posts must not switch it off again.
TEST(InputCommandsE2E, ReadSkipSetAtTheStartStandsOnAFirstRun) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\nkidokuskip\ngame\n*start\nkidokumode 1\nwaittimer 500\nあ\\\nい\\\nend\n");
    RunOptions options;
    options.timeLimitMs = 4000;
    const RunResult skipped = RunEngineWithInput(game, "1000 menu 40006\n", options);
    EXPECT_EQ(skipped.exitCode, 3) << "the skip stopped at the unread text\n" << skipped.err;

    GameFolder kept;
    kept.WriteScript("0.txt", "*define\ngame\n*start\nkidokumode 1\nあ\\\nend\n");
    const RunResult ended = RunEngineWithInput(kept, "1000 click 10 10\n");
    ASSERT_EQ(ended.exitCode, 0) << ended.err;
    // The settings file: four numbers, the font's name, a number, the CD drive's name, three
    // volumes, then the read-skip mode.
    const std::string settings = kept.ReadBytes("envdata");
    const size_t afterFace = settings.find('\0', 16) + 1;
    const size_t afterDrive = settings.find('\0', afterFace + 4) + 1;
    ASSERT_GE(settings.size(), afterDrive + 16);
    EXPECT_EQ(settings[afterDrive + 12], 1) << "read-skip mode";
}

TEST(InputCommandsE2E, LookbackOffKeepsShownTextOutOfTheHistory) {
    GameFolder game;
    const RunResult run = RunAsking(game,
                                    "lookbackoff\n"
                                    "隠す\n"
                                    "lookbackon\n"
                                    "見せる\n"
                                    "gettext $0\n",
                                    {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), platform::Utf8ToCp932("0,見せる"));
}

// Headless on the real clock too, a message box holds the game until its answer's time: a
// shot due meanwhile is taken while it waits and shows no picture from after the box, and the
// game goes on after the answer. The times leave a slow machine's start-up room.
TEST(InputCommandsE2E, OnTheRealClockAMessageBoxWaitsForItsAnswersTime) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("0.txt", "*define\ngame\n*start\nbg \"#0000ff\",1\n"
                              "luastr \"ZTOkBox('text', 'caption')\"\nbg \"#00ff00\",1\nwaittimer 8000\nend\n");
    RunOptions options;
    options.virtualClock = false;
    const RunResult run = RunEngineWithInput(game, "2000 shot during\n3000 answer ok\n7000 shot after\n", options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "caption: text\n");
    ShotPicture during(game.Path() + "/during.png");
    ShotPicture after(game.Path() + "/after.png");
    ASSERT_TRUE(during.Loaded() && after.Loaded());
    EXPECT_NE(during.Rgb(320, 240), 0x00FF00u) << "the game waited for the answer";
    EXPECT_EQ(after.Rgb(320, 240), 0x00FF00u);
}

}  // namespace
}  // namespace e2e
