// Channel rules ("rgb", "absrgb", "filter", "absfilter", "mono", "binary", "color", "select",
// "toalpha") and the geometry effects "flip" and "mirror".
#include <algorithm>
#include <cstdint>
#include <regex>

#include "layer/effects/chain_colour_fields.h"
#include "layer/effects/chain_tone_colour_effects.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/flip.h"
#include "layer/effects/kernels/levels_palettes.h"

namespace zent::morrow {
namespace {

// The last colour of the text wins; none keeps the fallback.
RgbColour LastSharedColour(const std::string& args, RgbColour fallback) {
    // Each match overwrites the captured fallback, so with the match limit at its maximum the last
    // write stays: "#ff0000,#00ff00" returns green.
    ForEachMatch(args, SharedColourPattern(), INT32_MAX,
                 [&](const std::smatch& fields) { fallback = HexColour(fields, 1); });
    return fallback;
}

// RgbColour holds red first, while pixels and kernels take blue first, so the two ends swap here.
kernels::BandColour BandOf(const RgbColour& colour) {
    return {AsFloat(colour.blue), AsFloat(colour.green), AsFloat(colour.red)};
}

// Each channel relative to the largest. A black tint has no largest channel; it counts as the
// grey it is, so the picture turns plain grey.
kernels::TintFactors TintOf(const RgbColour& colour) {
    const int32_t largest = std::max({colour.red, colour.green, colour.blue});
    // Leaving here also keeps the divisions below away from zero.
    if (largest == 0) return {};
    const float top = AsFloat(largest);
    // "#ff8000" gives blue 0, green 128/255, about 0.5, and red 1.
    return {AsFloat(colour.blue) / top, AsFloat(colour.green) / top, AsFloat(colour.red) / top};
}

// The first colour sets the bands below the threshold and above the upper bound, the second
// the band between, the third the band above.
void ReadBinaryColours(const std::string& tail, kernels::BinarySettings& settings) {
    // One colour fills both outer bands and leaves the middle at its default. A second sets the
    // middle, and a third replaces only the band above, which the first had already filled.
    int32_t found = 0;
    ForEachMatch(tail, SharedColourPattern(), 3, [&](const std::smatch& fields) {
        const kernels::BandColour band = BandOf(HexColour(fields, 1));
        if (found == 0) settings.below = band;
        if (found == 0 || found == 2) settings.above = band;
        if (found == 1) settings.between = band;
        ++found;
    });
}

// The middle of an area's columns or rows: for an odd count the last one has no partner.
int32_t AreaCentre(int32_t first, int32_t last) { return first + (last - first + 1) / 2; }

kernels::MirrorFrame MirrorFrameOf(const EffectRun& run, int32_t centreColumn, int32_t centreRow) {
    return {AsFloat(centreColumn), AsFloat(centreRow), run.maskBeside};
}

// Measured on the area, not on the working rectangle, so that limiting the work does not move the
// axis. Columns 10..19 give 15, columns 10..18 give 14.
int32_t CentreColumn(const EffectRun& run) { return AreaCentre(run.area.firstColumn, run.area.lastColumn); }
int32_t CentreRow(const EffectRun& run) { return AreaCentre(run.area.firstRow, run.area.lastRow); }

void FlipColumns(const EffectRun& run) {
    // The area's centre can lie beyond the last working column; the cap brings it back. The row
    // passed as 0 is a filler, since only columns change places.
    const int32_t centre = std::min(CentreColumn(run), run.working.lastColumn);
    kernels::FlipColumnsKernel(run.Filter(), MirrorFrameOf(run, centre, 0));
}

void FlipRows(const EffectRun& run) {
    const int32_t centre = std::min(CentreRow(run), run.working.lastRow);
    kernels::FlipRowsKernel(run.Filter(), MirrorFrameOf(run, 0, centre));
}

// "color" and "toalpha": a colour, then two hexadecimal numbers.
const std::regex& ColourFirstPattern() {
    static const std::regex pattern(R"(^\#([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f]))"
                                    R"(([\dA-Fa-f][\dA-Fa-f]),?(\-?\d*),?(\-?\d*))");
    return pattern;
}

// Plain numbers are tried first, as hue, saturation, value in decimal. After a colour the order is
// saturation, value, and both are read as hexadecimal: "#ff0000,50" gives hue 0, saturation 0x50 =
// 80 and value -1. A number that was not given is -1.
kernels::HsvChange ReadColourize(const std::string& args) {
    static const std::regex numbers(R"(^(\-?\d+),?(\-?\d*),?(\-?\d*))");
    std::smatch fields;
    if (SearchArguments(args, numbers, fields)) {
        return HsvChangeOf(LeadingNumbersOf(fields, {-1, -1, -1}));
    }
    if (!SearchArguments(args, ColourFirstPattern(), fields)) return {-1.0f, -1.0f, -1.0f};
    const RgbColour colour = HexColour(fields, 1);
    // A grey has hue 0, which is also red's hue. Saturation 0 stops it from colouring the picture
    // red; an explicit saturation field still wins.
    const int32_t saturation = IsGrey(colour) ? 0 : -1;
    return {.value = AsFloat(HexField(fields, 5, -1)),
            .saturation = AsFloat(HexField(fields, 4, saturation)),
            .hue = HueOfColour(colour)};
}

// Both thresholds are alphas, with 255 as opaque. The mask byte stores the reverse, 255 - alpha,
// so 255 there is fully transparent.
struct ToAlphaSettings {
    RgbColour key;
    int32_t low = 32;    // alpha below it becomes 0
    int32_t high = 216;  // alpha above it becomes 255
};

// 255 minus the hexadecimal field; kept just outside 0..255, where alpha values lie, so that
// a huge field cannot overflow.
int32_t ThresholdOf(const std::smatch& fields, int group, int32_t fallback) {
    // An empty field keeps the default as it stands; it is not subtracted from 255.
    if (fields[group].length() == 0) return fallback;
    // "20" is read as 0x20 = 32 and gives 223. The clamp ends lie outside the alpha range: a low
    // of 256 is above every alpha, and a high of 256 is never exceeded.
    const int64_t threshold = 255 - int64_t{HexField(fields, group, 0)};
    return static_cast<int32_t>(std::clamp<int64_t>(threshold, -1, 256));
}

ToAlphaSettings ReadToAlpha(const std::string& args) {
    ToAlphaSettings settings;
    std::smatch fields;
    if (!SearchArguments(args, ColourFirstPattern(), fields)) return settings;
    settings.key = HexColour(fields, 1);
    settings.low = ThresholdOf(fields, 4, settings.low);
    settings.high = ThresholdOf(fields, 5, settings.high);
    return settings;
}

// How opaque a channel must be to reach its level over the key colour.
int32_t NeededAlpha(int32_t level, int32_t key) {
    // A level above the key implies key < 255 and one below it implies key > 0, so neither
    // division meets zero. Level 200 over key 100 needs 100 * 255 / 155 = 164.
    if (level > key) return (level - key) * 255 / (255 - key);
    if (level < key) return (key - level) * 255 / key;
    return 0;
}

// Splits a pixel into a colour and an opacity that, laid over the key colour, give roughly the old
// pixel. The neediest channel decides the alpha, because a smaller one would force that channel's
// restored level out of 0..255.
void ToAlphaPixel(uint8_t* pixel, uint8_t* maskByte, const ToAlphaSettings& settings) {
    const int32_t key[3] = {settings.key.blue, settings.key.green, settings.key.red};
    int32_t alpha = 0;
    for (int c = 0; c < 3; ++c) alpha = std::max(alpha, NeededAlpha(pixel[c], key[c]));
    // Alpha is 0 only when all three channels equal the key. The pixel becomes fully transparent,
    // and returning avoids dividing by zero below.
    if (alpha == 0) {
        std::fill_n(pixel, 3, uint8_t{0});
        *maskByte = 255;
        return;
    }
    for (int c = 0; c < 3; ++c) {
        // Undoes the blend: level 200, key 100 and alpha 164 give 100 * 255 / 164 + 100 = 255.
        // Alpha was rounded down, which can push the result slightly out of range, hence the
        // clamp.
        pixel[c] = kernels::ClampToByte((pixel[c] - key[c]) * 255 / alpha + key[c]);
    }
    // The thresholds must follow the colour step, which divides by the alpha as computed; a low
    // alpha cleared earlier would be a zero divisor.
    if (alpha < settings.low) alpha = 0;
    if (alpha > settings.high) alpha = 255;
    *maskByte = static_cast<uint8_t>(255 - alpha);
}

}  // namespace

void RunRgbShift(EffectRun& run) {
    static const std::regex pattern(R"(^(\-?\d*),?(\-?\d*),?(\-?\d*))");
    // The text gives red, green, blue, and the kernel gets them reversed: "10,-5,20" passes 20,
    // -5, 10. In "10,,20" the empty second field ends the parse, so blue stays 0.
    const LeadingNumbers n = ReadLeadingNumbers(run.args, pattern, {});
    kernels::RgbShiftKernel(run.Frame(), {AsFloat(n.third), AsFloat(n.second), AsFloat(n.first)}, run.name);
}

void RunColourFilter(EffectRun& run) {
    // Without a colour the filter runs with black.
    const RgbColour colour = LastSharedColour(run.args, {});
    kernels::ColorFilterKernel(run.Frame(), {AsFloat(colour.blue), AsFloat(colour.green), AsFloat(colour.red)},
                               run.name);
}

// Without a colour the tint is white, which makes all three factors 1.
void RunMono(EffectRun& run) { kernels::MonoKernel(run.Frame(), TintOf(LastSharedColour(run.args, {255, 255, 255}))); }

void RunBinary(EffectRun& run) {
    static const std::regex pattern(R"(^([\d]*)\s*,?\s*([\d]*)\s*,?\s*(.*))");
    kernels::BinarySettings settings;
    std::smatch fields;
    if (SearchArguments(run.args, pattern, fields)) {
        // The upper bound counts only when a lower one is given: ",200" keeps both defaults, "100"
        // changes just the lower. Colours are read in either case.
        if (fields[1].length() > 0) {
            settings.lower = DecimalField(fields, 1, settings.lower);
            settings.upper = DecimalField(fields, 2, settings.upper);
        }
        ReadBinaryColours(fields[3].str(), settings);
    }
    kernels::BinaryKernel(run.Frame(), settings);
}

void RunFlip(EffectRun& run) {
    // "2" flips rows only, "3" flips both and any other text flips columns only. With "3" the row
    // flip works on the result of the column flip, which turns the picture by 180 degrees.
    if (run.args != "2") FlipColumns(run);
    if (run.args == "2" || run.args == "3") FlipRows(run);
}

void RunMirror(EffectRun& run) {
    // The right half is copied to the left unless the text is exactly "2", "3" or "4". Unlike
    // flip, one call never mirrors along both axes.
    kernels::MirrorSide side = kernels::MirrorSide::kLeftFromRight;
    int32_t column = std::min(CentreColumn(run), run.working.lastColumn);
    int32_t row = 0;
    if (run.args == "4") {
        side = kernels::MirrorSide::kBottomFromTop;
        row = std::min(CentreRow(run), run.working.lastRow);
    } else if (run.args == "3") {
        side = kernels::MirrorSide::kTopFromBottom;
        row = std::max(CentreRow(run), run.working.firstRow);
    } else if (run.args == "2") {
        side = kernels::MirrorSide::kRightFromLeft;
        column = std::max(CentreColumn(run), run.working.firstColumn);
    }
    kernels::MirrorKernel(run.Filter(), MirrorFrameOf(run, column, row), side);
}

void RunColourize(EffectRun& run) { kernels::HsvSetKernel(run.Frame(), ReadColourize(run.args)); }

void RunToAlpha(EffectRun& run) {
    // The result is written to the mask, so a target without one is left unchanged.
    if (!run.maskBeside) return;
    const ToAlphaSettings settings = ReadToAlpha(run.args);
    const kernels::ClipRect& clip = run.working;
    const std::ptrdiff_t maskOffset = kernels::MaskOffset(run.width);
    for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
        for (int32_t y = clip.firstRow; y <= clip.lastRow; ++y) {
            const std::ptrdiff_t offset = kernels::PixelOffset(x, y, run.stride);
            uint8_t* pixel = run.pixels + offset;
            // Locked pixels and those already fully transparent keep their colour and mask. The
            // others get their mask byte overwritten.
            if (kernels::IsAreaLocked(run.effectMask, offset) || pixel[maskOffset] == 255) continue;
            ToAlphaPixel(pixel, pixel + maskOffset, settings);
        }
    }
}

void RunSelect(EffectRun& run) {
    static const std::regex numbers(R"(^(\-?\d+),?(\-?\d*))");
    static const std::regex colour(
        R"(^\#([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f]),?(\-?\d*))");
    float centre = 0.0f;
    // The width stays 60 unless a second field is given. It is decimal after a plain hue but
    // hexadecimal after a colour: "120,30" gives centre 120 and width 30, "#00ff00,30" gives
    // centre 120 and width 48.
    int32_t width = 60;
    std::smatch fields;
    if (SearchArguments(run.args, numbers, fields)) {
        centre = AsFloat(std::stoi(fields[1].str()));
        width = DecimalField(fields, 2, width);
    } else if (SearchArguments(run.args, colour, fields)) {
        centre = HueOfColour(HexColour(fields, 1));
        width = HexField(fields, 4, width);
    }
    kernels::SelectKernel(run.Frame(), AsFloat(width), centre);
}

}  // namespace zent::morrow
