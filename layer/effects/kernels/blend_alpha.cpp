#include <algorithm>

#include "layer/effects/kernels/blend_frame.h"
#include "layer/effects/kernels/blend_modes.h"

namespace zent::kernels {
namespace {

// A grey or black-and-white source serves as a mask through its blue byte when it has none.
uint8_t SourceValue(const BlendJob& job, std::ptrdiff_t q) {
    return job.sourceHasMask != 0 ? blend::SourceMaskValue(job, q) : job.source[q];
}

// Modes that write the target's mask need one: a target without it has none to write, and
// the column beside its pixels is not part of it.
bool TargetMaskUsable(const BlendJob& job) { return job.targetHasMask != 0 && job.targetWidth > 0; }

int32_t AlphaOfChannel(int32_t x, int32_t k) {
    if (x > k) return (x - k) * 255 / (255 - k);
    if (x < k) return (k - x) * 255 / k;
    return 0;
}

// Keeps alpha that is nearly opaque or nearly clear from leaving faint fringes.
int32_t SnappedAlpha(int32_t alpha) {
    if (alpha >= 217) return 255;
    if (alpha < 32) return 0;
    return alpha;
}

}  // namespace

void EraseKernel(const BlendJob& job) {
    if (!TargetMaskUsable(job)) return;
    const std::ptrdiff_t maskOffset = MaskOffset(job.targetWidth);
    const float s = job.strength;
    blend::ForEachBlendPixel(job, [&](const blend::PixelPair& pair) {
        const int32_t m = job.base[pair.p + maskOffset];
        const int32_t v = SourceValue(job, pair.q);
        const int32_t low = job.rev != 0 ? v : m;
        const int32_t up = job.rev != 0 ? m : v;
        const float erased = static_cast<float>(std::min(low - up + 255, 255));
        job.output[pair.p + maskOffset] = TruncToByte(FilterStrengthMix(static_cast<float>(low), erased, s));
    });
}

void MaskKernel(const BlendJob& job) {
    if (!TargetMaskUsable(job)) return;
    const std::ptrdiff_t maskOffset = MaskOffset(job.targetWidth);
    blend::ForEachBlendPixel(job, [&](const blend::PixelPair& pair) {
        const int32_t from = job.rev != 0 ? job.base[pair.p + maskOffset] : SourceValue(job, pair.q);
        job.output[pair.p + maskOffset] = static_cast<uint8_t>(255 - from);
    });
}

void ToAlphaKernel(const BlendJob& job) {
    if (!TargetMaskUsable(job)) return;
    const std::ptrdiff_t maskOffset = MaskOffset(job.targetWidth);
    blend::ForEachBlendPixel(job, [&](const blend::PixelPair& pair) {
        if (job.useMask != 0 && blend::SourceMaskValue(job, pair.q) == 255) return;
        if (job.base[pair.p + maskOffset] == 255) return;
        const uint8_t* target = job.base + pair.p;
        const uint8_t* source = job.source + pair.q;
        const uint8_t* x = job.rev != 0 ? source : target;
        const uint8_t* k = job.rev != 0 ? target : source;
        int32_t alpha = 0;
        for (int c = 0; c < 3; ++c) alpha = std::max(alpha, AlphaOfChannel(x[c], k[c]));
        int32_t colour[3] = {0, 0, 0};
        int32_t maskValue = 255;
        if (alpha >= 1) {
            for (int c = 0; c < 3; ++c) colour[c] = ClampToByte((x[c] - k[c]) * 255 / alpha + k[c]);
            maskValue = 255 - SnappedAlpha(alpha);
        }
        uint8_t* out = job.output + pair.p;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(colour[c]);
        out[maskOffset] = static_cast<uint8_t>(maskValue);
    });
}

}  // namespace zent::kernels
