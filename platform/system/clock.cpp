#include "platform/system/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/clock_task.h"
#include "platform/system/end_signals.h"
#include "platform/system/program_exit.h"

namespace platform {
namespace {

// Global constructors run on the thread that enters main.
const std::thread::id kMainThread = std::this_thread::get_id();

struct ClockState {
    std::atomic<bool> virtualMode = false;
    std::atomic<uint64_t> virtualNow = 0;
    std::optional<uint32_t> timeLimit;
    std::atomic<uint64_t> timeLimitGeneration = 0;  // a watcher of an older limit raises nothing
    std::atomic<uint64_t> passedInRealTime = 0;     // the generation (from 1) whose watcher saw it pass
    std::atomic<ClockMoveHook> onMove = nullptr;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();

    // The main thread's services and the wake-up of its real-clock sleeps.
    std::mutex serviceMutex;
    std::condition_variable mainWake;
    bool mainWakeRequested = false;
    std::vector<MainThreadService> services;
    WaitPass waitPass = nullptr;  // set at start-up, asked on the main thread only
};

// Never destroyed: workers held by other static records read the clock while they stop at exit.
ClockState& Clock() {
    static ClockState* state = new ClockState;
    return *state;
}

uint64_t ElapsedMs() {
    ClockState& c = Clock();
    if (c.virtualMode) return c.virtualNow;
    auto d = std::chrono::steady_clock::now() - c.origin;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// A main-thread sleep wakes early when another thread hands work over, so that work never
// waits for the whole sleep, and ends once the program's end is asked: a long step of a fade
// would keep the end waiting, and whoever sleeps looks for the request next. A long sleep also
// looks at the wait pass each second, so that one sleep of minutes keeps the pass's minute.
void SleepOnMainThread(uint32_t ms) {
    ClockState& c = Clock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        RunMainThreadServices();
        if (EndAsked()) return;
        const auto wake = std::min(until, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        std::unique_lock lock(c.serviceMutex);
        if (c.mainWake.wait_until(lock, wake, [&] { return c.mainWakeRequested; })) {
            c.mainWakeRequested = false;
            continue;
        }
        if (wake == until) return;
        lock.unlock();
        RunWaitPass();
    }
}

// On the real clock the time passes without the engine looking: a loop that never waits would
// run past the limit. A watcher raises the flag that the cheap look before every statement
// sees, and the engine then checks the limit itself. On the virtual clock only a limit that
// also counts real time (`realDue`) is watched so.
void WatchTimeLimit(std::optional<std::chrono::steady_clock::time_point> realDue = std::nullopt) {
    ClockState& c = Clock();
    const uint64_t generation = ++c.timeLimitGeneration;
    detail::gTimeLimitReached = 0;
    if (!c.timeLimit) return;
    if (!c.virtualMode) realDue = c.origin + std::chrono::milliseconds(uint64_t{*c.timeLimit} + 1);
    if (!realDue) return;
    std::thread([generation, due = *realDue] {
        std::this_thread::sleep_until(due);
        ClockState& clock = Clock();
        if (clock.timeLimitGeneration != generation) return;
        clock.passedInRealTime = generation;
        detail::RaiseTimeLimitReached();
        WakeMainThread();
    }).detach();
}

void RunMoveHook() {
    if (ClockMoveHook hook = Clock().onMove) hook();
}

}  // namespace

uint32_t TickCount() { return static_cast<uint32_t>(ElapsedMs()); }

void SleepMs(uint32_t ms) {
    if (Clock().virtualMode) {
        AdvanceVirtualClock(ms);
    } else {
        if (IsMainThread()) SleepOnMainThread(ms);
        else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        RunMoveHook();
        CheckTimeLimit();
    }
    // A loop that only sleeps (a script's own loop of short sleeps) waits as well as one that
    // pumps, and is asked the same.
    RunWaitPass();
}

void UseVirtualClock(bool on) {
    Clock().virtualMode = on;
    Clock().virtualNow = 0;
    WatchTimeLimit();
}

bool IsVirtualClock() { return Clock().virtualMode; }

void AdvanceVirtualClock(uint32_t ms) {
    ClockState& c = Clock();
    uint64_t target = c.virtualNow + ms;
    // The run ends once the clock passes its time limit: a long sleep goes no further than
    // that, or the tasks due in all the time behind the limit would run first, step by step.
    if (c.timeLimit) target = std::min(target, std::max<uint64_t>(c.virtualNow, uint64_t{*c.timeLimit} + 1));
    RunClockTasksUntil(c.virtualNow, target);
    // A step may have slept the clock past the target itself.
    uint64_t now = c.virtualNow;
    while (now < target && !c.virtualNow.compare_exchange_weak(now, target)) {
    }
    RunMainThreadServices();
    RunMoveHook();
    CheckTimeLimit();
}

void SetClockMoveHook(ClockMoveHook hook) { Clock().onMove = hook; }

void SetTimeLimit(std::optional<uint32_t> ms) {
    Clock().timeLimit = ms;
    WatchTimeLimit();
}

void LimitTheEndsSteps(uint32_t ms) {
    ClockState& c = Clock();
    c.timeLimit = TickCount() + ms;
    WatchTimeLimit(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

bool TimeLimitPassed() {
    const ClockState& c = Clock();
    return c.timeLimit && (ElapsedMs() > *c.timeLimit || c.passedInRealTime == c.timeLimitGeneration);
}

void CheckTimeLimit() {
    if (TimeLimitPassed()) EndProgram(kTimeLimitExitCode);
}

void EndIfAskedDuringLongWork() {
    if (!IsMainThread()) return;
    CheckTimeLimit();
    if (TakeEndSignal()) EndProgram(0);
}

bool LongWorkMustEnd() { return EndAsked() || TimeLimitPassed(); }

bool IsMainThread() { return std::this_thread::get_id() == kMainThread; }

void AddMainThreadService(MainThreadService service) {
    ClockState& c = Clock();
    std::lock_guard lock(c.serviceMutex);
    if (std::find(c.services.begin(), c.services.end(), service) == c.services.end()) c.services.push_back(service);
}

void RemoveMainThreadService(MainThreadService service) {
    ClockState& c = Clock();
    std::lock_guard lock(c.serviceMutex);
    std::erase(c.services, service);
}

void RunMainThreadServices() {
    if (!IsMainThread()) return;
    std::vector<MainThreadService> services;
    {
        ClockState& c = Clock();
        std::lock_guard lock(c.serviceMutex);
        services = c.services;
    }
    for (MainThreadService service : services) service();
}

void SetWaitPass(WaitPass pass) { Clock().waitPass = pass; }

void RunWaitPass() {
    if (!IsMainThread()) return;
    if (WaitPass pass = Clock().waitPass) pass();
}

void WakeMainThread() {
    ClockState& c = Clock();
    {
        std::lock_guard lock(c.serviceMutex);
        c.mainWakeRequested = true;
    }
    c.mainWake.notify_all();
}

}  // namespace platform
