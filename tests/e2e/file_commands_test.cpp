/*
 * Runs small scripts in the real engine and checks the files, exit code and error output they
 * leave behind. Each test fills its own game folder, lets the engine run to its end, and only then
 * reads the results, as CP932 bytes where the text is Japanese.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

std::string Cp932(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// Works on the bytes after the CP932 conversion: the second byte of 表, 0x5C, becomes 0x07.
std::string Scrambled(std::string bytes) {
    for (char& c : bytes) c = static_cast<char>(c ^ 0x5B);
    return bytes;
}

// Adds the closing end itself, so utf8Start must finish with a newline.
void WriteGame(const GameFolder& game, const std::string& utf8Start) {
    game.WriteScript("0.txt", "*define\ngame\n*start\n" + utf8Start + "end\n");
}

TEST(FileCommandsE2E, CsvRowsReachTheDiskAlsoWithoutAClose) {
    GameFolder game;
    WriteGame(game,
              "csvopen \"out.csv\",\"w\"\n"
              "csvwrite 1,\"あ\"\n"
              "csvwrite 2,\"b\"\n"
              "csvclose\n"
              "csvopen \"scrambled.csv\",\"wc\"\n"
              "csvwrite \"表\",-4\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), Cp932("1,あ\r\n2,b"));
    // This file was never closed by the script, and no line break follows its last row.
    EXPECT_EQ(game.ReadBytes("scrambled.csv"), Scrambled(Cp932("表,-4")));
}

TEST(FileCommandsE2E, MessageBoxesShowTheirTextsAndTakeTheScriptedAnswers) {
    GameFolder game;
    WriteGame(game,
              "mesbox \"本文です\",\"お知らせ\"\n"
              "yesnobox %0,\"続けますか\",\"確認\"\n"
              "okcancelbox %1,\"よろしいですか\",\"確認\"\n"
              "csvopen \"answers.csv\",\"w\"\n"
              "csvwrite %0,%1\n"
              "csvclose\n");
    // Two answers serve three boxes: ok closes the mesbox, no sets %0 to 0.
    RunResult run = RunEngineWithInput(game, "0 answer ok\n0 answer no\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("お知らせ: 本文です\n確認: 続けますか\n確認: よろしいですか\n"), std::string::npos) << run.err;
    // No, then the headless default for OK/Cancel.
    EXPECT_EQ(game.ReadBytes("answers.csv"), "0,1");
}

TEST(FileCommandsE2E, WinExecWaitsUntilTheProgramHasEnded) {
    GameFolder game;
    // The sleep makes an engine that did not wait read child.txt before it exists.
    game.WriteBytes("child.sh", "#!/bin/sh\nsleep 0.3\necho child > child.txt\n");
    ::chmod((game.Path() + "/child.sh").c_str(), 0755);
    WriteGame(game,
              "winexec \"child.sh\",1\n"
              "readfile $0,\"child.txt\"\n"
              "csvopen \"after.csv\",\"w\"\n"
              "csvwrite $0\n"
              "csvclose\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("after.csv"), "child\n");
}

}  // namespace
}  // namespace e2e
