#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace e2e {

// The `--audio-out` capture: 44100 Hz 16-bit stereo after a 44-byte header.
class CapturedMix {
public:
    enum class Side { Left, Right };

    explicit CapturedMix(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Frames() const { return bytes_.size() < kHeaderBytes ? 0 : (bytes_.size() - kHeaderBytes) / 4; }
    // The loudest sample of one side (the left unless asked) between two times.
    int Peak(uint32_t fromMs, uint32_t toMs, Side side = Side::Left) const {
        int peak = 0;
        for (size_t frame = FrameAt(fromMs); frame < FrameAt(toMs) && frame < Frames(); ++frame)
            peak = std::max(peak, std::abs(Sample(frame, side)));
        return peak;
    }
    // The lowest and the highest left sample between two times: the same for a held value.
    std::pair<int, int> Range(uint32_t fromMs, uint32_t toMs) const {
        std::pair<int, int> range{INT16_MAX, INT16_MIN};
        for (size_t frame = FrameAt(fromMs); frame < FrameAt(toMs) && frame < Frames(); ++frame)
            range = {std::min(range.first, Left(frame)), std::max(range.second, Left(frame))};
        return range;
    }
    // The longest run of frames between two times whose left sample stays within `quiet`:
    // a gap in a steady tone (a tone itself only crosses zero for a sample or two).
    size_t LongestQuietRun(uint32_t fromMs, uint32_t toMs, int quiet = 40) const {
        size_t longest = 0, run = 0;
        for (size_t frame = FrameAt(fromMs); frame < FrameAt(toMs) && frame < Frames(); ++frame) {
            run = std::abs(Left(frame)) <= quiet ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
    // The greatest change of the left sample from one frame to the next between two times:
    // a click stands out of a smooth tone's steps.
    int LargestStep(uint32_t fromMs, uint32_t toMs) const {
        int largest = 0;
        for (size_t frame = FrameAt(fromMs) + 1; frame < FrameAt(toMs) && frame < Frames(); ++frame)
            largest = std::max(largest, std::abs(Left(frame) - Left(frame - 1)));
        return largest;
    }
    // The pitch of a steady tone between two times, in Hz: how often the left sample rises
    // through a band about zero (so noise about silence counts nothing), per second.
    double ToneHz(uint32_t fromMs, uint32_t toMs, int band = 500) const {
        size_t rises = 0;
        bool below = false;
        for (size_t frame = FrameAt(fromMs); frame < FrameAt(toMs) && frame < Frames(); ++frame) {
            if (Left(frame) < -band) below = true;
            else if (Left(frame) > band && below) {
                below = false;
                ++rises;
            }
        }
        return toMs > fromMs ? static_cast<double>(rises) * 1000.0 / (toMs - fromMs) : 0.0;
    }
    // Time of the first frame from `fromMs` on louder than `loud`, in frames; Frames() if none.
    size_t FirstLoudFrame(uint32_t fromMs, int loud) const {
        for (size_t frame = FrameAt(fromMs); frame < Frames(); ++frame)
            if (std::abs(Left(frame)) > loud) return frame;
        return Frames();
    }
    // Where from `fromFrame` to `toFrame` the mix best repeats its `frames` frames that begin at
    // `pattern` (the least sum of squared differences of the left samples): the start of a
    // sound played again over whatever else sounds then.
    size_t BestRepeat(size_t pattern, size_t frames, size_t fromFrame, size_t toFrame) const {
        size_t best = fromFrame;
        uint64_t bestDistance = UINT64_MAX;
        for (size_t at = fromFrame; at < toFrame && at + frames <= Frames(); ++at) {
            uint64_t distance = 0;
            for (size_t i = 0; i < frames && distance < bestDistance; ++i) {
                const int64_t d = Left(at + i) - Left(pattern + i);
                distance += static_cast<uint64_t>(d * d);
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                best = at;
            }
        }
        return best;
    }
    const std::string& Bytes() const { return bytes_; }
    // The sizes the header names: a file's capture names those it has, a stream's (written
    // before its sound) 0xFFFFFFFF for both.
    uint32_t RiffSize() const { return HeaderField(4); }
    uint32_t DataSize() const { return HeaderField(40); }
    // A capture put in place whole: a header of the sizes the file has, and at least `ms` of sound.
    bool IsWholeFileOf(uint32_t ms) const {
        return Frames() >= FrameAt(ms) && RiffSize() == bytes_.size() - 8 &&
               DataSize() == bytes_.size() - kHeaderBytes && bytes_.compare(0, 4, "RIFF") == 0;
    }

private:
    uint32_t HeaderField(size_t at) const {
        if (bytes_.size() < kHeaderBytes) return 0;
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes_[at + i]);
        return value;
    }
    static size_t FrameAt(uint32_t ms) { return size_t{ms} * 441 / 10; }
    int Left(size_t frame) const { return Sample(frame, Side::Left); }
    int Sample(size_t frame, Side side) const {
        const size_t at = kHeaderBytes + frame * 4 + (side == Side::Right ? 2 : 0);
        return static_cast<int16_t>(static_cast<uint8_t>(bytes_[at]) | static_cast<uint8_t>(bytes_[at + 1]) << 8);
    }

    static constexpr size_t kHeaderBytes = 44;
    std::string bytes_;
};

}  // namespace e2e
