#pragma once
#include <cstdint>
#include <optional>

namespace platform {

// The engine's millisecond clock wraps at 32 bits like the one scripts were written against.
// Safe to read from any thread.
uint32_t TickCount();
// On the main thread a real-clock sleep also runs the work other threads hand over to it.
void SleepMs(uint32_t ms);

// Virtual clock: time moves only when the engine sleeps or polls an empty queue, so a run
// under test takes no real time and repeats exactly. Moving it runs every clock task (see
// clock_task.h) at each of its due times on the way.
void UseVirtualClock(bool on);
bool IsVirtualClock();
void AdvanceVirtualClock(uint32_t ms);

// Ends the program with exit code 3 once the clock passes `ms` (checked as time moves, and on
// the real clock also where the engine asks whether an end is asked: EndAsked, end_signals.h).
inline constexpr int kTimeLimitExitCode = 3;
void SetTimeLimit(std::optional<uint32_t> ms);
// The bound of the end's own steps: the time limit `ms` ahead of now. On the virtual clock it
// passes after `ms` of real time as well, since a step that never waits (a loop in Lua, a read
// that blocks) never moves that clock.
void LimitTheEndsSteps(uint32_t ms);
void CheckTimeLimit();
// Whether the clock has passed the time limit; only looks, from any thread.
bool TimeLimitPassed();
// Asked between the steps of a long load on the main thread, which pumps no messages: ends
// the program at the time limit or on an end signal. Nothing is saved then, as a half-loaded
// game has nothing to keep. Does nothing off the main thread.
void EndIfAskedDuringLongWork();
// Whether a long read or scan should give up: an end signal came or the time limit passed.
// Only looks, from any thread, and never ends anything itself: a read inside a library gives
// up as a failed read, and the engine serves the end once the library has returned. Not
// inline, so that a plug-in or an outside library that links this layer asks the engine's own
// flags rather than its copy's.
bool LongWorkMustEnd();

// Runs after every sleep and every move of the virtual clock, on the thread that moved it:
// scripted input (platform/automation) takes the pictures that have fallen due. Nothing runs
// until one is set.
using ClockMoveHook = void (*)();
void SetClockMoveHook(ClockMoveHook hook);

// True when `now` has reached `reference`; a clock below its reference counts as expired
// once the two are more than half the range apart (the clock wrapped).
inline bool ClockReached(uint32_t now, uint32_t reference) {
    return static_cast<int32_t>(now - reference) >= 0;
}

// Work that other threads hand to the main thread because it calls the host or Lua: a
// service registered here runs during the main thread's sleeps and message pumping.
using MainThreadService = void (*)();
void AddMainThreadService(MainThreadService service);
void RemoveMainThreadService(MainThreadService service);
// Runs the services; does nothing off the main thread.
void RunMainThreadServices();
// Ends a real-clock sleep of the main thread early so it runs the services now.
void WakeMainThread();
bool IsMainThread();

// Asked on the main thread at every turn of every wait, whoever runs it: each take of the
// message pump (window.h), each sleep, each look at a message box. The engine goes on there
// with what it keeps up while it waits (it writes what the player keeps), so it must be a
// look at the clock when nothing is due. Nothing is asked until one is set.
using WaitPass = void (*)();
void SetWaitPass(WaitPass pass);
void RunWaitPass();

}  // namespace platform
