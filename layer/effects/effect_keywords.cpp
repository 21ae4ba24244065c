/*
 * Maps effect names to their handlers and supplies the small parsing helpers that handlers use on
 * their argument text. One constant table serves both the lookup and the list of names, so the two
 * can't disagree. Handlers that serve several names, such as the gradients, can tell them apart
 * only by the name in the run. The helpers report malformed numbers by letting the standard
 * conversion exceptions through, so callers need not check for them but must expect the throw.
 */
#include "layer/effects/effect_keywords.h"

#include <array>

#include "layer/effects/chain_blend_output_effects.h"
#include "layer/effects/chain_effects.h"
#include "layer/effects/chain_filter_pattern_effects.h"
#include "layer/effects/chain_noise_blur_effects.h"
#include "layer/effects/chain_tone_colour_effects.h"

namespace zent::morrow {
namespace {

// Pairs one name with one handler. A new effect needs only a row in the table below; an alias is a
// further row with the same handler.
struct EffectKeyword {
    std::string_view name;
    EffectHandler handler;
};

// In the order names are compared; aliases sit beside their effect.
constexpr std::array kEffectKeywords = {
    EffectKeyword{"area", RunArea},
    EffectKeyword{"areap", RunAreaPercent},
    EffectKeyword{"addmask", RunAddMask},
    EffectKeyword{"addmaskp", RunAddMaskPercent},
    EffectKeyword{"areacolor", RunAreaColor},
    EffectKeyword{"areainit", RunAreaInit},
    EffectKeyword{"macroinit", RunMacroInit},
    EffectKeyword{"blur", RunBlur},
    EffectKeyword{"invert", RunInvert},
    EffectKeyword{"gamma", RunGamma},
    // area, mask, macro, noise and blur effects
    EffectKeyword{"noise", RunNoise},
    EffectKeyword{"perlin", RunPerlin},
    EffectKeyword{"move", RunMove},
    EffectKeyword{"kernel", RunKernel},
    EffectKeyword{"gauss", RunGauss},
    EffectKeyword{"blush", RunBlush},
    EffectKeyword{"realgauss", RunRealGauss},

    // tone mapping, quantising, channel, geometry and colour-space effects
    EffectKeyword{"gradmap", RunGradientMap},
    EffectKeyword{"bricon", RunBrightContrast},
    EffectKeyword{"pallet", RunPalette},
    EffectKeyword{"quant", RunQuantise},
    EffectKeyword{"poster", RunPoster},
    EffectKeyword{"ligne", RunPoster},
    EffectKeyword{"hsvposter", RunHsvPoster},
    EffectKeyword{"rgb", RunRgbShift},
    EffectKeyword{"absrgb", RunRgbShift},
    EffectKeyword{"filter", RunColourFilter},
    EffectKeyword{"absfilter", RunColourFilter},
    EffectKeyword{"mono", RunMono},
    EffectKeyword{"binary", RunBinary},
    EffectKeyword{"flip", RunFlip},
    EffectKeyword{"mirror", RunMirror},
    EffectKeyword{"color", RunColourize},
    EffectKeyword{"toalpha", RunToAlpha},
    EffectKeyword{"select", RunSelect},
    EffectKeyword{"hsv", RunHsvAdjust},
    EffectKeyword{"hsvmul", RunHsvAdjust},
    EffectKeyword{"hsl", RunHslAdjust},
    EffectKeyword{"lab", RunLabAdjust},
    EffectKeyword{"lch", RunLchAdjust},
    EffectKeyword{"bi", RunBilateral},
    EffectKeyword{"fxaa", RunEdgeSmooth},

    // blend, pattern, shadow, alpha, rounding, tone curve, HDR, font and output effects
    EffectKeyword{"pat", RunBlend},
    EffectKeyword{"abspat", RunBlend},
    EffectKeyword{"revpat", RunBlend},
    EffectKeyword{"absrevpat", RunBlend},
    EffectKeyword{"ble", RunBlend},
    EffectKeyword{"absble", RunBlend},
    EffectKeyword{"revble", RunBlend},
    EffectKeyword{"absrevble", RunBlend},
    EffectKeyword{"simpleshadow", RunSimpleShadow},
    EffectKeyword{"tone", RunTone},
    EffectKeyword{"hdr", RunHdr},
    EffectKeyword{"font", RunFont},
    EffectKeyword{"output", RunOutput},
    EffectKeyword{"save", RunSave},
    EffectKeyword{"saveh", RunSaveHidden},
    EffectKeyword{"saveonce", RunSaveOnce},
    EffectKeyword{"alpha", RunAlpha},
    EffectKeyword{"shadow", RunShadow},
    EffectKeyword{"round", RunRound},

    // tilt, paint, oil, voronoi, edge, relief, tile, light, scan-line and gradient effects
    EffectKeyword{"tilt", RunTilt},
    EffectKeyword{"tiltv", RunTiltVertical},
    EffectKeyword{"paint", RunPaint},
    EffectKeyword{"oil", RunOil},
    EffectKeyword{"voronoi", RunVoronoi},
    EffectKeyword{"sketch", RunSketch},
    EffectKeyword{"edge", RunEdge},
    EffectKeyword{"bump", RunBump},
    EffectKeyword{"comic", RunComic},
    EffectKeyword{"emboss", RunEmboss},
    EffectKeyword{"sharp", RunSharp},
    EffectKeyword{"unsharp", RunUnsharp},
    EffectKeyword{"tile", RunTile},
    EffectKeyword{"abstile", RunAbsTile},
    EffectKeyword{"labtile", RunLabTile},
    EffectKeyword{"lighten", RunLighten},
    EffectKeyword{"darken", RunDarken},
    EffectKeyword{"spot", RunSpot},
    EffectKeyword{"scanline", RunScanline},
    EffectKeyword{"grad", RunGradient},
    EffectKeyword{"rgbgrad", RunGradient},
    EffectKeyword{"labgrad", RunGradient},
    EffectKeyword{"lchgrad", RunGradient},
    EffectKeyword{"hslgrad", RunGradient},

};

}  // namespace

// Compares whole names one by one and takes the first match, so a repeated name further down would
// never be reached. The caller must test for null before calling the result.
EffectHandler FindEffect(std::string_view name) {
    for (const EffectKeyword& keyword : kEffectKeywords) {
        if (keyword.name == name) return keyword.handler;
    }
    return nullptr;
}

// The views refer to string literals in the table and stay valid for the whole run of the program.
std::vector<std::string_view> EffectKeywords() {
    std::vector<std::string_view> names;
    for (const EffectKeyword& keyword : kEffectKeywords) names.push_back(keyword.name);
    return names;
}

// The empty text is refused before the search because a pattern made only of optional parts would
// match it. The match keeps iterators into args, so args must outlive fields and stay unchanged
// while they are read.
bool SearchArguments(const std::string& args, const std::regex& pattern, std::smatch& fields) {
    return !args.empty() && std::regex_search(args, fields, pattern);
}

int32_t DecimalField(const std::smatch& fields, int group, int32_t fallback) {
    // A group that took no part in the match also has length 0 and gets the fallback. A lone "-",
    // which some patterns let through, makes std::stoi throw.
    return fields[group].length() == 0 ? fallback : std::stoi(fields[group].str());
}

// "12,abc" gives 12, while "abc" throws; only an empty text yields the fallback.
int32_t LeadingNumber(const std::string& args, int32_t fallback) { return args.empty() ? fallback : std::stoi(args); }

int64_t PercentOfLastIndex(int64_t percent, int32_t extent) {
    // Widening before the multiplication keeps the product from overflowing 32 bits. For an extent
    // of 200, 50 percent gives 199 * 50 / 100 = 99 and 100 percent gives 199, the last valid
    // index. An extent of 0 gives -1 at 100 percent.
    return (static_cast<int64_t>(extent) - 1) * percent / 100;
}

}  // namespace zent::morrow
