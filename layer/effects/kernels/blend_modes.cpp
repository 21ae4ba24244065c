/*
 * Turns a mode keyword into a blend mode and runs the matching kernel. Modes that treat B, G and R
 * separately are handled here: the mode is resolved once per job to a template instance, which
 * walks the unlocked pixels, computes a blended value per channel from a lower and an upper byte,
 * and mixes it with the lower byte by the layer weight. HSV and mask modes are passed on to their
 * own kernels.
 */
#include "layer/effects/kernels/blend_modes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "layer/effects/kernels/blend_frame.h"
#include "layer/effects/kernels/vector_lines.h"

namespace zent::kernels {
namespace {

// Several spellings may share a mode, as "burn" does not but "colorburn" and "cburn" do. The array
// size has to grow with the rows, or the table does not compile.
constexpr std::array<std::pair<std::string_view, BlendMode>, 34> kModeKeywords{{
    {"light", BlendMode::kLight},     {"screen", BlendMode::kScreen},
    {"dodge", BlendMode::kDodge},     {"add", BlendMode::kAdd},
    {"dark", BlendMode::kDark},       {"mul", BlendMode::kMul},
    {"burn", BlendMode::kBurn},       {"colorburn", BlendMode::kColorBurn},
    {"cburn", BlendMode::kColorBurn}, {"overlay", BlendMode::kOverlay},
    {"over", BlendMode::kOverlay},    {"lay", BlendMode::kOverlay},
    {"soft", BlendMode::kSoft},       {"hard", BlendMode::kHard},
    {"vivid", BlendMode::kVivid},     {"linear", BlendMode::kLinear},
    {"pin", BlendMode::kPin},         {"mix", BlendMode::kMix},
    {"void", BlendMode::kVoid},       {"sub", BlendMode::kSub},
    {"div", BlendMode::kDiv},         {"hue", BlendMode::kHue},
    {"sat", BlendMode::kSat},         {"bri", BlendMode::kVal},
    {"val", BlendMode::kVal},         {"col", BlendMode::kCol},
    {"erase", BlendMode::kErase},     {"del", BlendMode::kErase},
    {"toalpha", BlendMode::kToAlpha}, {"mask", BlendMode::kMask},
    {"dif", BlendMode::kDif},         {"diff", BlendMode::kDif},
    {"normal", BlendMode::kNormal},   {"", BlendMode::kNormal},
}};

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

// The contrast term shared by overlay and hard light.
int32_t ScreenDoubled(int32_t b, int32_t u) { return 2 * (b + u - (b * u) / 255) - 255; }

// Dodges with the upper half of u and burns with the lower. For u = 192 the divisor is 128, so b =
// 100 gives 200; for u = 127 and b = 200 the result is 255 - 55 x 256 / 128 = 145. The divisors
// never reach 0: they stay at 2 or more above and 1 or more below.
float Vivid(int32_t b, int32_t u) {
    if (u >= 128) {
        const float d = static_cast<float>(b) * 256.0f / static_cast<float>(255 - 2 * (u - 128) + 1);
        return d <= 0.0f ? 0.0f : (d > 255.0f ? 255.0f : d);
    }
    const float r = static_cast<float>(255 - b) * 256.0f / static_cast<float>(u + 1);
    return r < 255.0f ? 255.0f - r : 0.0f;
}

// The lower half amounts to b + 2u - 255, floored at 0: b = 120 and u = 100 leave rest = 190 and
// give 65. In the upper half b = 120 and u = 200 reach 264 and are capped at 255.
float Linear(int32_t b, int32_t u) {
    if (u < 128) {
        const int32_t rest = 510 - b - 2 * u;
        return rest >= 255 ? 0.0f : static_cast<float>(255 - rest);
    }
    return static_cast<float>(std::min(b + 2 * (u - 128), 255));
}

// The two terms as the mode always computed them: with these divisors F is only 0 or 1.
int32_t Void(int32_t b, int32_t u) {
    // The first dividend can be negative, down to -64770 at b = 0 and u = 128, which is why the
    // quotient is clamped. The second reaches at most 255 x 255 = 65025.
    const int32_t x = u >= 128 ? (b - 255) * (383 - u) + 255 : (u + 128) * b;
    return Clamp255(Div65025(x));
}

// Gives the blended value at full strength, with b the lower and u the upper byte. Each mode
// instantiated through DispatchSeparable needs a branch here, because a mode without one would run
// off the end without returning a value.
template <BlendMode M>
float Channel(int32_t b, int32_t u) {
    if constexpr (M == BlendMode::kLight) return static_cast<float>(std::max(b, u));
    if constexpr (M == BlendMode::kScreen) return static_cast<float>(b + u - (b * u) / 255);
    // Multiplying before the integer division keeps precision, and 256 - u is at least 1: b = 100
    // and u = 128 give 200.
    if constexpr (M == BlendMode::kDodge) return static_cast<float>(Clamp255((b * 256) / (256 - u)));
    if constexpr (M == BlendMode::kAdd) return static_cast<float>(std::min(b + u, 255));
    if constexpr (M == BlendMode::kDark) return static_cast<float>(std::min(b, u));
    if constexpr (M == BlendMode::kMul) return static_cast<float>(Div255(b * u));
    if constexpr (M == BlendMode::kBurn) return static_cast<float>(std::max(b + u - 255, 0));
    // The quotient is zero or negative, so adding 255 darkens from white: b = 200 and u = 127 give
    // -110 + 255 = 145.
    if constexpr (M == BlendMode::kColorBurn) return static_cast<float>(Clamp255(((b - 255) * 256) / (u + 1) + 255));
    // The upper byte picks the half: b = 100 with u = 200 gives 2 x (300 - 78) - 255 = 189, and b
    // = 200 with u = 100 gives 156.
    if constexpr (M == BlendMode::kOverlay)
        return static_cast<float>(Clamp255(u >= 128 ? ScreenDoubled(b, u) : (2 * b * u) / 255));
    if constexpr (M == BlendMode::kSoft) return static_cast<float>(SoftLightChannel(b, u));
    if constexpr (M == BlendMode::kHard)
        return static_cast<float>(Clamp255(b < 128 ? ScreenDoubled(b, u) : (2 * b * u) / 255));
    // kMix starts from the same value as kVivid and differs only later, in MixHardened.
    if constexpr (M == BlendMode::kVivid || M == BlendMode::kMix) return Vivid(b, u);
    if constexpr (M == BlendMode::kLinear) return Linear(b, u);
    if constexpr (M == BlendMode::kPin) {
        // Holds b between two limits set by u: b = 100 becomes 60 for u = 30, stays 100 for u =
        // 100 and becomes 144 for u = 200.
        return static_cast<float>(u < 128 ? std::min(b, 2 * u) : std::max(b, 2 * (u - 128)));
    }
    if constexpr (M == BlendMode::kVoid) return static_cast<float>(Void(b, u));
    if constexpr (M == BlendMode::kSub) return static_cast<float>(std::max(b - u, 0));
    if constexpr (M == BlendMode::kDiv) return static_cast<float>(std::min((b * 256) / (u + 1), 255));
    if constexpr (M == BlendMode::kDif) return static_cast<float>(std::abs(b - u));
    if constexpr (M == BlendMode::kNormal) return static_cast<float>(u);
}

// Screen keeps the product and the fused step in double.
uint8_t MixScreen(int32_t b, float f, float a) {
    // 1 - a is still taken in float and widened afterwards; moving the casts could change the
    // rounding.
    return TruncToByte(std::fma(static_cast<double>(1.0f - a), static_cast<double>(b),
                                static_cast<double>(f) * static_cast<double>(a)));
}

// "mix" thresholds the vivid mix and then mixes against what the output already holds.
uint8_t MixHardened(int32_t b, float vivid, float a, uint8_t current) {
    const float v = StrengthMix(static_cast<float>(b), vivid, a);
    // With a current byte of 100 and a = 0.5, a vivid mix above 127 leads to 50 + 127.5 = 177.5
    // before the conversion to a byte.
    const float hard = v > 127.0f ? 255.0f : 0.0f;
    return TruncToByte(
        std::fma(static_cast<double>(current), static_cast<double>(1.0f - a), static_cast<double>(hard * a)));
}

// Soft light at one weight for the whole layer goes a run of bytes at a time.
void RunSoftLightLines(const BlendJob& job) {
    blend::ForEachBlendRun(job, [&](const blend::PixelRun& run) {
        const uint8_t* target = job.base + run.p;
        const uint8_t* source = job.source + run.q;
        BlendLine line;
        line.lower = job.rev != 0 ? source : target;
        line.upper = job.rev != 0 ? target : source;
        line.out = job.output + run.p;
        // Counted in bytes, not pixels, as the three channels are treated alike.
        line.count = run.pixels * 3;
        line.strength = job.strength;
        SoftLightLineRun(line);
    });
}

template <BlendMode M>
void RunSeparable(const BlendJob& job) {
    if constexpr (M == BlendMode::kSoft) {
        // Only useMask 1 makes the weight vary by pixel, as in LayerWeight; such jobs fall through
        // to the pixel walk below.
        if (job.useMask != 1) return RunSoftLightLines(job);
    }
    // For kLight the target stays the lower layer whatever `rev` says, so its mix starts from the
    // target's colour.
    const bool sourceBelow = job.rev != 0 && M != BlendMode::kLight;
    blend::ForEachBlendPixel(job, [&](const blend::PixelPair& pair) {
        const float a = blend::LayerWeight(job, pair.q);
        const uint8_t* target = job.base + pair.p;
        const uint8_t* source = job.source + pair.q;
        uint8_t* out = job.output + pair.p;
        int32_t lower[3];
        int32_t upper[3];
        for (int c = 0; c < 3; ++c) {
            lower[c] = sourceBelow ? source[c] : target[c];
            upper[c] = sourceBelow ? target[c] : source[c];
        }
        for (int c = 0; c < 3; ++c) {
            const float f = Channel<M>(lower[c], upper[c]);
            if constexpr (M == BlendMode::kScreen) {
                out[c] = MixScreen(lower[c], f, a);
            } else if constexpr (M == BlendMode::kMix) {
                // Reads the output byte before replacing it, so a separate output buffer must
                // already hold pixels.
                out[c] = MixHardened(lower[c], f, a, out[c]);
            } else {
                out[c] = TruncToByte(StrengthMix(static_cast<float>(lower[c]), f, a));
            }
        }
    });
}

// The fold stops at the first match, so the mode is compared once per job and not for each pixel.
// A mode outside the list runs nothing.
template <BlendMode... Modes>
void DispatchSeparable(BlendMode mode, const BlendJob& job) {
    (void)((mode == Modes ? (RunSeparable<Modes>(job), true) : false) || ...);
}

}  // namespace

BlendMode BlendModeFromKeyword(std::string_view keyword) {
    for (const auto& [text, mode] : kModeKeywords) {
        if (text == keyword) return mode;
    }
    return BlendMode::kNormal;
}

void SeparableBlendKernel(BlendMode mode, const BlendJob& job) {
    using enum BlendMode;
    // A new separable mode must be added both here and in Channel.
    DispatchSeparable<kLight, kScreen, kDodge, kAdd, kDark, kMul, kBurn, kColorBurn, kOverlay, kSoft, kHard, kVivid,
                      kLinear, kPin, kMix, kVoid, kSub, kDiv, kDif, kNormal>(mode, job);
}

void BlendKernel(BlendMode mode, const BlendJob& job) {
    switch (mode) {
        case BlendMode::kHue:
        case BlendMode::kSat:
        case BlendMode::kVal:
        case BlendMode::kCol: HsvBlendKernel(mode, job); return;
        case BlendMode::kErase: EraseKernel(job); return;
        case BlendMode::kMask: MaskKernel(job); return;
        case BlendMode::kToAlpha: ToAlphaKernel(job); return;
        // Takes whatever is not named above; a mode also absent from the separable list would
        // leave the output untouched.
        default: SeparableBlendKernel(mode, job); return;
    }
}

}  // namespace zent::kernels
