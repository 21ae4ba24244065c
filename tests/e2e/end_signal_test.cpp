#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_runner.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The engine started in the background on the game, with its own lock folder, no time limit
// that could end it first, and its message boxes in the game's ".stderr".
pid_t StartEngine(const GameFolder& game) {
    const std::string lock = "XDG_RUNTIME_DIR=" + game.Path();
    std::vector<std::string> args = {ZENT_BINARY, "--headless", "--virtual-clock", game.Path()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) env.push_back(*e);
    std::string lockEntry = lock;
    env.push_back(lockEntry.data());
    env.push_back(nullptr);
    const std::string errPath = game.Path() + "/.stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, ZENT_BINARY, &files, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    return failed ? -1 : pid;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The exit status once the engine has ended, or -1 when it is still running after `limit`
// (it is then killed, so that no test leaves it behind).
int ExitStatusWithin(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// SIGTERM and SIGINT end the engine as destroying its window does, without a question: the
// global variables are saved and the exit code is 0. This holds in a loop that never waits as
// well as in a click wait. The game writes "ready.csv" once it has set its global %200.
TEST(EndSignalE2E, TermAndIntEndTheGameAndSaveItsGlobals) {
    struct Case {
        const char* name;
        int signalNumber;
        const char* loop;
    };
    const Case cases[] = {
        {"SIGTERM in a loop without a wait", SIGTERM, "*l\ngoto *l\n"},
        {"SIGINT in a loop without a wait", SIGINT, "*l\ngoto *l\n"},
        {"SIGTERM in a click wait", SIGTERM, "*l\nあ@\ngoto *l\n"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.WriteScript("0.txt", std::string("*define\nglobalon\ngame\n*start\nmov %200,7\n") +
                                      "csvopen \"ready.csv\",\"w\"\ncsvwrite 1\ncsvclose\n" + c.loop);
        const pid_t pid = StartEngine(game);
        ASSERT_GT(pid, 0) << c.name;
        // Deadlines for a machine many times slower than a developer's: the start, and the end
        // that saves the globals (slow under the sanitizers).
        const bool ready = WaitFor([&] { return game.Exists("ready.csv"); }, std::chrono::seconds(120));
        if (ready) kill(pid, c.signalNumber);
        const int code = ExitStatusWithin(pid, std::chrono::seconds(ready ? 60 : 0));
        ASSERT_TRUE(ready) << c.name;
        EXPECT_EQ(code, 0) << c.name;
        const std::string globals = game.ReadBytes("gloval.sav");
        ASSERT_GE(globals.size(), 4u) << c.name;
        EXPECT_EQ(globals.substr(0, 4), std::string("\x07\0\0\0", 4)) << c.name;
        EXPECT_EQ(game.ReadBytes(".stderr"), "") << c.name;
    }
}

// Gigabytes of junk under a movie's name keep the media libraries probing for minutes, within
// the size a movie may have. A SIGTERM then ends the open, and the engine ends as it does
// anywhere else, its globals saved.
TEST(EndSignalE2E, TermEndsASlowOpenOfAMovie) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\nglobalon\ngame\n*start\nmov %200,7\n"
                              "csvopen \"ready.csv\",\"w\"\ncsvwrite 1\ncsvclose\n"
                              "mpegplay \"slow.mp3\",1\n*l\ngoto *l\n");
    game.WriteBytes("slow.mp3", "");
    std::filesystem::resize_file(game.Path() + "/slow.mp3", uint64_t{3} << 30);
    const pid_t pid = StartEngine(game);
    ASSERT_GT(pid, 0);
    const bool ready = WaitFor([&] { return game.Exists("ready.csv"); }, std::chrono::seconds(120));
    if (ready) kill(pid, SIGTERM);
    const int code = ExitStatusWithin(pid, std::chrono::seconds(ready ? 60 : 0));
    ASSERT_TRUE(ready);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(game.ReadBytes("gloval.sav").substr(0, 4), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(game.ReadBytes(".stderr"), "");
}

}  // namespace
}  // namespace e2e
