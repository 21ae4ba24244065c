#include "platform/sound/down_mix.h"

#include <algorithm>
#include <array>
#include <bit>

namespace platform {
namespace {

constexpr int32_t kWhole = kDownMixUnit;
constexpr int32_t kHalfPower = 11585;  // 1/sqrt(2), -3 dB
constexpr int32_t kQuarterPower = kDownMixUnit / 2;

// By speaker bit: front left, front right, front centre, low frequency, back left, back right,
// front left and right of centre, back centre, side left, side right, then the top speakers:
// centre, front left, front centre, front right, back left, back centre, back right.
constexpr std::array<StereoWeights, 18> kSpeakerWeights = {{
    {kWhole, 0},
    {0, kWhole},
    {kHalfPower, kHalfPower},
    {0, 0},
    {kHalfPower, 0},
    {0, kHalfPower},
    {kWhole, 0},
    {0, kWhole},
    {kQuarterPower, kQuarterPower},
    {kHalfPower, 0},
    {0, kHalfPower},
    {kQuarterPower, kQuarterPower},
    {kHalfPower, 0},
    {kQuarterPower, kQuarterPower},
    {0, kHalfPower},
    {kHalfPower, 0},
    {kQuarterPower, kQuarterPower},
    {0, kHalfPower},
}};

constexpr uint32_t kFrontLeft = 0x1, kFrontRight = 0x2, kFrontCentre = 0x4, kLowFrequency = 0x8;
constexpr uint32_t kBackLeft = 0x10, kBackRight = 0x20, kBackCentre = 0x100, kSideLeft = 0x200, kSideRight = 0x400;
constexpr uint32_t kFronts = kFrontLeft | kFrontRight;

// The weights of a side add up to a whole at most, so a rounded sum of samples within 16 bits
// stays within them.
int16_t Rounded(int64_t sum) { return static_cast<int16_t>((sum + kDownMixUnit / 2) >> kDownMixShift); }

// Channels loud on their own may add up past full scale on a side: every weight is scaled
// down by the fuller side's total (rounded down, so the totals never pass a whole), which
// keeps the balance between the sides and leaves a layout that cannot clip as it is.
void ScaleToFullScale(std::vector<StereoWeights>& weights) {
    int64_t left = 0, right = 0;
    for (const StereoWeights& channel : weights) {
        left += channel.left;
        right += channel.right;
    }
    const int64_t fuller = std::max(left, right);
    if (fuller <= kDownMixUnit) return;
    for (StereoWeights& channel : weights) {
        channel.left = static_cast<int32_t>(channel.left * int64_t{kDownMixUnit} / fuller);
        channel.right = static_cast<int32_t>(channel.right * int64_t{kDownMixUnit} / fuller);
    }
}

}  // namespace

uint32_t DefaultSpeakerMask(uint16_t channels) {
    switch (channels) {
    case 1: return kFrontCentre;
    case 2: return kFronts;
    case 3: return kFronts | kFrontCentre;
    case 4: return kFronts | kBackLeft | kBackRight;
    case 5: return kFronts | kFrontCentre | kBackLeft | kBackRight;
    case 6: return kFronts | kFrontCentre | kLowFrequency | kBackLeft | kBackRight;
    case 7: return kFronts | kFrontCentre | kLowFrequency | kBackCentre | kSideLeft | kSideRight;
    case 8: return kFronts | kFrontCentre | kLowFrequency | kBackLeft | kBackRight | kSideLeft | kSideRight;
    default: return 0;
    }
}

std::vector<StereoWeights> DownMixWeights(uint16_t channels, uint32_t speakerMask) {
    uint32_t left = speakerMask != 0 ? speakerMask : DefaultSpeakerMask(channels);
    std::vector<StereoWeights> weights(channels);
    for (StereoWeights& channel : weights) {
        if (left == 0) break;
        const auto bit = static_cast<size_t>(std::countr_zero(left));
        left &= left - 1;
        if (bit < kSpeakerWeights.size()) channel = kSpeakerWeights[bit];
    }
    ScaleToFullScale(weights);
    return weights;
}

std::vector<int16_t> DownMixToStereo(std::span<const int16_t> frames, const std::vector<StereoWeights>& weights) {
    const size_t channels = weights.size();
    const size_t count = channels == 0 ? 0 : frames.size() / channels;
    std::vector<int16_t> stereo(count * 2);
    for (size_t frame = 0; frame < count; ++frame) {
        const int16_t* in = &frames[frame * channels];
        int64_t left = 0, right = 0;
        for (size_t c = 0; c < channels; ++c) {
            left += int64_t{in[c]} * weights[c].left;
            right += int64_t{in[c]} * weights[c].right;
        }
        stereo[2 * frame] = Rounded(left);
        stereo[2 * frame + 1] = Rounded(right);
    }
    return stereo;
}

}  // namespace platform
