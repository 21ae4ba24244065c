#pragma once
#include <atomic>
#include <csignal>
#include <cstdint>

namespace platform {

// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the session or the terminal ending) ask the engine
// to end the way the destroyed window ends it. The handler only records the request; the
// message pump and the interpreter loop take it up. A second signal while the first is being
// served ends the process at once, with the system's default action. Programs the engine
// starts begin with the default actions again (child_signals.h).
void InstallEndSignals();
// SIGPIPE is ignored from the start, before anything is written (the captured sound's header
// included): a write to an output nobody reads any more fails as a write, and the game goes on.
void IgnoreBrokenPipes();
// True once, for the first request that came in.
bool TakeEndSignal();

// The last resort for a main thread held where no end request reaches it (a long call inside a
// library that never looks). Once a request waits, a watch thread asks `holdStalledMainThread`
// every few seconds; it keeps in `seen` what it needs to tell that the main thread has not
// moved since the last question, and answers true, with the main thread held from going on,
// when it has stayed so in a place where the end steps may run from another thread. The watch
// then calls `endFromWatch` with the exit code of the request (0 for a signal, the time
// limit's code), which runs the steps that are safe there and ends the process.
struct StalledEndWatch {
    bool (*holdStalledMainThread)(uint64_t& seen) = nullptr;
    void (*endFromWatch)(int exitCode) = nullptr;  // does not return
};
// Starts the watch; called once, after InstallEndSignals.
void WatchForStalledEnd(StalledEndWatch watch);

namespace detail {
// Hidden: each plug-in links its own copy of this layer, and a shared name would make the
// plug-in's copy stand for the engine's.
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t gEndRequested;
// Raised by the time limit's watcher thread once the limit has passed (see clock.h).
[[gnu::visibility("hidden")]] extern std::atomic<int> gTimeLimitReached;
// Raises gTimeLimitReached and wakes the watch of StalledEndWatch.
void RaiseTimeLimitReached();
}  // namespace detail
inline bool EndSignalPending() { return detail::gEndRequested != 0; }
// Asked before every statement, so it is inline; it only looks and takes nothing. True when
// a signal came or the time limit may have passed.
inline bool EndAsked() {
    return (detail::gEndRequested | detail::gTimeLimitReached.load(std::memory_order_relaxed)) != 0;
}

}  // namespace platform
