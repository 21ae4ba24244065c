#include "platform/system/clock.h"

#include <chrono>
#include <thread>

#include "platform/automation/scripted_input.h"
#include "platform/system/program_exit.h"

namespace platform {
namespace {

struct ClockState {
    bool virtualMode = false;
    uint64_t virtualNow = 0;
    std::optional<uint32_t> timeLimit;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
};

ClockState& Clock() {
    static ClockState state;
    return state;
}

uint64_t ElapsedMs() {
    ClockState& c = Clock();
    if (c.virtualMode) return c.virtualNow;
    auto d = std::chrono::steady_clock::now() - c.origin;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

uint32_t TickCount() { return static_cast<uint32_t>(ElapsedMs()); }

void SleepMs(uint32_t ms) {
    if (Clock().virtualMode) {
        AdvanceVirtualClock(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ServiceDueShots();
    CheckTimeLimit();
}

void UseVirtualClock(bool on) {
    Clock().virtualMode = on;
    Clock().virtualNow = 0;
}

bool IsVirtualClock() { return Clock().virtualMode; }

void AdvanceVirtualClock(uint32_t ms) {
    Clock().virtualNow += ms;
    ServiceDueShots();
    CheckTimeLimit();
}

void SetTimeLimit(std::optional<uint32_t> ms) { Clock().timeLimit = ms; }

void CheckTimeLimit() {
    const ClockState& c = Clock();
    if (c.timeLimit && ElapsedMs() > *c.timeLimit) EndProgram(3);
}

}  // namespace platform
