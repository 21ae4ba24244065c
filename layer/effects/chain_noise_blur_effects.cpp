#include "layer/effects/chain_noise_blur_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <regex>

#include "layer/effects/chain_colour_fields.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/bilateral_glow.h"
#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/noise.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/plugin_bindings.h"

namespace zent::morrow {
namespace {

// The blur weight profile is 0 from offset 8 on, so taps past 7 add exactly nothing; holding
// the radius there keeps a script's huge radius from allocating and looping for nothing.
constexpr int32_t kProfileReach = 7;

// How far the glow's blur area reaches past the effect area, in reduced pixels.
constexpr int32_t kGlowMargin = 5;

// Motion-blur taps: the pixel itself, then the taps behind it, then those ahead, each pair a
// column and a row offset. Offsets are held to +-limit (limit at least the target's size), which
// keeps a far tap outside the cell without overflowing; taps beyond 2 x limit + 2 would all lie
// outside, so the table stops there.
struct LineTaps {
    std::vector<int32_t> columns;
    std::vector<int32_t> rows;
    int32_t length = 0;
};

LineTaps MotionTaps(const MoveArguments& move, int32_t limit) {
    LineTaps taps;
    taps.length = std::min(move.length, 2 * limit + 2);
    taps.columns.assign(2 * static_cast<std::size_t>(taps.length) + 1, 0);
    taps.rows.assign(taps.columns.size(), 0);
    const double angle = move.angle * std::numbers::pi / 180.0;
    const auto offset = [limit](double v) { return std::clamp(kernels::TruncToInt(v + 0.5), -limit, limit); };
    for (int32_t k = 1; k <= taps.length; ++k) {
        const int32_t column = offset(std::cos(angle) * k * move.step);
        const int32_t row = offset(std::sin(angle) * k * move.step);
        taps.columns[k] = -column;
        taps.rows[k] = -row;
        taps.columns[taps.length + k] = column;
        taps.rows[taps.length + k] = row;
    }
    return taps;
}

// The radius, step and weights of a separable blur from the effect's arguments.
struct SeparableBlur {
    int32_t radius;
    int32_t step;
    std::vector<float> weights;
};

SeparableBlur ReadSeparableBlur(const EffectRun& run) {
    const RadiusStep fields = ReadRadiusStep(run.args, {4, 1});
    const int32_t radius = std::min(fields.radius, kProfileReach);
    return {radius, LimitToTargetSize(fields.step, run), kernels::GaussWeights(radius)};
}

struct GlowSize {
    int32_t width;
    int32_t height;

    int32_t Stride() const { return kernels::Stride24(width); }
    std::size_t Bytes() const { return static_cast<std::size_t>(Stride()) * height + 1; }
};

// A target smaller than the factor still glows, from a one-pixel-wide (or high) image.
GlowSize ReducedGlowSize(const EffectRun& run, int32_t factor) {
    int32_t width = run.width / factor;
    if (run.context != nullptr) width -= width % 2;
    return {std::max(width, 1), std::max(run.height / factor, 1)};
}

// The effect area in reduced pixels, widened so that the glow around its edges is blurred too.
kernels::ClipRect GlowArea(const EffectRun& run, const GlowSize& size) {
    const auto column = [&](int32_t x) {
        return static_cast<int32_t>(static_cast<int64_t>(x - run.cellLeft) * size.width / run.width);
    };
    const auto row = [&](int32_t y) {
        return static_cast<int32_t>(static_cast<int64_t>(y) * size.height / run.height);
    };
    const kernels::ClipRect& area = run.area;
    return {std::max(column(area.firstColumn) - kGlowMargin, 0),
            std::min(column(area.lastColumn) + kGlowMargin, size.width - 1),
            std::max(row(area.firstRow) - kGlowMargin, 0), std::min(row(area.lastRow) + kGlowMargin, size.height - 1)};
}

}  // namespace

PerlinArguments ReadPerlinArguments(const std::string& args, uint32_t defaultSeed) {
    static const std::regex numbers(R"(^([\d]*),?([\d]*),?([\d]*),?(.*))");
    static const std::regex colour(R"(^\#([\dA-Fa-f]?[\dA-Fa-f]?)([\dA-Fa-f]?[\dA-Fa-f]?)([\dA-Fa-f]?[\dA-Fa-f]?))");
    PerlinArguments perlin;
    perlin.seed = defaultSeed;
    std::smatch fields;
    if (!SearchArguments(args, numbers, fields)) return perlin;
    perlin.scale = DecimalField(fields, 1, perlin.scale);
    perlin.octaves = DecimalField(fields, 2, perlin.octaves);
    if (fields[3].length() != 0) perlin.seed = static_cast<uint32_t>(DecimalField(fields, 3, 0));
    const std::string rest = fields[4].str();
    std::smatch components;
    if (!SearchArguments(rest, colour, components)) return perlin;
    perlin.red = HexField(components, 1, perlin.red);
    perlin.green = HexField(components, 2, perlin.green);
    perlin.blue = HexField(components, 3, perlin.blue);
    return perlin;
}

MoveArguments ReadMoveArguments(const std::string& args) {
    static const std::regex pattern(R"(^(\-?[\d]*),?([\d]*),?([\d]*))");
    MoveArguments move;
    std::smatch fields;
    if (!SearchArguments(args, pattern, fields)) return move;
    move.angle = DecimalField(fields, 1, move.angle);
    move.length = DecimalField(fields, 2, move.length);
    move.step = std::max(DecimalField(fields, 3, move.step), 1);
    return move;
}

DecimalPair ReadDecimalPair(const std::string& args, DecimalPair defaults) {
    static const std::regex pattern(R"(^([\d]*),?([\d]*))");
    std::smatch fields;
    if (!SearchArguments(args, pattern, fields)) return defaults;
    return {DecimalField(fields, 1, defaults.first), DecimalField(fields, 2, defaults.second)};
}

RadiusStep ReadRadiusStep(const std::string& args, RadiusStep defaults) {
    const DecimalPair fields = ReadDecimalPair(args, {defaults.radius, defaults.step});
    return {fields.first, fields.second};
}

BlushArguments ReadBlushArguments(const std::string& args) {
    static const std::regex pattern(R"(^([\d]*),?([\d]*))");
    BlushArguments blush;
    std::smatch fields;
    if (!SearchArguments(args, pattern, fields)) return blush;
    // A lone leading number sets the radius as well as the factor.
    blush.radius = DecimalField(fields, 1, blush.radius);
    blush.factor = std::clamp(DecimalField(fields, 1, blush.factor), 1, 20);
    blush.radius = DecimalField(fields, 2, blush.radius);
    return blush;
}

FilterSource TakeFilterSource(const EffectRun& run) {
    FilterSource copy;
    if (run.context != nullptr) {
        const int32_t stride = kernels::Stride24(run.width);
        copy.bytes.assign(static_cast<std::size_t>(stride) * run.height + 1, 0);
        kernels::RowCopyKernel(copy.bytes.data(), stride, run.cellLeft, run.stride, run.height, run.width * 3,
                               run.pixels);
        copy.image = {copy.bytes.data(), stride, run.cellLeft};
    } else {
        copy.bytes.assign(run.ImageBytes() + 1, 0);
        std::memcpy(copy.bytes.data(), run.pixels, run.ImageBytes());
        copy.image = {copy.bytes.data(), run.stride, 0};
    }
    return copy;
}

int32_t LimitToTargetSize(int32_t reach, const EffectRun& run) {
    return std::min(reach, std::max(run.width, run.height));
}

kernels::FilterTarget FilterUpToAreaRight(const EffectRun& run) {
    kernels::FilterTarget target = run.Filter();
    target.cell.cellRight = std::max(std::min(run.cellRight, run.area.lastColumn), run.working.lastColumn);
    return target;
}

void RunNoise(EffectRun& run) { kernels::GrainKernel(run.Frame(), LeadingNumber(run.args, 20)); }

void RunPerlin(EffectRun& run) {
    const PluginBindings& screen = Bindings();
    const uint32_t screenPixels = static_cast<uint32_t>(screen.screenWidth) *
                                  static_cast<uint32_t>(screen.screenHeight);
    const PerlinArguments fields = ReadPerlinArguments(run.args, screenPixels);
    kernels::PerlinSettings settings =
        kernels::MakePerlinSettings(fields.scale, fields.octaves, fields.seed, run.width, run.height);
    settings.red = fields.red;
    settings.green = fields.green;
    settings.blue = fields.blue;
    kernels::PerlinKernel(run.Frame(), settings);
}

void RunMove(EffectRun& run) {
    const MoveArguments fields = ReadMoveArguments(run.args);
    const FilterSource copy = TakeFilterSource(run);
    const LineTaps taps = MotionTaps(fields, run.width + run.height);
    kernels::LineAverageKernel(run.Filter(), copy.image, taps.rows.data(), taps.columns.data(), taps.length);
}

void RunKernel(EffectRun& run) {
    const RadiusStep fields = ReadRadiusStep(run.args, {3, 4});
    const std::vector<float> matrix = kernels::DiagonalMatrix7();
    const FilterSource copy = TakeFilterSource(run);
    kernels::MatrixKernel(run.Filter(), copy.image, matrix.data(), fields.radius, LimitToTargetSize(fields.step, run));
}

void RunGauss(EffectRun& run) {
    const SeparableBlur blur = ReadSeparableBlur(run);
    kernels::GaussBlurKernel(FilterUpToAreaRight(run), blur.weights.data(), blur.radius, blur.step);
}

// Along the rows into the copy, then along the columns back into the pixels.
void RunRealGauss(EffectRun& run) {
    const SeparableBlur blur = ReadSeparableBlur(run);
    const FilterSource copy = TakeFilterSource(run);
    const kernels::FilterTarget target = FilterUpToAreaRight(run);
    kernels::RealGaussHorizontalKernel(target, copy.image, blur.weights.data(), blur.radius, blur.step);
    kernels::RealGaussVerticalKernel(target, copy.image, blur.weights.data(), blur.radius, blur.step);
}

// Blurs a reduced copy with bright pixels weighing more, enlarges it again and mixes it over
// the picture. Every mode mixes inside the working rectangle by the strength: at strength 1
// that is the plain copy the screen pass without an area would make, and it keeps the mask
// and the drawing area as every other effect does.
void RunBlush(EffectRun& run) {
    const BlushArguments fields = ReadBlushArguments(run.args);
    const int32_t radius = std::min(fields.radius, kProfileReach);
    const std::vector<float> weights = kernels::GaussWeights(radius);
    FilterSource cell;
    const uint8_t* source = run.pixels;
    if (run.context != nullptr) {
        cell = TakeFilterSource(run);
        source = cell.bytes.data();
    }
    const GlowSize size = ReducedGlowSize(run, fields.factor);
    std::vector<uint8_t> reduced(size.Bytes(), 0);
    ResizePixels(reduced.data(), size.width, size.height, source, run.width, run.height, 3);
    std::vector<uint8_t> spare = reduced;
    const kernels::GlowBlocks blocks{
        {reduced.data(), size.Stride(), 0}, {spare.data(), size.Stride(), 0}, size.width, size.height};
    const kernels::ClipRect area = GlowArea(run, size);
    kernels::GlowPass(blocks, area, weights.data(), radius, run.strength, kernels::Axis::kHorizontal);
    kernels::GlowPass(blocks, area, weights.data(), radius, run.strength, kernels::Axis::kVertical);

    const int32_t stride = kernels::Stride24(run.width);
    std::vector<uint8_t> enlarged(static_cast<std::size_t>(stride) * run.height + 1, 0);
    ResizePixels(enlarged.data(), run.width, run.height, reduced.data(), size.width, size.height, 3);
    kernels::GlowCombineKernel(run.Filter(), {enlarged.data(), stride, run.cellLeft});
}

}  // namespace zent::morrow
