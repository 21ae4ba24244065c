#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/system/end_signals.h"
#include "tests/bridge/lua_fixture.h"

namespace zent::test {
namespace {

using LuaWatchTest = LuaFixture;

constexpr int kEndedByTheWatch = 7;

[[noreturn]] void EndTheProcessFromTheWatch(int) { _exit(kEndedByTheWatch); }

// The watch runs on its own thread against the word the thread in Lua moves, and what it finds
// ends the process: it runs in a child of its own, which the thread sanitizer watches as well.
TEST_F(LuaWatchTest, TheWatchEndsAProcessHeldInALongCallLuaMade) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(300);  // a watch that never acts fails the test instead of holding it for ever
            platform::InstallEndSignals();
            platform::WatchForStalledEnd({HoldLuaIfStalled, EndTheProcessFromTheWatch});
            std::raise(SIGTERM);
            // A search inside C that no hook reaches, longer than any machine runs a test.
            LuaDoString(Cp932("local text, pattern = ('a'):rep(100000), ('.-'):rep(8) .. 'b' "
                              "string.find(text, pattern)"));
            _exit(0);
        },
        ::testing::ExitedWithCode(kEndedByTheWatch), "");
}

// Ends the commands Lua started, then the process: with kEndedByTheWatch only once its one
// child, the command, has been killed.
[[noreturn]] void EndTheCommandsFromTheWatch(int) {
    EndLuaCommands();
    int status = 0;
    const bool killed = ::waitpid(-1, &status, 0) > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    _exit(killed ? kEndedByTheWatch : 1);
}

// Lua blocked in a read of a command's pipe, which the command never writes: the watch's end,
// from its own thread, ends the command, which Lua's own end never reaches.
TEST_F(LuaWatchTest, TheWatchsEndEndsTheCommandALuaReadWaitsOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(300);
            platform::InstallEndSignals();
            platform::WatchForStalledEnd({HoldLuaIfStalled, EndTheCommandsFromTheWatch});
            std::raise(SIGTERM);
            LuaDoString("io.popen('exec sleep 600'):read('*a')");
            _exit(0);
        },
        ::testing::ExitedWithCode(kEndedByTheWatch), "");
}

}  // namespace
}  // namespace zent::test
