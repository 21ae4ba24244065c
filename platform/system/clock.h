#pragma once
#include <cstdint>
#include <optional>

namespace platform {

// The engine's millisecond clock wraps at 32 bits like the one scripts were written against.
uint32_t TickCount();
void SleepMs(uint32_t ms);

// Virtual clock: time moves only when the engine sleeps or polls an empty queue, so a run
// under test takes no real time and repeats exactly.
void UseVirtualClock(bool on);
bool IsVirtualClock();
void AdvanceVirtualClock(uint32_t ms);

// Ends the program with exit code 3 once the clock passes `ms` (checked as time moves).
void SetTimeLimit(std::optional<uint32_t> ms);
void CheckTimeLimit();

// True when `now` has reached `reference`; a clock below its reference counts as expired
// once the two are more than half the range apart (the clock wrapped).
inline bool ClockReached(uint32_t now, uint32_t reference) {
    return static_cast<int32_t>(now - reference) >= 0;
}

}  // namespace platform
