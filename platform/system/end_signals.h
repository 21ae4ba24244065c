#pragma once
#include <csignal>

namespace platform {

// SIGTERM and SIGINT (kill, Ctrl+C, the session ending) ask the engine to end the way the
// destroyed window ends it. The handler only records the request; the message pump and the
// interpreter loop take it up. A second signal while the first is being served ends the
// process at once, with the system's default action.
void InstallEndSignals();
// True once, for the first request that came in.
bool TakeEndSignal();

namespace detail {
// Hidden: each plug-in links its own copy of this layer, and a shared name would make the
// plug-in's copy stand for the engine's.
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t gEndRequested;
// Raised by the real clock's watcher once the time limit has passed (see clock.h).
[[gnu::visibility("hidden")]] extern volatile std::sig_atomic_t gTimeLimitReached;
}  // namespace detail
inline bool EndSignalPending() { return detail::gEndRequested != 0; }
// Asked before every statement, so it is inline; it only looks and takes nothing. True when
// a signal came or the time limit may have passed.
inline bool EndAsked() { return (detail::gEndRequested | detail::gTimeLimitReached) != 0; }

}  // namespace platform
