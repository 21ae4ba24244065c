#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// Each turn shows a page of 500 characters, waits for a click and saves slot 1 eight times,
// so the slot carries a long history (up to 60 lines) and most of the time goes to writing it. With "check.flag" in the folder the game loads the
// slot instead; the loaded game goes on at its save point and, seeing the flag, writes its
// counters to "result.csv" (or -1 when the slot would not load).
std::string SavingGame() {
    std::string page;
    for (int i = 0; i < 500; ++i) page += "あ";
    return ";$V20G10\n*define\nmaxkaisoupage 60\ngame\n*start\n"
           "setwindow 8,16,40,20,14,14,0,2,0,0,0,#000000,0,0,639,479\n"
           "fileexist %15,\"check.flag\"\n"
           "if %15==1 goto *check\n"
           "*loop\n"
           "add %1,1:mov %2,%1*3\n" +
           page +
           "\\\n"
           "notif %15==1 savegame 1:savegame 1:savegame 1:savegame 1:savegame 1:savegame 1:savegame 1:savegame 1\n"
           "if %15==1 goto *report\n"
           "goto *loop\n"
           "*check\nloadgame 1\ncsvopen \"result.csv\",\"w\"\ncsvwrite -1\ncsvclose\nend\n"
           "*report\ncsvopen \"result.csv\",\"w\"\ncsvwrite %1,%2\ncsvclose\nend\n";
}

std::string ClickEvery10Ms(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += std::to_string(10 * i) + " click 100 100\n";
    return lines;
}

// The engine on the game with its clicks, in a process of its own that the test may kill.
pid_t StartSavingGame(const GameFolder& game) {
    const std::string lockFolder = game.Path() + "/.run";
    std::filesystem::create_directories(lockFolder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_RUNTIME_DIR", lockFolder.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        const std::string input = game.Path() + "/.input";
        ::execl(ZENT_BINARY, ZENT_BINARY, "--headless", "--virtual-clock", "--time-limit", "600000", "--input",
                input.c_str(), game.Path().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

std::filesystem::file_time_type LastWrite(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    return error ? std::filesystem::file_time_type::min() : time;
}

void WaitForNewWrite(const std::string& path, std::filesystem::file_time_type previous) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LastWrite(path) == previous && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Killed at any moment, also in the middle of writing a slot, the game leaves a slot that
// loads whole: every save replaces the file in one step.
TEST(SaveSlotsE2E, ASlotSurvivesKillingTheGameAtAnyMoment) {
    GameFolder game;
    game.WriteScript("0.txt", SavingGame());
    game.WriteInput(ClickEvery10Ms(60000));
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> killAfterMs(0, 360);
    int checked = 0;
    int lastTurns = -1;
    int differentTurns = 0;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string slot = game.Path() + "/save1.dat";
        const auto previousSave = LastWrite(slot);
        const pid_t pid = StartSavingGame(game);
        ASSERT_GT(pid, 0);
        // A loaded machine may take a while to start the game: the clock of the kill starts
        // once this run has saved, so every run is killed while it is saving again and again.
        WaitForNewWrite(slot, previousSave);
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before it was killed";
        if (!game.Exists("save1.dat")) continue;

        game.WriteBytes("check.flag", "");
        game.WriteBytes("result.csv", "");
        RunResult check = RunEngine(game);
        std::filesystem::remove(game.Path() + "/check.flag");
        ASSERT_EQ(check.exitCode, 0) << check.err;
        const std::string result = game.ReadBytes("result.csv");
        const size_t comma = result.find(',');
        ASSERT_NE(comma, std::string::npos) << "the slot did not load: " << result << check.err;
        const int turns = std::stoi(result.substr(0, comma));
        EXPECT_GT(turns, 0);
        EXPECT_EQ(std::stoi(result.substr(comma + 1)), 3 * turns);
        differentTurns += turns != lastTurns;
        lastTurns = turns;
        ++checked;
    }
    EXPECT_GE(checked, 15);
    EXPECT_GE(differentTurns, 10);  // the runs did get to save, again and again
}

}  // namespace
}  // namespace e2e
