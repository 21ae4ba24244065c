// Sprite loads and queued effect commands handed to a worker thread so that a game script goes
// on while a batch runs. The host's exports and the Lua interpreter belong to the main thread,
// so the worker hands every step that touches them back to the main thread and waits; those
// steps run whenever the main thread enters the streaming exports (the script's polling of
// ZTZTmorrow_stream_isworking, and ZTZTmorrow_stream_end).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zent::morrow {

inline constexpr const char* kStreamLoadKind = "stream_spload";          // into a host sprite
inline constexpr const char* kStreamLoadMemoryKind = "stream_spload_b";  // into memory sprite "sp<n>"

struct StreamRequest {
    int32_t sprite = 0;
    std::string fileName;
    int32_t cellCount = 1;
};

// Starts the worker when none runs; a given flag switches working mode on or off.
void StartStreaming(std::optional<bool> working);
// `kind` is one of the two load kinds above.
void QueueStreamLoad(const std::string& kind, StreamRequest request);
// A Message command text for the worker (ZTZTmorrow_bind in working mode).
void QueueStreamCommand(std::string command);
// Runs the main-thread step the worker waits for, if any, then reports working mode.
bool PollStreamWorking();
// Stops the worker (its current request finishes), drops what is still queued, leaves working
// mode and runs the held-back Lua texts in order. Does nothing while no worker runs.
void EndStreaming();
bool StreamWorkerRunning();

// The pixels of a colour | mask image of `cells` cells rearranged so that each colour cell is
// followed by its own mask cell; rows keep their order and stride.
std::vector<uint8_t> PairCellsWithMasks(const uint8_t* bits, int32_t width, int32_t height, int32_t cells);

}  // namespace zent::morrow
