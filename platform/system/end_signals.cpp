#include "platform/system/end_signals.h"

#include <semaphore.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>

#include "platform/system/clock.h"

namespace platform {

namespace detail {
[[gnu::visibility("hidden")]] volatile std::sig_atomic_t gEndRequested = 0;
[[gnu::visibility("hidden")]] std::atomic<int> gTimeLimitReached = 0;
}  // namespace detail

namespace {

// Longer than any way out of a place that looks for the request takes on a slow machine, short
// enough for an operator who is waiting for the end.
constexpr std::chrono::seconds kStallGrace{5};

struct EndWatchState {
    EndWatchState() { sem_init(&requests, 0, 0); }
    sem_t requests;  // posted by the signal handler, which may do little else
    StalledEndWatch watch;
};

EndWatchState& EndWatch() {
    static EndWatchState state;
    return state;
}

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Any second end signal, not only one of the same kind (Ctrl+C, then the terminal closing),
// finds the default action.
extern "C" void RecordEndSignal(int) {
    detail::gEndRequested = 1;
    for (int signalNumber : kEndSignals) std::signal(signalNumber, SIG_DFL);
    sem_post(&EndWatch().requests);
}

int ExitCodeOfRequest() { return detail::gEndRequested ? 0 : kTimeLimitExitCode; }

// Watches each request until it is taken; the time limit's stays asked to the end. The handler
// cannot wake a sleep of the main thread itself: the watch does.
void WatchEndRequests() {
    EndWatchState& state = EndWatch();
    for (;;) {
        while (sem_wait(&state.requests) != 0) {
        }
        WakeMainThread();
        uint64_t seen = UINT64_MAX;
        while (EndAsked()) {
            if (state.watch.holdStalledMainThread(seen)) state.watch.endFromWatch(ExitCodeOfRequest());
            std::this_thread::sleep_for(kStallGrace);
        }
    }
}

}  // namespace

namespace detail {
void RaiseTimeLimitReached() {
    gTimeLimitReached = 1;
    sem_post(&EndWatch().requests);
}
}  // namespace detail

void InstallEndSignals() {
    EndWatch();  // made here, not in the handler
    for (int signalNumber : kEndSignals) std::signal(signalNumber, RecordEndSignal);
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void WatchForStalledEnd(StalledEndWatch watch) {
    EndWatch().watch = watch;
    std::thread(WatchEndRequests).detach();
}

bool TakeEndSignal() {
    if (!detail::gEndRequested) return false;
    detail::gEndRequested = 0;
    return true;
}

}  // namespace platform
