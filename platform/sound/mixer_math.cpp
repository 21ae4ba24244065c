/*
 * Turns volume, pan, sample rate and raw PCM frames into the integers the mixer works with, and
 * clamps the mixed sums to 16-bit samples.
 */
#include "platform/sound/mixer_math.h"

#include <algorithm>
#include <cmath>

namespace platform {

uint32_t GainFromHundredthsDb(int32_t hundredthsDb) {
    if (hundredthsDb <= kSilentVolume) return 0;
    if (hundredthsDb >= 0) return kUnityGain;
    return static_cast<uint32_t>(std::lround(kUnityGain * std::pow(10.0, hundredthsDb / 2000.0)));
}

StereoGain GainsForVolumeAndPan(int32_t volume, int32_t pan) {
    int32_t v = std::clamp(volume, kSilentVolume, kFullVolume);
    int32_t p = std::clamp(pan, kPanLeft, kPanRight);
    // With v at -600 and p at 1000, the left side gets -1600 and the right stays at -600. A sum
    // below kSilentVolume simply becomes gain 0.
    return {GainFromHundredthsDb(v - std::max(p, 0)), GainFromHundredthsDb(v + std::min(p, 0))};
}

uint64_t ResampleStep(uint32_t sourceRate) { return (uint64_t{sourceRate} << 32) / kMixRate; }

Frame16 ReadFrame(const uint8_t* block, const PcmFormat& format) {
    auto sample = [&](int index) -> int32_t {
        // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
        if (format.bitsPerSample == 8) return (int32_t{block[index]} - 128) << 8;
        return static_cast<int16_t>(uint16_t(block[2 * index] | block[2 * index + 1] << 8));
    };
    int32_t left = sample(0);
    return {left, format.channels == 2 ? sample(1) : left};
}

Frame16 Interpolate(Frame16 a, Frame16 b, uint32_t fraction) {
    // A fraction of 0x80000000 gives t = 32768, so 100 and 200 yield 150. The product needs 64
    // bits, as a difference of 65535 times t can pass 32.
    int32_t t = static_cast<int32_t>(fraction >> 16);
    return {a.left + static_cast<int32_t>((int64_t{b.left - a.left} * t) >> 16),
            a.right + static_cast<int32_t>((int64_t{b.right - a.right} * t) >> 16)};
}

void ClampToOutput(std::span<const int32_t> acc, std::span<int16_t> out) {
    size_t n = std::min(acc.size(), out.size());
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
}

}  // namespace platform
