#include "platform/system/end_signals.h"

#include <csignal>

namespace platform {

namespace detail {
[[gnu::visibility("hidden")]] volatile std::sig_atomic_t gEndRequested = 0;
[[gnu::visibility("hidden")]] volatile std::sig_atomic_t gTimeLimitReached = 0;
}  // namespace detail

namespace {

extern "C" void RecordEndSignal(int signalNumber) {
    detail::gEndRequested = 1;
    std::signal(signalNumber, SIG_DFL);
}

}  // namespace

void InstallEndSignals() {
    std::signal(SIGTERM, RecordEndSignal);
    std::signal(SIGINT, RecordEndSignal);
}

bool TakeEndSignal() {
    if (!detail::gEndRequested) return false;
    detail::gEndRequested = 0;
    return true;
}

}  // namespace platform
