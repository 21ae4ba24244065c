#pragma once
#include <cstdint>
#include <span>

#include "platform/sound/sound_device.h"

namespace platform {

// The fixed-point rules of the mixer, kept apart so tests and the benchmark reach them.
// Gains are Q16 (65536 = unity); positions are source frames in 32.32 fixed point.

constexpr uint32_t kUnityGain = 65536;

// 10^(hundredthsDb / 2000) in Q16; -10000 and below is 0 (silence), 0 and above unity.
uint32_t GainFromHundredthsDb(int32_t hundredthsDb);

struct StereoGain {
    uint32_t left = kUnityGain;
    uint32_t right = kUnityGain;
};
// Pan takes its amount off the far side only, on top of the volume.
StereoGain GainsForVolumeAndPan(int32_t volume, int32_t pan);

// Source frames advanced per output frame, 32.32.
uint64_t ResampleStep(uint32_t sourceRate);

// One source frame as signed 16-bit left and right.
struct Frame16 {
    int32_t left = 0;
    int32_t right = 0;
};
Frame16 ReadFrame(const uint8_t* block, const PcmFormat& format);
// Linear interpolation between two frames by the top 16 bits of the 32-bit fraction.
Frame16 Interpolate(Frame16 a, Frame16 b, uint32_t fraction);
// Adds a frame at the given gains into an interleaved accumulator pair.
inline void Accumulate(int32_t* acc, Frame16 f, StereoGain g) {
    acc[0] += static_cast<int32_t>((int64_t{f.left} * g.left) >> 16);
    acc[1] += static_cast<int32_t>((int64_t{f.right} * g.right) >> 16);
}
// Clamps the accumulated mix into 16-bit output samples.
void ClampToOutput(std::span<const int32_t> acc, std::span<int16_t> out);

}  // namespace platform
