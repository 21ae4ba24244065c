/*
 * Blends a source over a target by swapping hue, saturation or value between them. Each pixel pair
 * is turned into HSV, the mode picks which components the source supplies, and the combined colour
 * goes back to integer RGB before it is mixed with the target's own colour by the layer weight.
 */
#include <algorithm>
#include <cmath>

#include "layer/effects/kernels/blend_frame.h"
#include "layer/effects/kernels/blend_modes.h"

namespace zent::kernels {
namespace {

constexpr float kSixtieth = 0.016666668f;

// While `grey` is true, `h` is a placeholder 0 and not a real hue.
struct PixelHsv {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    bool grey = true;
};

// B, G, R bytes to H (degrees, may be negative), S and V on 0..255; V is compared with R
// first, then with G.
PixelHsv HsvOf(const uint8_t* bgr) {
    const int32_t b = bgr[0];
    const int32_t g = bgr[1];
    const int32_t r = bgr[2];
    const int32_t v = std::max({r, g, b});
    const int32_t delta = v - std::min({r, g, b});
    PixelHsv hsv;
    hsv.v = static_cast<float>(v);
    // Leaving here for greys, black included, keeps both divisions below from dividing by 0.
    if (delta <= 0) return hsv;
    hsv.grey = false;
    const float d = static_cast<float>(delta);
    hsv.s = static_cast<float>(delta) * 255.0f / static_cast<float>(v);
    // On a tie R wins: for B = 255, G = 0, R = 255 the hue is -60, which WholeDegrees turns into
    // 300.
    if (v == r) {
        hsv.h = static_cast<float>(g - b) / d * 60.0f;
    } else if (v == g) {
        hsv.h = std::fma(static_cast<float>(b - r) / d, 60.0f, 120.0f);
    } else {
        hsv.h = std::fma(static_cast<float>(r - g) / d, 60.0f, 240.0f);
    }
    return hsv;
}

// Drops the fraction toward zero before wrapping, so -59.5 becomes -59 and then 301.
float WholeDegrees(float h) {
    float whole = static_cast<float>(static_cast<int32_t>(h) % 360);
    if (whole < 0.0f) {
        whole += 360.0f;
    } else if (whole > 360.0f) {
        whole -= 360.0f;
    }
    return whole;
}

// Runs from m at span 0 to v at span 60: v = 200, m = 80 and span 30 give 140.
float Ramp(float v, float m, float span) { return std::fma((v - m) * span, kSixtieth, m); }

// Back to integer R, G, B; each hue boundary belongs to the sector below it.
void RgbOf(float h, float s, float v, int32_t rgb[3]) {
    if (!(s > 0.0f)) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<int32_t>(v);
        return;
    }
    const float f = s * kInv255;
    // The smallest channel, v x (1 - s / 255); full saturation brings it to 0.
    const float m = std::fma(-f, v, v);
    float r, g, b;
    if (h <= 60.0f) {
        r = v;
        g = std::fma(v - m, h * kSixtieth, m);
        b = m;
    } else if (h <= 120.0f) {
        r = Ramp(v, m, 120.0f - h);
        g = v;
        b = m;
    } else if (h <= 180.0f) {
        r = m;
        g = v;
        b = Ramp(v, m, h - 120.0f);
    } else if (h <= 240.0f) {
        r = m;
        g = Ramp(v, m, 240.0f - h);
        b = v;
    } else if (h <= 300.0f) {
        r = Ramp(v, m, h - 240.0f);
        g = m;
        b = v;
    } else {
        r = v;
        g = m;
        b = Ramp(v, m, 360.0f - h);
    }
    rgb[0] = static_cast<int32_t>(r);
    rgb[1] = static_cast<int32_t>(g);
    rgb[2] = static_cast<int32_t>(b);
}

// Which components come from the source colour; the rest come from the target's.
PixelHsv Combine(BlendMode mode, const uint8_t* target, const uint8_t* source) {
    PixelHsv out = HsvOf(target);
    const PixelHsv from = HsvOf(source);
    // A grey source has no hue to give, so kHue keeps the target's; kCol still takes its
    // saturation of 0 below and turns the pixel grey.
    const bool takeHue = (mode == BlendMode::kHue || mode == BlendMode::kCol) && !from.grey;
    if (takeHue) out.h = from.h;
    if (mode == BlendMode::kSat || mode == BlendMode::kCol) out.s = from.s;
    if (mode == BlendMode::kVal) out.v = from.v;
    return out;
}

float MixHsv(float lower, int32_t upper, float a) {
    const float mixed = std::fma(1.0f - a, lower, static_cast<float>(std::min(upper, 255)) * a);
    return mixed < 0.0f ? 0.0f : mixed;
}

}  // namespace

void HsvBlendKernel(BlendMode mode, const BlendJob& job) {
    blend::ForEachBlendPixel(job, [&](const blend::PixelPair& pair) {
        const uint8_t* target = job.base + pair.p;
        const PixelHsv hsv = Combine(mode, target, job.source + pair.q);
        int32_t rgb[3];
        RgbOf(WholeDegrees(hsv.h), std::clamp(hsv.s, 0.0f, 255.0f), std::clamp(hsv.v, 0.0f, 255.0f), rgb);
        const int32_t mixed[3] = {rgb[2], rgb[1], rgb[0]};  // B, G, R
        const int32_t before[3] = {target[0], target[1], target[2]};
        const float a = blend::LayerWeight(job, pair.q);
        uint8_t* out = job.output + pair.p;
        for (int c = 0; c < 3; ++c) {
            // `rev` swaps only the mixing order, not which image supplied the components. With
            // before = 100, mixed = 200 and a = 0.25, the normal order gives 125 and the reversed
            // one 175.
            const float v = job.rev != 0 ? MixHsv(static_cast<float>(mixed[c]), before[c], a)
                                         : MixHsv(static_cast<float>(before[c]), mixed[c], a);
            out[c] = TruncToByte(v);
        }
    });
}

}  // namespace zent::kernels
