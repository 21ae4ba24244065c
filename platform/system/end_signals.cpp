#include "platform/system/end_signals.h"

#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t gEndRequested = 0;

extern "C" void RecordEndSignal(int signalNumber) {
    gEndRequested = 1;
    std::signal(signalNumber, SIG_DFL);
}

}  // namespace

void InstallEndSignals() {
    std::signal(SIGTERM, RecordEndSignal);
    std::signal(SIGINT, RecordEndSignal);
}

bool TakeEndSignal() {
    if (!gEndRequested) return false;
    gEndRequested = 0;
    return true;
}

}  // namespace platform
