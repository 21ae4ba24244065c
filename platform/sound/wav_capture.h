#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/system/files.h"

namespace platform {

// Writes the mixer's output (44100 Hz 16-bit stereo) as a WAV file at a path a person named:
// through the engine's write file, renamed into place by Finish, so a run cut short leaves the
// previous file whole. A device or a FIFO at the name (or where its links lead) is written
// into as a stream, its header naming unknown sizes. The mixer never waits on the output for
// long: what it has not taken yet waits in memory, and an output that takes nothing for a
// while once that is full fails the capture, which is reported on stderr and gives the file up.
class WavCapture {
public:
    // Nothing when the file cannot be made (errno says why).
    static std::unique_ptr<WavCapture> Create(const std::string& path);
    WavCapture(const WavCapture&) = delete;
    WavCapture& operator=(const WavCapture&) = delete;

    // Interleaved stereo samples; past the 4 GiB a WAV file can describe, the rest is dropped.
    void Append(std::span<const int16_t> samples);
    // Writes what waits, fills in the sizes and puts the file in place; false (and reported)
    // when anything failed.
    bool Finish();

private:
    enum class Flush { AsItTakes, UntilRoom, Whole };

    explicit WavCapture(std::string path) : path_(std::move(path)) {}
    size_t Waiting() const { return waiting_.size() - taken_; }
    void Queue(const void* bytes, size_t size);
    void Write(Flush flush);
    bool AwaitRoom(Flush flush);
    bool FillInHeader();
    void Fail(const char* reason);

    ReplacementFile file_;
    std::string path_;
    std::string waiting_;  // bytes the output has not taken, from `taken_` on
    size_t taken_ = 0;
    uint32_t dataBytes_ = 0;
    std::optional<int64_t> stalledSinceMs_;  // real time of the output's first refusal since it last took bytes
    bool failed_ = false;
};

}  // namespace platform
