#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string_view>

namespace platform {

// A pipe or a device is written as fast as a reader outside the engine takes the bytes. The
// engine's writers give such an output what it takes and wait for it only so long: one that takes
// nothing for this long has stalled, and the write fails as unwritable rather than blocking the
// game, or its end, for ever.
inline constexpr int64_t kOutputStallMs = 3000;

// Milliseconds of real time, in which an output's reader lives: the engine's clock, virtual under
// test, stands still while a writer waits.
int64_t RealTimeMs();

enum class OutputRoom {
    Ready,    // the output takes bytes again (or has an error that the next write names)
    Stalled,  // nothing was taken for kOutputStallMs since it first refused
    Failed,   // the wait itself failed: errno says why
    GivenUp,  // the caller's `giveUp` said to stop waiting
};
// Waits for room in `fd`, an output opened non-blocking that has refused bytes since
// `stalledSinceMs` (RealTimeMs), for what is left of kOutputStallMs. `giveUp`, when given, is
// asked between short looks, so that a writer may serve the program's end first.
OutputRoom AwaitOutputRoom(int fd, int64_t stalledSinceMs, bool (*giveUp)() = nullptr);

// Writes the whole of `bytes` into `fd` through `write`: again after a signal or a short write,
// and, on an output opened non-blocking (a pipe, a device), again once it has room, until it has
// taken nothing for kOutputStallMs. False on any failure, with errno ETIMEDOUT for a stall.
bool WriteWhole(int fd, std::string_view bytes, ssize_t (*write)(int, const void*, size_t));

}  // namespace platform
