/*
 * Recolours open pixels one at a time: the B, G, R bytes are converted to HSV or HSL, the
 * components are changed, and the rebuilt RGB is written back. No pixel depends on a neighbour.
 * The kernels differ mainly in where they truncate and where the strength enters, which is why
 * there are several write helpers; swapping one for another changes stored bytes.
 */
#include "layer/effects/kernels/hsv_hsl.h"

#include <algorithm>
#include <cmath>

#include "layer/effects/kernels/colour_models.h"

namespace zent::kernels {
namespace {

Rgb PixelRgb(const uint8_t* pixel) {
    return {static_cast<float>(pixel[2]), static_cast<float>(pixel[1]), static_cast<float>(pixel[0])};
}

Hsv PixelHsv(const uint8_t* pixel) { return HsvFromRgb(pixel[2], pixel[1], pixel[0]); }

enum class MixClamp { None, Levels };

// A rebuilt colour, each channel truncated, mixed back with the old levels; only the HSL
// kernel clamps the mix, which matters for strengths outside 0..1.
void WriteTruncatedMix(uint8_t* pixel, const Rgb& rebuilt, float s, MixClamp clamp = MixClamp::None) {
    // Truncating before the mix can change the stored byte: a rebuilt 101.9 at strength 0.75 over
    // an old 51 gives 88 here, but 89 in WriteFloatMix.
    const float levels[3] = {static_cast<float>(TruncToInt(rebuilt.b)),
                             static_cast<float>(TruncToInt(rebuilt.g)),
                             static_cast<float>(TruncToInt(rebuilt.r))};
    for (int32_t c = 0; c < 3; ++c) {
        const float mixed = levels[c] * s + (1 - s) * pixel[c];
        pixel[c] = TruncToByte(clamp == MixClamp::Levels ? ClampLevel(mixed) : mixed);
    }
}

// The same with the rebuilt colour kept as floats, old levels first.
void WriteFloatMix(uint8_t* pixel, const Rgb& rebuilt, float s) {
    const float levels[3] = {rebuilt.b, rebuilt.g, rebuilt.r};
    for (int32_t c = 0; c < 3; ++c) pixel[c] = TruncToByte((1 - s) * pixel[c] + s * levels[c]);
}

// Takes no strength: the pixel is replaced outright.
void WriteTruncated(uint8_t* pixel, const Rgb& rebuilt) {
    pixel[0] = TruncToByte(static_cast<float>(TruncToInt(rebuilt.b)));
    pixel[1] = TruncToByte(static_cast<float>(TruncToInt(rebuilt.g)));
    pixel[2] = TruncToByte(static_cast<float>(TruncToInt(rebuilt.r)));
}

// Shifts may push the hue past either end of the circle and the other two out of 0..255, so all
// three are brought back into range before the conversion.
Rgb RebuildHsv(float h, float s, float v) {
    return RgbFromHsv(NormalisedHue(h), ClampLevel(s), ClampLevel(v));
}

// The largest channel is the value component of HSV, so this gives a colour's brightness without
// converting it.
float Largest(const Rgb& c) { return std::max(std::max(c.r, c.g), c.b); }

}  // namespace

void HsvSetKernel(const KernelFrame& frame, const HsvChange& change) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        Hsv hsv = PixelHsv(pixel);
        // Shifts apply only to pixels with a positive delta; the others have no hue to shift.
        if (hsv.delta > 0) {
            hsv.h += change.hue;
            hsv.s += change.saturation;
        }
        // A non-negative setting overwrites whatever was added above, so only negative hue and
        // saturation act as shifts: hue 20 with -30 becomes -10 and is normalised later. These
        // lines run for greys too, which is how a grey can take on a colour.
        if (change.hue >= 0) hsv.h = change.hue;
        if (change.saturation >= 0) hsv.s = change.saturation;
        // Unlike the other two, a negative value does not shift; it keeps the pixel's own
        // brightness.
        if (change.value >= 0) hsv.v = change.value;
        WriteTruncatedMix(pixel, RebuildHsv(hsv.h, hsv.s, hsv.v), s);
    });
}

void SelectKernel(const KernelFrame& frame, float tolerance, float targetHue) {
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        Hsv hsv = PixelHsv(pixel);
        if (hsv.h < 0)
            hsv.h += 360.0f;
        else if (hsv.h > 360)
            hsv.h -= 360.0f;
        // Hue is a circle, so the shorter way round counts: for target 350 and pixel hue 10 the
        // direct distance is 340 and the way round is 20. The wrap above keeps the pixel's hue
        // within one turn for this.
        float distance = std::fabs(hsv.h - targetHue);
        const float around = 360.0f - std::fabs(targetHue - hsv.h);
        if (around <= distance) distance = around;
        if (distance > tolerance) hsv.s = 0.0f;
        // Kept colours are rebuilt from a whole-degree hue as well, 200.7 as 200, and 360 becomes
        // 0.
        const float hue = static_cast<float>(TruncToInt(hsv.h) % 360);
        WriteTruncated(pixel, RgbFromHsv(hue, ClampLevel(hsv.s), ClampLevel(hsv.v)));
    });
}

// The hue is added in both modes; only saturation and value switch to percentages. When scaling,
// 100 keeps a component, and 50 turns a saturation of 200 into 100.
void HsvAdjustKernel(const KernelFrame& frame, const HsvChange& change, std::string_view keyword) {
    const bool adds = keyword == "hsv";
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        Hsv hsv = PixelHsv(pixel);
        if (hsv.delta > 0) {
            hsv.h += change.hue;
            hsv.s = adds ? hsv.s + change.saturation : hsv.s * change.saturation * 0.01f;
        } else {
            // Without this, an added saturation would tint greys. Their value still changes below.
            hsv.s = 0.0f;
            hsv.h = 0.0f;
        }
        hsv.v = adds ? hsv.v + change.value : hsv.v * change.value * 0.01f;
        WriteTruncatedMix(pixel, RebuildHsv(hsv.h, hsv.s, hsv.v), s);
    });
}

// Adds in all three components, with lightness held in `v`. The rebuild is spelled out because
// RebuildHsv would convert through HSV.
void HslAdjustKernel(const KernelFrame& frame, const HsvChange& change) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        Hsv hsl = HslFromRgb(pixel[2], pixel[1], pixel[0]);
        if (hsl.delta > 0) {
            hsl.h += change.hue;
            hsl.s += change.saturation;
        } else {
            hsl.s = 0.0f;
            hsl.h = 0.0f;
        }
        hsl.v += change.value;
        WriteTruncatedMix(pixel, RgbFromHsl(NormalisedHue(hsl.h), ClampLevel(hsl.s), ClampLevel(hsl.v)), s,
                          MixClamp::Levels);
    });
}

// Hue and saturation come from the shifted channels, brightness from one of two sources. Pixel R,
// G, B (100, 50, 50) with red +50 shifts to (150, 50, 50); at strength 1 "absrgb" keeps that,
// while other keywords scale it back to about (100, 33, 33).
void RgbShiftKernel(const KernelFrame& frame, const ChannelLevels& offsets, std::string_view keyword) {
    const bool absolute = keyword == "absrgb";
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        const Rgb before = PixelRgb(pixel);
        const Rgb shifted{before.r + offsets.red, before.g + offsets.green, before.b + offsets.blue};
        const Hsv hsv = HsvFromRgb(shifted.r, shifted.g, shifted.b);
        WriteFloatMix(pixel, RebuildHsv(hsv.h, hsv.s, absolute ? Largest(shifted) : Largest(before)), s);
    });
}

// The strength is used up in the tint, so the result is written without a second mix. Tinted
// channels are truncated to whole levels before the conversion, which affects the hue and
// saturation derived from them.
void ColorFilterKernel(const KernelFrame& frame, const ChannelLevels& filter, std::string_view keyword) {
    const bool absolute = keyword == "absfilter";
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        const Rgb before = PixelRgb(pixel);
        auto tint = [&](float level, float towards) {
            return static_cast<float>(TruncToInt(DoubleFusedMix(s, level, towards)));
        };
        const Rgb tinted{tint(before.r, filter.red), tint(before.g, filter.green),
                         tint(before.b, filter.blue)};
        const Hsv hsv = HsvFromRgb(tinted.r, tinted.g, tinted.b);
        WriteTruncated(pixel, RebuildHsv(hsv.h, hsv.s, absolute ? Largest(tinted) : Largest(before)));
    });
}

void HsvPosterKernel(const KernelFrame& frame, const HsvPosterTables& tables) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        const Hsv hsv = PixelHsv(pixel);
        // The hue table has 360 entries and this index is not clamped, so it depends on
        // NormalisedHue staying at or above 0 and below 360. The other two indices are clamped to
        // their 256 entries.
        const int32_t hue = TruncToInt(NormalisedHue(hsv.h));
        const float h = static_cast<float>(tables.hue[hue]);
        const float sat = ClampLevel(tables.saturation[std::clamp(TruncToInt(hsv.s), 0, 255)]);
        const float v = ClampLevel(tables.value[std::clamp(TruncToInt(hsv.v), 0, 255)]);
        WriteFloatMix(pixel, RgbFromHsv(h, sat, v), s);
    });
}

}  // namespace zent::kernels
