#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Sounds of three to eight channels are folded into the mixer's stereo. Every decoder that can
// meet them (the WAV reader, the media libraries' music) takes its weights from here, so one
// file sounds the same on every path.

constexpr uint16_t kMostDownMixedChannels = 8;

// What one source channel gives each side, in units of 1/kDownMixUnit: the fronts go to their
// own side, the centre and the surrounds 3 dB below them, the low-frequency channel nowhere;
// where a side's weights would add up to more than a whole, all are scaled down alike until
// the fuller side's add up to one, so channels within full scale never clip.
constexpr int kDownMixShift = 14;
constexpr int32_t kDownMixUnit = 1 << kDownMixShift;
struct StereoWeights {
    int32_t left = 0;
    int32_t right = 0;
};

// The speakers a file names nothing for, by channel count: the layouts tools write by default
// (3: fronts and centre; 4: quad; 5 to 8: 5.0, 5.1, 6.1 and 7.1), one bit per speaker in the
// order of the WAVE channel mask.
uint32_t DefaultSpeakerMask(uint16_t channels);
// The weights of each channel of a frame, in order. The channels take the mask's lowest set
// bits in turn; a channel the mask has no bit left for is heard nowhere. A mask of 0 stands
// for DefaultSpeakerMask.
std::vector<StereoWeights> DownMixWeights(uint16_t channels, uint32_t speakerMask);
// Interleaved 16-bit frames of `weights.size()` channels as 16-bit stereo frames; each side's
// sum is rounded to nearest. `weights` are DownMixWeights' own, whose sides never pass a whole.
std::vector<int16_t> DownMixToStereo(std::span<const int16_t> frames, const std::vector<StereoWeights>& weights);

}  // namespace platform
