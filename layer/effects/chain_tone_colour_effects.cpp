// Tone maps and quantising ("gradmap", "bricon", "pallet", "quant", "poster", "ligne",
// "hsvposter") and the colour-space effects ("hsv", "hsvmul", "hsl", "lab", "lch", "bi",
// "fxaa"). Tables are built here, on the calling thread, before the kernel runs.
#include "layer/effects/chain_tone_colour_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <regex>
#include <stdexcept>
#include <vector>

#include "layer/effects/chain_colour_fields.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/bilateral_glow.h"
#include "layer/effects/kernels/edge.h"
#include "layer/effects/kernels/hsv_hsl.h"
#include "layer/effects/kernels/lab_lch.h"
#include "layer/effects/kernels/levels_palettes.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/plugin_bindings.h"

namespace zent::morrow {
namespace {

// ---------------------------------------------------------------------------------------------
// gradmap

constexpr RgbColour kAbsentColour{-1, -1, -1};

// L from the exact formula; chroma and hue from the start-up tables, as the ramp reads them back.
// An absent colour's -1 components go through the same formulas and end up next to black.
kernels::Lch LchOfColour(const RgbColour& colour) {
    const kernels::Triple lab = kernels::LabOfSrgb(colour.red, colour.green, colour.blue);
    const int32_t i = std::clamp(kernels::TruncToInt(lab[1] + 127.0), 0, 255);
    const int32_t j = std::clamp(kernels::TruncToInt(lab[2] + 127.0), 0, 255);
    const kernels::ColourGrids& grids = kernels::Grids();
    double hue = grids.hueAngle[i * 256 + j];
    if (hue >= 360.0) {
        hue -= 360.0;
    } else if (hue < 0.0) {
        hue += 360.0;
    }
    return {lab[0], grids.chroma[i * 256 + j], std::clamp(hue, 0.0, 359.0)};
}

// The gradient is the first stored row of the source's first cell. It is copied out because
// the source may be the very sprite being mapped.
std::vector<uint8_t> HostSpriteGradient(int32_t sprite) {
    int cellWidth = 0;
    int height = 0;
    int cellCount = 0;
    HostGetSpriteData(sprite, &cellWidth, &height, &cellCount);
    if (cellWidth <= 0) return {};
    DibInfo info{};
    HostGetSpriteDIB(sprite, &info);
    if (info.bits == nullptr || info.width < cellWidth || info.height < 1) return {};
    const auto* row = static_cast<const uint8_t*>(info.bits);
    return {row, row + static_cast<std::ptrdiff_t>(cellWidth) * 3};
}

std::vector<uint8_t> MemorySpriteGradient(const std::string& name) {
    const auto found = MemorySprites().find(name);
    if (found == MemorySprites().end()) return {};
    const MemorySprite& sprite = found->second;
    const std::size_t bytes = static_cast<std::size_t>(std::max(sprite.cellWidth, 0)) * 3;
    if (bytes == 0 || sprite.pixels.size() < bytes) return {};
    return {sprite.pixels.begin(), sprite.pixels.begin() + static_cast<std::ptrdiff_t>(bytes)};
}

// A source that does not read as a number names a memory sprite.
int32_t SpriteNumberOf(const std::string& source) {
    try {
        return std::stoi(source);
    } catch (const std::logic_error&) {
        return -1;
    }
}

void MapThroughSource(EffectRun& run, const std::smatch& fields) {
    const std::string source = fields[2].str();
    const bool byName = fields[1].length() > 0;
    const int32_t sprite = byName ? -1 : SpriteNumberOf(source);
    const std::vector<uint8_t> gradient = sprite >= 0 ? HostSpriteGradient(sprite) : MemorySpriteGradient(source);
    if (gradient.empty()) return;
    kernels::GradientMapKernel(run.Frame(), static_cast<int32_t>(gradient.size() / 3), gradient.data());
}

void MapThroughColours(EffectRun& run) {
    static const std::regex colour(R"(^\#([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f]),?)");
    std::array<RgbColour, 2> ends = {kAbsentColour, kAbsentColour};
    std::size_t found = 0;
    ForEachMatch(run.args, colour, 2, [&](const std::smatch& fields) { ends[found++] = HexColour(fields, 1); });
    kernels::GradientTable table;
    kernels::LchGradientBuildKernel(LchOfColour(ends[0]), LchOfColour(ends[1]), table);
    kernels::GradientMapLchKernel(run.Frame(), table);
}

// ---------------------------------------------------------------------------------------------
// Level tables of quant, poster, ligne and hsvposter

// n levels over `span` table entries, the last level reaching `top`. Entries of a level count
// below 1 are never written, so the tables start as the identity and such a channel stays.
struct LevelBands {
    int32_t count;
    float step;   // entries per level
    float scale;  // output distance between levels
};

LevelBands BandsOf(int32_t levels, float span, float top) {
    const float scale = levels > 1 ? top / static_cast<float>(levels - 1) : 0.0f;  // one level: 0
    return {levels, span / static_cast<float>(levels), scale};
}

int32_t LevelOf(const LevelBands& bands, int32_t k) { return kernels::TruncToInt(static_cast<float>(k) * bands.scale); }

int32_t FloorOf(float v) { return kernels::TruncToInt(std::floor(v)); }

// Level k covers entries offset + j for j from floor(k step) up to floor((k + 1) step). The
// band of an entry is found by bisection, so an absurd level count costs no more than a
// sensible one.
template <class Table, class ValueFn>
void FillBands(Table& table, int32_t offset, const LevelBands& bands, ValueFn&& value) {
    if (bands.count < 1 || !(bands.step > 0.0f)) return;
    auto bandStart = [&](int64_t k) { return FloorOf(static_cast<float>(k) * bands.step); };
    const int32_t size = static_cast<int32_t>(table.size());
    for (int32_t index = std::max(offset, 0); index < size; ++index) {
        const int32_t j = index - offset;
        int32_t k = 0;  // the last level starting at or before j
        for (int32_t last = bands.count - 1; k < last;) {
            const int32_t middle = k + (last - k + 1) / 2;
            if (bandStart(middle) <= j) {
                k = middle;
            } else {
                last = middle - 1;
            }
        }
        if (bandStart(static_cast<int64_t>(k) + 1) > j) table[index] = value(k, j);
    }
}

using ByteTable = std::array<uint8_t, 256>;

template <class Table>
Table IdentityTable() {
    Table table;
    std::iota(table.begin(), table.end(), typename Table::value_type{0});
    return table;
}

ByteTable PosterTable(int32_t levels, bool smoothDarkest) {
    ByteTable table = IdentityTable<ByteTable>();
    const LevelBands bands = BandsOf(levels, 256.0f, 255.0f);
    FillBands(table, 0, bands, [&](int32_t k, int32_t j) {
        const uint8_t level = kernels::ClampToByte(LevelOf(bands, k));
        if (!smoothDarkest || j >= 32) return level;
        // "ligne": the darkest band rises smoothly instead of in one step.
        const float rise = bands.scale * (static_cast<float>(j) - static_cast<float>(k) * bands.step) / bands.step;
        return kernels::ClampToByte(level + kernels::TruncToInt(rise));
    });
    return table;
}

// The levels spread over the values the area uses; hi and lo start inside the byte range so
// that an all-black or all-white area still spans two values.
ByteTable QuantTable(const std::array<uint32_t, 256>& counts, int32_t levels) {
    int32_t lo = 254;
    int32_t hi = 1;
    for (int32_t v = 0; v < 256; ++v) {
        if (counts[v] == 0) continue;
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    ByteTable table = IdentityTable<ByteTable>();
    const LevelBands bands = BandsOf(levels, static_cast<float>(hi - lo + 1), static_cast<float>(hi - lo));
    FillBands(table, lo, bands, [&](int32_t k, int32_t) { return kernels::ClampToByte(LevelOf(bands, k)); });
    return table;
}

// An empty first field keeps every default; a first field alone sets all three counts.
LeadingNumbers ReadLevelCounts(const std::string& args, LeadingNumbers defaults) {
    static const std::regex pattern(R"(^(\-?\d*),?(\-?\d*),?(\-?\d*))");
    std::smatch fields;
    if (!SearchArguments(args, pattern, fields) || fields[1].length() == 0) return defaults;
    const int32_t first = DecimalField(fields, 1, 0);
    if (fields[2].length() == 0) return {first, first, first};
    return {first, DecimalField(fields, 2, 0), DecimalField(fields, 3, defaults.third)};
}

// ---------------------------------------------------------------------------------------------
// bricon and pallet

float PercentFactor(const std::smatch& fields, int group) {
    return static_cast<float>(DecimalField(fields, group, 0)) / 100.0f;
}

kernels::BriconSettings ReadBrightContrast(const std::string& args) {
    static const std::regex pattern(R"(^([\d]*),?([\d]*),?([\d]*),?([\d]*))");
    kernels::BriconSettings settings;
    std::smatch fields;
    if (!SearchArguments(args, pattern, fields)) return settings;
    if (fields[1].length() > 0) settings.brightness = PercentFactor(fields, 1) - 1.0f;
    if (fields[2].length() == 0) return settings;
    settings.redContrast = PercentFactor(fields, 2);
    if (fields[3].length() == 0) {
        settings.greenContrast = settings.redContrast;
        settings.blueContrast = settings.redContrast;
        return settings;
    }
    settings.greenContrast = PercentFactor(fields, 3);
    if (fields[4].length() > 0) settings.blueContrast = PercentFactor(fields, 4);
    return settings;
}

kernels::PaletteRecord PaletteCopy(const Palette& palette) {
    kernels::PaletteRecord record;
    record.count = palette.count;
    std::copy(std::begin(palette.red), std::end(palette.red), record.red.begin());
    std::copy(std::begin(palette.green), std::end(palette.green), record.green.begin());
    std::copy(std::begin(palette.blue), std::end(palette.blue), record.blue.begin());
    return record;
}

// Only the first option letter counts: "bw" keeps black pixels alone.
bool OptionStartsWith(const std::string& options, const std::regex& letter) {
    return std::regex_search(options, letter);
}

// ---------------------------------------------------------------------------------------------
// Colour-space effects

// "hsv", "hsvmul" and "hsl": a text that does not begin with a number keeps the defaults.
const std::regex& HueFirstPattern() {
    static const std::regex pattern(R"(^(\-?\d+),?(\-?\d*),?(\-?\d*))");
    return pattern;
}

// "lab" and "lch": a text that begins otherwise fails the slot.
const std::regex& LightnessFirstPattern() {
    static const std::regex pattern(R"(^(\-?\d*),?(\-?\d*),?(\-?\d*))");
    return pattern;
}

// A copy laid out like the target, for the filters that read neighbours while writing.
std::vector<uint8_t> FullCopy(const EffectRun& run) {
    std::vector<uint8_t> copy(run.ImageBytes() + 1, 0);
    std::memcpy(copy.data(), run.pixels, run.ImageBytes());
    return copy;
}

}  // namespace

void RunGradientMap(EffectRun& run) {
    static const std::regex source(R"(^(!?)(@?[a-zA-Z_\d]+),?)");
    std::smatch fields;
    if (SearchArguments(run.args, source, fields)) {
        MapThroughSource(run, fields);
    } else {
        MapThroughColours(run);
    }
}

void RunBrightContrast(EffectRun& run) { kernels::BriconKernel(run.Frame(), ReadBrightContrast(run.args)); }

void RunPalette(EffectRun& run) {
    static const std::regex pattern(R"(^(@?[a-zA-Z_\d]*),?([bwm]*))");
    static const std::regex black("^(b)");
    static const std::regex white("^(w)");
    static const std::regex manhattan("^(m)");
    std::string name;
    std::string options;
    std::smatch fields;
    if (SearchArguments(run.args, pattern, fields)) {
        name = fields[1].str();
        options = fields[2].str();
    }
    const auto found = Palettes().find(name);
    if (found == Palettes().end()) return;
    const kernels::PaletteRecord palette = PaletteCopy(found->second);
    const kernels::PaletteOptions keep{OptionStartsWith(options, white), OptionStartsWith(options, black)};
    if (OptionStartsWith(options, manhattan)) {
        kernels::PaletteNearestKernel(run.Frame(), palette, keep);
    } else {
        kernels::PaletteWeightedKernel(run.Frame(), palette, keep);
    }
}

void RunQuantise(EffectRun& run) {
    const LeadingNumbers levels = ReadLevelCounts(run.args, {256, 256, 256});
    const kernels::KernelFrame frame = run.Frame();
    kernels::LevelHistogram histogram;
    kernels::HistogramKernel(frame, run.area, histogram);
    kernels::LevelTables tables;
    tables.red = QuantTable(histogram.red, levels.first);
    tables.green = QuantTable(histogram.green, levels.second);
    tables.blue = QuantTable(histogram.blue, levels.third);
    kernels::LevelLookupKernel(frame, tables);
}

void RunPoster(EffectRun& run) {
    const LeadingNumbers levels = ReadLevelCounts(run.args, {8, 16, 16});
    const bool ligne = run.name == "ligne";
    kernels::LevelTables tables;
    tables.red = PosterTable(levels.first, ligne);
    tables.green = PosterTable(levels.second, ligne);
    tables.blue = PosterTable(levels.third, ligne);
    kernels::LevelLookupKernel(run.Frame(), tables);
}

void RunHsvPoster(EffectRun& run) {
    const LeadingNumbers levels = ReadLevelCounts(run.args, {360, 256, 256});
    kernels::HsvPosterTables tables;
    tables.hue = IdentityTable<std::array<int32_t, 360>>();
    const LevelBands hueBands = BandsOf(levels.first, 360.0f, 359.0f);
    FillBands(tables.hue, 0, hueBands, [&](int32_t k, int32_t) { return LevelOf(hueBands, k); });
    tables.saturation = PosterTable(levels.second, false);
    tables.value = PosterTable(levels.third, false);
    kernels::HsvPosterKernel(run.Frame(), tables);
}

void RunHsvAdjust(EffectRun& run) {
    const int32_t neutral = run.name == "hsvmul" ? 100 : 0;
    const LeadingNumbers n = ReadLeadingNumbers(run.args, HueFirstPattern(), {0, neutral, neutral});
    kernels::HsvAdjustKernel(run.Frame(), HsvChangeOf(n), run.name);
}

void RunHslAdjust(EffectRun& run) {
    const LeadingNumbers n = ReadLeadingNumbers(run.args, HueFirstPattern(), {});
    kernels::HslAdjustKernel(run.Frame(), HsvChangeOf(n));
}

void RunLabAdjust(EffectRun& run) {
    const LeadingNumbers n = ReadLeadingNumbers(run.args, LightnessFirstPattern(), {});
    kernels::LabAdjustKernel(run.Frame(), n.first, n.second, n.third);
}

void RunLchAdjust(EffectRun& run) {
    const LeadingNumbers n = ReadLeadingNumbers(run.args, LightnessFirstPattern(), {});
    kernels::LchAdjustKernel(run.Frame(), n.first, n.second, n.third);
}

void RunBilateral(EffectRun& run) {
    const int32_t passes = LeadingNumber(run.args, 3);
    std::vector<uint8_t> work = FullCopy(run);
    kernels::BilateralSmooth(run.Filter(), {work.data(), run.stride, 0}, passes);
}

void RunEdgeSmooth(EffectRun& run) {
    LeadingNumber(run.args, 0);  // unused, but a text that is no number fails the slot
    std::vector<uint8_t> copy = FullCopy(run);
    kernels::FxaaKernel(run.Filter(), {copy.data(), run.stride, 0});
}

}  // namespace zent::morrow
