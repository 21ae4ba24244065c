#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace e2e {

// The `--audio-out` capture: 44100 Hz 16-bit stereo after a 44-byte header.
class CapturedMix {
public:
    explicit CapturedMix(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Frames() const { return bytes_.size() < kHeaderBytes ? 0 : (bytes_.size() - kHeaderBytes) / 4; }
    // The loudest left sample between two times.
    int Peak(uint32_t fromMs, uint32_t toMs) const {
        int peak = 0;
        for (size_t frame = fromMs * 441 / 10; frame < toMs * 441 / 10 && frame < Frames(); ++frame) {
            const size_t at = kHeaderBytes + frame * 4;
            const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes_[at]) | static_cast<uint8_t>(bytes_[at + 1]) << 8);
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

private:
    static constexpr size_t kHeaderBytes = 44;
    std::string bytes_;
};

}  // namespace e2e
