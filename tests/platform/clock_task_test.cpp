#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/clock_task.h"
#include "platform/system/program_exit.h"

namespace {

class VirtualClockTaskTest : public ::testing::Test {
protected:
    void SetUp() override { platform::UseVirtualClock(true); }
    void TearDown() override { platform::UseVirtualClock(false); }
};

// Steps run at their due virtual times, in time order and, at the same time, in the order the
// tasks were made, however far one move of the clock reaches.
TEST_F(VirtualClockTaskTest, StepsRunAtTheirDueTimesInOrder) {
    std::vector<std::pair<char, uint32_t>> runs;
    platform::ClockTask every16([&] { runs.emplace_back('a', platform::TickCount()); return 16u; });
    platform::ClockTask every10([&] { runs.emplace_back('b', platform::TickCount()); return 10u; }, 16);
    platform::SleepMs(40);
    const std::vector<std::pair<char, uint32_t>> expected{{'a', 0}, {'a', 16}, {'b', 16}, {'b', 26}, {'a', 32}, {'b', 36}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(platform::TickCount(), 40u);
}

// A woken task runs before the clock moves on; a task stopped from its own step runs no more,
// and a sleep inside a step runs the other tasks without running that step inside itself.
TEST_F(VirtualClockTaskTest, WakeStopAndSleepsInsideAStep) {
    int idleRuns = 0;
    platform::ClockTask idle([&] { ++idleRuns; return 1000u; }, 1000);
    platform::SleepMs(5);
    idle.Wake();
    platform::SleepMs(1);
    EXPECT_EQ(idleRuns, 1);

    int nested = 0, ticks = 0;
    std::unique_ptr<platform::ClockTask> sleeper;
    sleeper = std::make_unique<platform::ClockTask>([&] {
        ++nested;
        platform::SleepMs(50);
        sleeper->Stop();
        return 1u;
    });
    platform::ClockTask ticker([&] { ++ticks; return 10u; });
    platform::SleepMs(100);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(ticks, 11);  // at 6, 16, ... 106 ms
}

// A sleep that reaches past the time limit ends the run at the limit: the tasks due behind it
// never run, however far the sleep would have taken the clock.
TEST_F(VirtualClockTaskTest, ASleepPastTheTimeLimitEndsTheRunAtTheLimit) {
    int runs = 0;
    platform::ClockTask every10([&] { ++runs; return 10u; });
    platform::SetTimeLimit(100);
    int exitCode = 0;
    try {
        platform::SleepMs(10'000'000);
    } catch (const platform::ProgramExit& exit) {
        exitCode = exit.code;
    }
    platform::SetTimeLimit(std::nullopt);
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(runs, 11);  // at 0, 10, ... 100 ms
    EXPECT_EQ(platform::TickCount(), 101u);
}

// With the real clock a task has its own thread; stopping it waits for the step in hand.
TEST(RealClockTaskTest, RunsOnItsOwnThreadUntilStopped) {
    platform::UseVirtualClock(false);
    std::atomic<int> runs = 0;
    std::atomic<bool> onOtherThread = false;
    const auto caller = std::this_thread::get_id();
    {
        platform::ClockTask task([&] {
            onOtherThread = std::this_thread::get_id() != caller;
            ++runs;
            return 1u;
        });
        while (runs < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int stoppedAt = runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(runs, stoppedAt);
    EXPECT_TRUE(onOtherThread);
}

// Work handed over by another thread runs on the main thread during its sleep, which ends early
// enough for it.
void MarkServiceRun();
std::atomic<int> serviceRuns = 0;
void MarkServiceRun() { ++serviceRuns; }

TEST(RealClockTaskTest, MainThreadServicesRunDuringItsSleeps) {
    platform::UseVirtualClock(false);
    ASSERT_TRUE(platform::IsMainThread());
    platform::AddMainThreadService(MarkServiceRun);
    std::thread other([] {
        EXPECT_FALSE(platform::IsMainThread());
        platform::RunMainThreadServices();  // off the main thread: nothing
        platform::WakeMainThread();
    });
    platform::SleepMs(20);
    other.join();
    platform::RemoveMainThreadService(MarkServiceRun);
    EXPECT_GE(serviceRuns.load(), 1);
}

}  // namespace
