#pragma once

#include <algorithm>
#include <cmath>

#include "layer/effects/kernels/kernel_frame.h"

// HSV and HSL on the 0..255 scale in single precision, shared by the colour kernels. The
// operation order is fixed: the results feed byte truncations and must not move by one ulp.
namespace zent::kernels {

struct Hsv {
    float h;
    float s;
    float v;
    float delta;  // max - min; the kernels treat grey (delta <= 0) specially
};

struct Rgb {
    float r;
    float g;
    float b;
};

inline constexpr float kInverse60 = 0.016666668f;

// Ties go to red, then green; the hue of a red-largest, blue-above-green colour is negative.
inline float HueOfRgb(float r, float g, float b, float max, float delta) {
    if (max == r) return (g - b) / delta * 60.0f;
    if (max == g) return (b - r) / delta * 60.0f + 120.0f;
    return (r - g) / delta * 60.0f + 240.0f;
}

inline Hsv HsvFromRgb(float r, float g, float b) {
    const float max = std::max(std::max(r, g), b);
    const float min = std::min(std::min(r, g), b);
    const float delta = max - min;
    if (delta > 0) return {HueOfRgb(r, g, b, max, delta), delta * 255.0f / max, max, delta};
    return {0.0f, 0.0f, max, delta};
}

// The six sextants with `top` as the largest channel and `bottom` as the smallest.
inline Rgb RgbFromSextant(float h, float top, float bottom) {
    const float span = top - bottom;
    if (h <= 60) return {top, bottom + span * h * kInverse60, bottom};
    if (h <= 120) return {bottom + span * (120 - h) * kInverse60, top, bottom};
    if (h <= 180) return {bottom, top, bottom + span * (h - 120) * kInverse60};
    if (h <= 240) return {bottom, bottom + span * (240 - h) * kInverse60, top};
    if (h <= 300) return {bottom + span * (h - 240) * kInverse60, bottom, top};
    return {top, bottom, bottom + span * (360 - h) * kInverse60};
}

inline Rgb RgbFromHsv(float h, float s, float v) {
    if (s <= 0) return {v, v, v};
    const float p = std::fma(-(s * kInv255), v, v);
    return RgbFromSextant(h, v, p);
}

inline Hsv HslFromRgb(float r, float g, float b) {
    const float max = std::max(std::max(r, g), b);
    const float min = std::min(std::min(r, g), b);
    const float delta = max - min;
    const float l = (min + max) * 0.5f;
    if (!(delta > 0)) return {0.0f, 0.0f, l, delta};
    // The split sits at 127, not 127.5: the old tables were built that way.
    const float s = l <= 127 ? delta * 255.0f / (max + min) : delta * 255.0f / (510.0f - max - min);
    return {HueOfRgb(r, g, b, max, delta), s, l, delta};
}

inline Rgb RgbFromHsl(float h, float s, float l) {
    if (s <= 0) return {l, l, l};
    const float t = s * kInv255;
    if (l <= 127) return RgbFromSextant(h, (t + 1) * l, l - t * l);
    const float e = (255 - l) * t;
    return RgbFromSextant(h, l + e, l - e);
}

// Whole-degree hue in 0..359, the remainder taking the dividend's sign before the fix-up.
// Works in double: a script hue near the int limit would overflow an integer conversion, and
// fmod of a whole number is exact, so in-range hues come out as before.
inline float NormalisedHue(float h) {
    if (!std::isfinite(h)) return 0.0f;
    double whole = std::fmod(std::trunc(static_cast<double>(h)), 360.0);
    if (whole < 0) whole += 360.0;
    return static_cast<float>(whole);
}

}  // namespace zent::kernels
