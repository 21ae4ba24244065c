// Tilt-shift, paint and oil filters, the 3 x 3 edge and relief filters, mosaic tiles, grey
// dilation and erosion, light from the area's sides and scan lines.
#include "layer/effects/chain_filter_pattern_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "layer/effects/chain_colour_fields.h"
#include "layer/effects/chain_noise_blur_effects.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/edge.h"
#include "layer/effects/kernels/lighten_darken.h"
#include "layer/effects/kernels/painterly.h"
#include "layer/effects/kernels/side_fades.h"
#include "layer/effects/kernels/tile.h"

namespace zent::morrow {
namespace {

// The whole buffer as it was before the filter, laid out like the target: the 3 x 3 filters
// read their neighbours from it so that results never feed later pixels.
FilterSource WholeCopyOf(const EffectRun& run) {
    // The image pointer is taken only after the last push_back, since growing the vector may move
    // its bytes. The same pointer ties image to these bytes: it has to be set anew if they are
    // ever copied or resized.
    FilterSource copy;
    copy.bytes.assign(run.pixels, run.pixels + run.ImageBytes());
    copy.bytes.push_back(0);
    copy.image = {copy.bytes.data(), run.stride, 0};
    return copy;
}

// ---------------------------------------------------------------------------------------------
// tilt, tiltv, paint, oil

struct TiltFields {
    // These defaults apply field by field, so "8" changes the radius and keeps position 50 and
    // width 30.
    int32_t radius = 4;
    int32_t position = 50;  // percent of the area, from its left or its bottom row
    int32_t width = 30;     // percent of the area over which the blur grows to full
};

TiltFields ReadTiltFields(const EffectRun& run) {
    static const std::regex pattern(R"(^([\d]*),?(\-?[\d]*),?([\d]*))");
    TiltFields tilt;
    std::smatch fields;
    if (SearchArguments(run.args, pattern, fields)) {
        tilt.radius = DecimalField(fields, 1, tilt.radius);
        tilt.position = DecimalField(fields, 2, tilt.position);
        tilt.width = DecimalField(fields, 3, tilt.width);
    }
    return tilt;
}

// Blurs with equal weights in two passes, first across the focus axis and then along it. The focus
// line and its band go only to the second pass. The weight table needs 2 * radius + 1 entries, so
// it has to be sized from the limited radius.
void RunTiltShift(EffectRun& run, bool focusColumn) {
    const TiltFields tilt = ReadTiltFields(run);
    const int32_t radius = LimitToTargetSize(tilt.radius, run);
    const std::vector<float> sameWeights(static_cast<std::size_t>(2 * radius + 1), 1.0f);
    const int32_t low = focusColumn ? run.area.firstColumn : run.area.firstRow;
    const int32_t high = focusColumn ? run.area.lastColumn : run.area.lastRow;
    // The product is formed in 64 bits because a large position could overflow 32. Rows 0..200 at
    // position 25 put the focus on row 50. A negative position or one above 100 puts it outside
    // the area.
    const int32_t focus = kernels::TruncToInt(low + static_cast<double>(int64_t{high - low} * tilt.position / 100));
    // With the same rows 0..200 and width 30 the band is 60 rows.
    const float band = static_cast<float>(high - low) * static_cast<float>(tilt.width) / 100.0f;
    const FilterSource copy = TakeFilterSource(run);
    const kernels::FilterTarget target = run.Filter();
    const kernels::Axis firstAxis = focusColumn ? kernels::Axis::kVertical : kernels::Axis::kHorizontal;
    const kernels::Axis secondAxis = focusColumn ? kernels::Axis::kHorizontal : kernels::Axis::kVertical;
    // Both passes share one work copy, so their order matters and neither can be dropped alone.
    kernels::TiltBlurPass(target, copy.image, sameWeights.data(), radius, firstAxis);
    kernels::TiltFocusPass(target, copy.image, sameWeights.data(), radius, secondAxis, focus, band);
}

}  // namespace

// The flag picks the axis the position is measured on: tilt places its focus on a row, tiltv on a
// column.
void RunTilt(EffectRun& run) { RunTiltShift(run, false); }
void RunTiltVertical(EffectRun& run) { RunTiltShift(run, true); }

void RunPaint(EffectRun& run) {
    const DecimalPair fields = ReadDecimalPair(run.args, {4, 0});  // radius, detail
    const int32_t radius = LimitToTargetSize(fields.first, run);
    const int32_t detail = fields.second;
    const FilterSource edgeMap = TakeFilterSource(run);
    const kernels::FilterTarget target = run.Filter();
    // The edge map and the statistics must both be ready before the choice kernel, which takes
    // them together. The statistics are sized by the target and by the same limited radius that
    // the later kernels use.
    kernels::PaintEdgeMapKernel(target, edgeMap.image);
    kernels::PaintStats stats(run.width, run.height, radius);
    kernels::PaintStatsKernel(target, radius, stats);
    // Edges take the whole strength; calm regions keep more of themselves the more detail is asked.
    const float flatFactor = static_cast<float>(100 - int64_t{detail}) / 100.0f;
    // Detail 0 gives a flat factor of 1 and detail 80 gives 0.2. Above 100 the factor turns
    // negative, as the detail is not capped here.
    kernels::PaintChoiceKernel(target, edgeMap.image, radius, stats, flatFactor);
}

void RunOil(EffectRun& run) {
    const DecimalPair fields = ReadDecimalPair(run.args, {2, 80});  // radius, levels
    // The copy is made before the kernel starts to write to the target. The level count is held
    // within 0..255 whatever the text says.
    const FilterSource copy = TakeFilterSource(run);
    kernels::OilKernel(run.Filter(), copy.image, LimitToTargetSize(fields.first, run),
                       static_cast<float>(std::clamp(fields.second, 0, 255)));
}

// ---------------------------------------------------------------------------------------------
// sketch, edge, bump, comic, emboss, sharp, unsharp

namespace {

// Shared by emboss, sharp and unsharp, which differ only in their matrix.
void RunConvolution(EffectRun& run, const kernels::Matrix3& matrix) {
    const FilterSource copy = WholeCopyOf(run);
    kernels::ConvolutionKernel(FilterUpToAreaRight(run), copy.image, matrix);
}

}  // namespace

// The "#" is optional, so a second number counts as a colour: "5,10" gives radius 5 and red 0x10 =
// 16, with green and blue 0.
SketchFields ReadSketchFields(const std::string& args) {
    static const std::regex pattern(
        R"(^([\d]+)\s*,?\s*\#?([\dA-Fa-f]?[\dA-Fa-f]?)([\dA-Fa-f]?[\dA-Fa-f]?)([\dA-Fa-f]?[\dA-Fa-f]?))");
    SketchFields sketch;
    std::smatch fields;
    // The pattern is anchored, and each search starts where the last match ended, so reading stops
    // at the first leftover that does not begin with a digit. At least one digit is consumed per
    // round, which guarantees an end. Later groups overwrite earlier ones.
    for (auto from = args.cbegin(); std::regex_search(from, args.cend(), fields, pattern); from = fields[0].second) {
        sketch.radius = DecimalField(fields, 1, sketch.radius);
        // A repeat without a colour changes the radius but keeps the colour found before.
        if (fields[2].length() > 0) {
            sketch.coloured = true;
            sketch.red = HexField(fields, 2, 0);
            sketch.green = HexField(fields, 3, 0);
            sketch.blue = HexField(fields, 4, 0);
        }
    }
    return sketch;
}

void RunSketch(EffectRun& run) {
    const SketchFields sketch = ReadSketchFields(run.args);
    float tint[3] = {1.0f, 1.0f, 1.0f};  // B, G, R; plain black strokes
    if (sketch.coloured && std::max({sketch.red, sketch.green, sketch.blue}) > 0) {
        // The tint is the complement of the stroke colour: "#ff0000" gives blue 1, green 1, red 0.
        // The array runs blue, green, red, the reverse of the text.
        tint[0] = 1.0f - static_cast<float>(sketch.blue) / 255.0f;
        tint[1] = 1.0f - static_cast<float>(sketch.green) / 255.0f;
        tint[2] = 1.0f - static_cast<float>(sketch.red) / 255.0f;
    }
    const int32_t radius = LimitToTargetSize(sketch.radius, run);
    const std::vector<float> weights = kernels::GaussWeights(radius);
    // Both work images use the target's stride, so an offset means the same pixel in all three
    // buffers. Each is one byte longer than the image, like the copy made by WholeCopyOf.
    std::vector<uint8_t> grey(run.ImageBytes() + 1, 0);
    std::vector<uint8_t> inverted(run.ImageBytes() + 1, 0);
    const kernels::WorkImage greyImage{grey.data(), run.stride, 0};
    const kernels::WorkImage invertedImage{inverted.data(), run.stride, 0};
    const kernels::FilterTarget target = FilterUpToAreaRight(run);
    // The three steps build on each other: the grey picture, then its inverted blur, then the
    // dodge that combines the two into strokes. The last two take the same weights and radius.
    kernels::SketchGreyKernel(target, greyImage);
    kernels::SketchInvertedBlurKernel(target, greyImage, invertedImage, weights.data(), radius);
    kernels::SketchDodgeKernel(target, greyImage, invertedImage, weights.data(), radius, tint);
}

void RunEdge(EffectRun& run) {
    const FilterSource copy = WholeCopyOf(run);
    kernels::EdgeKernel(FilterUpToAreaRight(run), copy.image);
}

void RunBump(EffectRun& run) {
    static const std::regex pattern(R"(^(\-?[\d]*),?([\d]*),?([\d]*),?([\d]*))");
    int32_t angle = 45;
    int32_t radius = 2;
    float highlight = 0.5f;
    float shadow = 0.75f;
    std::smatch fields;
    if (SearchArguments(run.args, pattern, fields)) {
        angle = DecimalField(fields, 1, angle);
        radius = DecimalField(fields, 2, radius);
        // Given as 100, or left empty, the fields yield the defaults: 100 / 200 = 0.5 for the
        // highlight and 100 * 1.5 / 200 = 0.75 for the shadow.
        highlight = static_cast<float>(DecimalField(fields, 3, 100)) / 200.0f;
        shadow = static_cast<float>(DecimalField(fields, 4, 100)) * 1.5f / 200.0f;
    }
    // 3.14, not pi: pictures made before keep their light.
    const double theta = static_cast<double>(static_cast<float>(angle)) * 3.14 / 180.0;
    const float lightX = static_cast<float>(std::cos(theta));
    const float lightY = static_cast<float>(std::sin(theta));
    const float length = std::sqrt(lightX * lightX + lightY * lightY);
    if (!(length > 0.0f)) return;

    const kernels::FilterTarget target = FilterUpToAreaRight(run);
    const FilterSource heights = WholeCopyOf(run);
    radius = LimitToTargetSize(radius, run);
    // Radius 0 skips the smoothing and lights the plain copy.
    if (radius > 0) {
        const std::vector<float> weights = kernels::GaussWeights(radius);
        const FilterSource rows = TakeFilterSource(run);
        // The horizontal pass comes before the vertical one, with rows as the buffer between them.
        // The light kernel reads heights afterwards, so the smoothing has to be finished by then.
        kernels::BumpSmoothHorizontal(target, heights.image, rows.image, weights.data(), radius);
        kernels::BumpSmoothVertical(target, heights.image, rows.image, weights.data(), radius);
    }
    // The run's strength is folded into the two light amounts here, so strength 0 leaves both at
    // 0.
    const kernels::BumpLight light{lightX, lightY, length, highlight * run.strength, shadow * run.strength};
    kernels::BumpLightKernel(target, heights.image, light);
}

void RunComic(EffectRun& run) {
    const FilterSource copy = WholeCopyOf(run);
    // Strength reaches this kernel twice, in full and at 80 percent.
    kernels::ComicKernel(FilterUpToAreaRight(run), copy.image, 192, run.strength, 0.8f * run.strength);
}

void RunEmboss(EffectRun& run) { RunConvolution(run, kernels::EmbossMatrix()); }

void RunSharp(EffectRun& run) {
    // A text without a number sharpens with 4.
    RunConvolution(run, kernels::SharpMatrix(static_cast<float>(LeadingNumber(run.args, 4))));
}

void RunUnsharp(EffectRun& run) {
    RunConvolution(run, kernels::UnsharpMatrix(static_cast<float>(LeadingNumber(run.args, 4))));
}

// ---------------------------------------------------------------------------------------------
// tile, abstile, labtile, lighten, darken, spot, scanline

// Each piece is matched at the start of what the earlier pieces left over.
kernels::TileParams ReadTileParams(const std::string& args, bool maskBeside) {
    // The three sizes take their trailing commas with them, so "20,10,2,150,5" leaves "150,5" for
    // the pieces that follow.
    static const std::regex sizes(R"(^([\d]*),?([\d]*),?([\d]*),?)");
    static const std::regex percent(R"(^([\d]*))");
    static const std::regex corner(R"(^,?(\-?[\d]*))");
    static const std::regex maskMode(R"(^,?([\d]*))");
    kernels::TileParams params;
    params.targetHasMask = maskBeside;
    std::smatch fields;
    // Without a width nothing else is read; the defaults go back with only the mask flag set.
    if (!SearchArguments(args, sizes, fields) || fields[1].length() == 0) return params;
    params.tileWidth = DecimalField(fields, 1, params.tileWidth);
    if (fields[2].length() == 0) {
        params.tileHeight = params.tileWidth;  // and the gap stays unread
    } else {
        params.tileHeight = DecimalField(fields, 2, params.tileHeight);
        params.gap = DecimalField(fields, 3, params.gap);
    }
    std::string rest = fields.suffix().str();
    // This pattern is not anchored: a colour further along is found too, and the text before it is
    // dropped. A colour takes the place of the percent field, so only one of the two is ever read.
    if (std::regex_search(rest, fields, SharedColourPattern())) {
        params.borderR = static_cast<uint8_t>(HexField(fields, 1, 0));
        params.borderG = static_cast<uint8_t>(HexField(fields, 2, 0));
        params.borderB = static_cast<uint8_t>(HexField(fields, 3, 0));
        // The match points into rest, so its fields have to be read before rest is replaced.
        rest = fields.suffix().str();
    } else if (std::regex_search(rest, fields, percent)) {
        // 100 percent means no bevel: 150 gives 0.5 and 80 gives -0.2. An empty field keeps the
        // default.
        if (fields[1].length() > 0) params.bevel = static_cast<float>(DecimalField(fields, 1, 0)) / 100.0f - 1.0f;
        rest = fields.suffix().str();
    }
    if (std::regex_search(rest, fields, corner)) {
        // An empty corner field sets the radius to 0.
        params.cornerRadius = DecimalField(fields, 1, 0);
        rest = fields.suffix().str();
    }
    // Read only when the target has a mask, and as hexadecimal: "10" gives 16.
    if (maskBeside && std::regex_search(rest, fields, maskMode)) params.maskOption = HexField(fields, 1, 0);
    return params;
}

// The offsets are stored in params, so they must be set before the kernel runs. Here they come
// from the working rectangle.
void RunTile(EffectRun& run) {
    kernels::TileParams params = ReadTileParams(run.args, run.maskBeside);
    kernels::PlainTileOffsets(run.working, params);
    kernels::RgbTileKernel(run.Filter(), params);
}

void RunAbsTile(EffectRun& run) {
    kernels::TileParams params = ReadTileParams(run.args, run.maskBeside);
    // The offsets come from the full size of the area, counting both end columns and rows, and not
    // from the working rectangle.
    kernels::CentredTileOffsets(run.area.lastColumn - run.area.firstColumn + 1,
                                run.area.lastRow - run.area.firstRow + 1, params);
    kernels::RgbTileKernel(run.Filter(), params);
}

void RunLabTile(EffectRun& run) {
    kernels::TileParams params = ReadTileParams(run.args, run.maskBeside);
    kernels::PlainTileOffsets(run.working, params);
    kernels::LabTileKernel(FilterUpToAreaRight(run), params);
}

void RunLighten(EffectRun& run) {
    // The kernel writes to the target while the copy keeps the picture as it was.
    const FilterSource copy = WholeCopyOf(run);
    kernels::LightenKernel(run.Frame(), copy.bytes.data(), LeadingNumber(run.args, 0));
}

void RunDarken(EffectRun& run) {
    // The number counts down from white: 55 gives a threshold of 200, and no number gives 255.
    const int32_t threshold = 255 - LeadingNumber(run.args, 0);
    const FilterSource copy = WholeCopyOf(run);
    kernels::DarkenKernel(run.Frame(), copy.bytes.data(), threshold);
}

void RunSpot(EffectRun& run) {
    // "50,lr,#ff0000" splits into amount 50, sides "lr" and the colour text. Only the letters l,
    // r, t and b count as sides, and with none given the list stays empty.
    static const std::regex pattern(R"(^([\d]*)\s*,?\s*([lrtb]*),?\s*(.*))");
    kernels::SideFadeSettings settings;
    std::smatch fields;
    std::string sides;
    if (SearchArguments(run.args, pattern, fields)) {
        // Beyond a hundred times the area the fade is below one level; the cap keeps the spread's
        // arithmetic inside 32 bits.
        settings.amount = std::min(DecimalField(fields, 1, settings.amount), 20000);
        sides = fields[2].str();
        const std::string rest = fields[3].str();
        std::smatch colour;
        // The last colour in the text wins. The pattern always consumes characters, so the loop
        // moves on and ends.
        for (auto from = rest.cbegin(); std::regex_search(from, rest.cend(), colour, SharedColourPattern());
             from = colour[0].second) {
            // Red comes first here, unlike the blue-first order of the sketch tint.
            settings.colour = {static_cast<float>(HexField(colour, 1, 255)),
                               static_cast<float>(HexField(colour, 2, 255)),
                               static_cast<float>(HexField(colour, 3, 255))};
        }
    }
    settings.sides = sides;
    kernels::ApplySideFades(run.Frame(), settings);
}

void RunScanline(EffectRun& run) {
    static const std::regex pattern(R"(^([\d]*),?([\d]*),?([\d]*),?([\d]*),?([\d]*))");
    kernels::ScanlineSettings settings;
    std::smatch fields;
    if (SearchArguments(run.args, pattern, fields)) {
        settings.rowSpacing = DecimalField(fields, 1, settings.rowSpacing);
        settings.columnSpacing = DecimalField(fields, 2, settings.columnSpacing);
        settings.percent = DecimalField(fields, 3, settings.percent);
        settings.rowThickness = DecimalField(fields, 4, settings.rowThickness);
        // The column thickness falls back to the row thickness just read, not to a default of its
        // own: "4,4,50,2" makes both 2. The row field therefore has to be read first.
        settings.columnThickness = DecimalField(fields, 5, settings.rowThickness);
    }
    kernels::ApplyScanlines(run.Frame(), settings);
}

}  // namespace zent::morrow
