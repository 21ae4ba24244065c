/*
 * Remaps pixel levels in two independent ways. For tone curves, BuildToneTable turns control
 * points into a lookup table, ToneCopyKernel can spread the red one to the other channels, and
 * ToneKernel mixes the looked-up levels in by strength. For the HDR look, HdrPixel evens out the
 * brightness, derives a darker and a brighter version of the result and merges them. Both kernels
 * visit pixels through ForEachOpenPixel.
 */
#include "layer/effects/kernels/tone_curves.h"

#include <algorithm>
#include <cmath>

#include "layer/effects/kernels/colour_models.h"
#include "layer/effects/kernels/cubic_spline.h"

namespace zent::kernels {
namespace {

constexpr float kTwoOver255 = 0.007843138f;

// u decides: multiply below 128, screen above; always within 0..255.
float HardLightMix(float u, float v) {
    const float mixed = u < 128 ? u * v * kTwoOver255 : 2 * (u + v - u * v * kInv255) - 255;
    return ClampLevel(mixed);
}

void WriteIfInTable(ToneTable& table, int32_t index, double value) {
    // Only the index is checked; a spline may overshoot, and its value is stored as it is.
    if (index >= 0 && index < 256) table[index] = TruncToInt(value);
}

struct HdrColour {
    float level[3];  // B, G, R
};

// Saturation is boosted by 2.55 on top of the usual scale, then capped.
Hsv BoostedHsv(const HdrColour& colour) {
    Hsv hsv = HsvFromRgb(colour.level[2], colour.level[1], colour.level[0]);
    // A grey has no hue or saturation to adjust. For other colours the cap takes hold from a
    // saturation of 100, as 100 * 2.55 = 255.
    if (hsv.delta > 0) {
        if (hsv.h < 0) hsv.h += 360.0f;
        hsv.s = static_cast<float>(std::min(static_cast<double>(hsv.s) * 2.55, 255.0));
    }
    return hsv;
}

HdrColour ColourAtLevel(const Hsv& hsv, int32_t level) {
    const float v = static_cast<float>(level);
    if (!(hsv.s > 0)) return {{v, v, v}};
    const Rgb rgb = RgbFromHsv(hsv.h, hsv.s, v);
    return {{static_cast<float>(TruncToInt(rgb.b)), static_cast<float>(TruncToInt(rgb.g)),
             static_cast<float>(TruncToInt(rgb.r))}};
}

void HdrPixel(uint8_t* pixel, const HdrSettings& settings, float s) {
    const float factors[3] = {settings.blueFactor, settings.greenFactor, settings.redFactor};
    const float luma = static_cast<float>(RoundedLumaGrb(pixel));
    HdrColour compressed;
    for (int32_t c = 0; c < 3; ++c) {
        const float x = pixel[c];
        // Mixing with the inverted luma pulls extremes together: at factor 1 a grey of luma 200
        // goes to about 132 and one of luma 40 to about 129.
        const float h = HardLightMix(255 - luma * factors[c], x);
        compressed.level[c] = static_cast<float>(0.6 * h + 0.4 * x);
    }
    const Hsv hsv = BoostedHsv(compressed);
    // The three versions share hue and saturation and differ in value only: 130 gives 130, 50 and
    // 210.
    const HdrColour plain = ColourAtLevel(hsv, TruncToInt(hsv.v));
    const HdrColour dark = ColourAtLevel(hsv, TruncToInt(std::max(hsv.v - 80.0f, 0.0f)));
    const HdrColour bright = ColourAtLevel(hsv, TruncToInt(std::min(hsv.v + 80.0f, 255.0f)));
    const float wb = settings.brightWeight;
    const float wd = settings.darkWeight;
    for (int32_t c = 0; c < 3; ++c) {
        // The dark version is mixed in second and so scales down the first two: weights of 0.4
        // bright and 0.3 dark leave shares of 0.42 plain, 0.28 bright and 0.3 dark.
        const float lifted = std::fma(1 - wb, plain.level[c], wb * std::min(bright.level[c], 255.0f));
        const float m = std::fma(1 - wd, lifted, wd * std::max(dark.level[c], 0.0f));
        // The strength mixes against m, not the original level, so strength 0 still writes the
        // merged colour.
        pixel[c] = TruncToByte(s * HardLightMix(m, luma * factors[c]) + (1 - s) * m);
    }
}

}  // namespace

ToneTable IdentityToneTable() {
    ToneTable table{};
    for (int32_t i = 0; i < 256; ++i) table[i] = i;
    return table;
}

bool BuildToneTable(std::vector<std::pair<int32_t, int32_t>> points, ToneTable& table) {
    // This also makes the list non-empty, which the call to back() below needs.
    if (points.empty() || points.front().first != 0) points.insert(points.begin(), {0, 0});
    if (points.back().first != 255) points.push_back({255, 255});
    if (points.size() < 2) return false;
    // (0, 0), (128, 160), (255, 255) becomes four points with the middle one twice. The segment
    // between the twins has span 0 and writes nothing.
    if (points.size() == 3) points.insert(points.end() - 1, points[1]);
    std::vector<double> outputs;
    for (const auto& point : points) outputs.push_back(point.second);
    const CubicSpline spline(outputs);
    table[0] = points.front().second;
    // The last segment stops one entry short of its end point, so the end value is set here.
    table[255] = points.back().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const int32_t from = points[i - 1].first;
        const int32_t span = points[i].first - from;
        for (int32_t k = std::max(0, -from); k < span && from + k < 256; ++k) {
            // The spline runs over point numbers, not input levels: halfway from the first point
            // to the second is 0.5, however far apart they are.
            WriteIfInTable(table, from + k,
                           spline.SplineEval(static_cast<double>(i - 1) + static_cast<double>(k) / span));
        }
    }
    return true;
}

void ToneCopyKernel(ToneTables& tables) {
    tables.green = tables.red;
    tables.blue = tables.red;
}

void ToneKernel(const KernelFrame& frame, const ToneTables& tables) {
    const float s = frame.strength;
    const ToneTable* perChannel[3] = {&tables.blue, &tables.green, &tables.red};
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        for (int32_t c = 0; c < 3; ++c) {
            const float level = pixel[c];
            // Entries beyond 255 count in full before the result is cut to a byte: level 100 with
            // entry 300 at strength 0.5 gives 150 + 50 = 200.
            const float v = std::fma(s, static_cast<float>((*perChannel[c])[pixel[c]]), level - s * level);
            pixel[c] = TruncToByte(v);
        }
    });
}

void HdrKernel(const KernelFrame& frame, const HdrSettings& settings) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) { HdrPixel(pixel, settings, s); });
}

}  // namespace zent::kernels
