#include "platform/system/bounded_writes.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace platform {
namespace {

// How often a wait that may be given up looks whether it must.
constexpr int64_t kGiveUpLookMs = 50;
// A write that took nothing this time is made again; a file that takes nothing this many times
// running will not take the rest.
constexpr int kMostEmptyWritesInARow = 8;

}  // namespace

int64_t RealTimeMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

OutputRoom AwaitOutputRoom(int fd, int64_t stalledSinceMs, bool (*giveUp)()) {
    pollfd output{fd, POLLOUT, 0};
    for (;;) {
        const int64_t left = stalledSinceMs + kOutputStallMs - RealTimeMs();
        if (left <= 0) return OutputRoom::Stalled;
        if (giveUp && giveUp()) return OutputRoom::GivenUp;
        const int ready = ::poll(&output, 1, static_cast<int>(giveUp ? std::min(left, kGiveUpLookMs) : left));
        if (ready > 0) return OutputRoom::Ready;
        if (ready < 0 && errno != EINTR) return OutputRoom::Failed;
    }
}

bool WriteWhole(int fd, std::string_view bytes, ssize_t (*write)(int, const void*, size_t)) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    int emptyInARow = 0;
    std::optional<int64_t> stalledSinceMs;  // the output's first refusal since it last took bytes
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            emptyInARow = 0;
            stalledSinceMs.reset();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (n == 0) {
            if (++emptyInARow > kMostEmptyWritesInARow) return false;
            continue;
        }
        if (!stalledSinceMs) stalledSinceMs = RealTimeMs();
        const OutputRoom room = AwaitOutputRoom(fd, *stalledSinceMs);
        if (room == OutputRoom::Stalled) errno = ETIMEDOUT;
        if (room != OutputRoom::Ready) return false;
    }
    return true;
}

}  // namespace platform
