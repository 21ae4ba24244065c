/*
 * Checks the random sequence, the clock with its time limit and end signals, and the scripted
 * input parser. The clock, limit and signal state belong to the process, so a test that sets them
 * puts them back: the limit to nullopt, the virtual clock off, the signal handlers to default. An
 * end shows as a thrown ProgramExit whose code tells the cause, 3 for the time limit and 0 for an
 * end signal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/automation/scripted_input.h"
#include "platform/system/clock.h"
#include "platform/system/end_signals.h"
#include "platform/system/program_exit.h"
#include "platform/system/random.h"
#include "platform/window/messages.h"
#include "tests/support/temp_paths.h"

namespace {

TEST(Random, FollowsTheClassicSequence) {
    platform::SeedRandom(1);
    EXPECT_EQ(platform::NextRandom(), 41);
    EXPECT_EQ(platform::NextRandom(), 18467);
    EXPECT_EQ(platform::NextRandom(), 6334);
    platform::SeedRandom(0xFFFFFFFFu);
    // Even from the largest seed the results must stay within 15 bits and never turn negative.
    for (int i = 0; i < 1000; ++i) {
        int r = platform::NextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST(Clock, ReachedComparesAcrossTheWrap) {
    // In the wrap cases 5 - 0xFFFFFFF0 is 21 modulo 2^32, so 5 lies 21 ticks after the reference.
    // The other way round the difference is -21 as a signed number, so the reference is not
    // reached.
    const struct {
        uint32_t now, reference;
        bool reached;
    } cases[] = {
        {100, 100, true}, {101, 100, true}, {99, 100, false}, {5, 0xFFFFFFF0u, true}, {0xFFFFFFF0u, 5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ClockReached(c.now, c.reference), c.reached) << c.now;
}

TEST(Clock, VirtualClockMovesOnlyWhenSleepingAndStopsAtTheLimit) {
    platform::UseVirtualClock(true);
    EXPECT_EQ(platform::TickCount(), 0u);
    platform::SleepMs(250);
    EXPECT_EQ(platform::TickCount(), 250u);
    platform::SetTimeLimit(300);
    try {
        // From 250 this sleep would end at 350, past the limit of 300, so it throws instead of
        // returning.
        platform::SleepMs(100);
        FAIL() << "the limit did not end the program";
    } catch (const platform::ProgramExit& end) {
        EXPECT_EQ(end.code, 3);
    }
    platform::SetTimeLimit(std::nullopt);
    platform::UseVirtualClock(false);
}

// The bound of the end's own steps passes on the virtual clock after as much real time, which
// a step that never waits does not move; the next limit forgets it.
TEST(Clock, TheEndsBoundPassesInRealTimeOnTheVirtualClock) {
    platform::UseVirtualClock(true);
    platform::LimitTheEndsSteps(20);
    // Measured on the real clock, so that a bound which never passes fails the test after a minute
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!platform::TimeLimitPassed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(platform::TimeLimitPassed());
    EXPECT_TRUE(platform::EndAsked());
    EXPECT_EQ(platform::TickCount(), 0u);
    platform::SetTimeLimit(std::nullopt);
    EXPECT_FALSE(platform::TimeLimitPassed());
    EXPECT_FALSE(platform::EndAsked());
    platform::UseVirtualClock(false);
}

// A long load pumps no messages; it asks between its steps, and the time limit or an end
// signal ends the program there.
TEST(Clock, ALongLoadEndsAtTheLimitOrOnAnEndSignal) {
    // Gives the code of the ProgramExit thrown, or -1 when the call returns and the work may go
    // on.
    const auto endCode = [] {
        try {
            platform::EndIfAskedDuringLongWork();
        } catch (const platform::ProgramExit& end) {
            return end.code;
        }
        return -1;
    };
    platform::UseVirtualClock(true);
    EXPECT_EQ(endCode(), -1);
    platform::AdvanceVirtualClock(20);
    // The clock stands at 20: a limit of 20 is reached but not passed, while the limit of 10 below
    // is passed.
    platform::SetTimeLimit(20);
    EXPECT_EQ(endCode(), -1);
    platform::SetTimeLimit(10);  // passed while the load ran
    EXPECT_EQ(endCode(), 3);
    platform::SetTimeLimit(std::nullopt);
    platform::UseVirtualClock(false);

    platform::InstallEndSignals();
    // raise returns only after the handler has run, so the signal is already noted when endCode
    // asks.
    std::raise(SIGTERM);
    EXPECT_EQ(endCode(), 0);
    EXPECT_EQ(endCode(), -1) << "the signal is taken once";
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST(ScriptedInput, ReadsTheInputFormatAndRejectsMistakes) {
    std::filesystem::path file = zent::test::ProcessTempPath("input-test.txt");
    const std::pair<const char*, bool> cases[] = {
        {"# comment\n0 click 10 20\n5 rclick\n7 move 1 2\n9 wheel up\n10 key RETURN\n11 key ctrl 500\n"
         "12 shot first\n13 answer no\n",
         true},
        {"0 click 10\n", false},
        {"0 key NOSUCHKEY\n", false},
        {"0 wheel sideways\n", false},
        {"0 jump\n", false},
        {"0 answer maybe\n", false},
    };
    for (const auto& [text, ok] : cases) {
        std::ofstream(file) << text;
        // LoadScriptedInput gives a value on a mistake and none on success, hence the negation.
        EXPECT_EQ(!platform::LoadScriptedInput(file.string()).has_value(), ok) << text;
    }
    std::filesystem::remove(file);
}

TEST(ScriptedInput, KeyNamesMapToVirtualKeys) {
    // Letters map to their upper-case code, and a name that stands for no key, F13 here, gives 0.
    const std::pair<const char*, int> cases[] = {
        {"RETURN", platform::vk::Return}, {"space", platform::vk::Space}, {"ESC", platform::vk::Escape},
        {"a", 'A'},  {"7", '7'},  {"F12", platform::vk::F12}, {"PAGEDOWN", platform::vk::Next}, {"F13", 0},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(platform::VirtualKeyByName(name), key) << name;
}

}  // namespace
