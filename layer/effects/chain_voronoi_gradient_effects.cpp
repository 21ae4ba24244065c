// "voronoi" (a stained-glass mosaic over a Voronoi diagram of jittered, regular or random
// sites) and the linear gradients "grad", "rgbgrad", "labgrad", "lchgrad" and "hslgrad".
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "layer/effects/aa_line.h"
#include "layer/effects/chain_colour_fields.h"
#include "layer/effects/chain_filter_pattern_effects.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/gradient_fills.h"
#include "layer/effects/kernels/lab_lch.h"
#include "layer/effects/kernels/voronoi_cells.h"
#include "layer/effects/voronoi_generator.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/plugin_bindings.h"

namespace zent::morrow {
namespace {

// The C runtime generator the sites are drawn from: the grid modes go on where the last run
// (or the last random-mode seeding) left it.
struct VoronoiEffectState {
    kernels::CRuntimeRandom random;
};

// Created on the first call and kept until the program ends, so successive runs draw from one
// sequence and the same arguments can give a different mosaic each time.
VoronoiEffectState& VoronoiState() {
    static VoronoiEffectState state;
    return state;
}

// The cell loops in the form the mosaic kernels read.
struct CellLoops {
    // Each site's firstEdge points into the sides vector. Moving the struct keeps those addresses
    // valid, while a copy would still point into the original's sides.
    std::vector<kernels::VoronoiSite> sites;
    std::vector<kernels::VoronoiGraphEdge> sides;
};

// Works in two passes: the first counts the sides of all cells so that one reservation suffices,
// the second copies them and links each cell's sides in the generator's order.
CellLoops CellLoopsOf(voronoi::VoronoiDiagram& diagram) {
    CellLoops loops;
    const voronoi::VoronoiSite* sites = voronoi::VoronoiGetSites(diagram);
    std::size_t sideCount = 0;
    for (int32_t i = 0; i < diagram.numsites; ++i) {
        for (const voronoi::VoronoiGraphEdge* side = sites[i].edges; side != nullptr; side = side->next) ++sideCount;
    }
    loops.sides.reserve(sideCount);  // never reallocated: the sites point into it
    loops.sites.reserve(static_cast<std::size_t>(diagram.numsites));
    for (int32_t i = 0; i < diagram.numsites; ++i) {
        kernels::VoronoiSite site;
        site.position = {sites[i].p.x, sites[i].p.y};
        // The generator's own index is kept because the sums are sized by the placed points, while
        // this list is sized by diagram.numsites.
        site.pointIndex = sites[i].index;
        kernels::VoronoiGraphEdge* previous = nullptr;
        for (const voronoi::VoronoiGraphEdge* side = sites[i].edges; side != nullptr; side = side->next) {
            kernels::VoronoiGraphEdge& added = loops.sides.emplace_back();
            added.end[0] = {side->pos[0].x, side->pos[0].y};
            added.end[1] = {side->pos[1].x, side->pos[1].y};
            // The first side hangs on the site and later ones on their predecessor. A site without
            // sides keeps firstEdge as constructed.
            if (previous == nullptr) {
                site.firstEdge = &added;
            } else {
                previous->next = &added;
            }
            previous = &added;
        }
        loops.sites.push_back(site);
    }
    return loops;
}

// Diagram coordinates are relative to the cell, so x is shifted by the cell's left column and y is
// used as it stands. The clip is needed because the diagram's box reaches beyond the picture.
void DrawCellBorders(const EffectRun& run, const voronoi::VoronoiDiagram& diagram, LineColour colour) {
    const LineClip clip{run.working.firstColumn, run.working.firstRow, run.working.lastColumn, run.working.lastRow};
    const float left = static_cast<float>(run.cellLeft);
    for (const voronoi::VoronoiEdge* edge = voronoi::VoronoiGetEdges(diagram); edge != nullptr;
         edge = voronoi::VoronoiNextEdge(edge)) {
        DrawAALine(run.pixels, kernels::TruncToInt(left + edge->pos[0].x), kernels::TruncToInt(edge->pos[0].y),
                   kernels::TruncToInt(left + edge->pos[1].x), kernels::TruncToInt(edge->pos[1].y), colour, run.stride,
                   clip);
    }
}

}  // namespace

// Every part of the pattern is optional, so a text it can't read leaves fields empty instead of
// failing. For example "40r,15n,#ff0000" gives count 40, random mode, amount 15 with grain per
// pixel, and red borders.
VoronoiFields ReadVoronoiFields(const std::string& args) {
    static const std::regex pattern(
        R"(^([\d]*)([rsm]?),?([\d]*)([np]?),?#?([\dA-Fa-f]?[\dA-Fa-f]?)([\dA-Fa-f]?[\dA-Fa-f]?)([\dA-Fa-f]?[\dA-Fa-f]?))");
    VoronoiFields voronoi;
    std::smatch fields;
    if (!SearchArguments(args, pattern, fields)) return voronoi;
    // A spacing wider than any screen places the same single row of sites; the cap keeps the
    // placement's jitter arithmetic inside 32 bits.
    voronoi.placement.count = std::min(DecimalField(fields, 1, voronoi.placement.count), 65535);
    const std::string mode = fields[2].str();
    // The letter "m", like no letter, keeps the placement's default mode.
    if (mode == "r") voronoi.placement.mode = kernels::VoronoiMode::Random;
    if (mode == "s") voronoi.placement.mode = kernels::VoronoiMode::Grid;
    const std::string shading = fields[4].str();
    voronoi.paint.grainPerPixel = shading == "n";
    voronoi.paint.noisePerTriangle = shading == "p";
    // The amount is capped at 50. A shading letter with no amount, or with 0, gets 10 for "n" and
    // 20 for "p", so "30,p" yields 20 and "30,75p" yields 50. An amount without a letter is kept
    // with both flags off.
    int32_t amount = std::min(DecimalField(fields, 3, 0), 50);
    if (amount == 0 && !shading.empty()) amount = shading == "n" ? 10 : 20;
    voronoi.paint.amount = amount;
    // A single hex digit in the first colour field is enough to switch the borders on; colour
    // fields left empty count as 0.
    voronoi.drawEdges = fields[5].length() > 0;
    voronoi.edgeColour = {static_cast<uint8_t>(HexField(fields, 5, 0)), static_cast<uint8_t>(HexField(fields, 6, 0)),
                          static_cast<uint8_t>(HexField(fields, 7, 0))};
    return voronoi;
}

// The order matters: sites are placed while the picture is still unpainted, averages are taken
// before painting uses them, and borders go on last so that the cells don't cover them. The
// diagram has to live until the end because the borders are read from it.
void RunVoronoi(EffectRun& run) {
    const VoronoiFields fields = ReadVoronoiFields(run.args);
    const kernels::KernelFrame frame = run.Frame();
    const std::vector<kernels::VoronoiPoint> placed =
        kernels::PlaceVoronoiSites(fields.placement, frame, run.pixels, VoronoiState().random);
    std::vector<voronoi::VoronoiPoint> points;
    points.reserve(placed.size());
    for (const kernels::VoronoiPoint& p : placed) points.push_back({p.x, p.y});

    // The box reaches 10 % beyond the cell so that the border cells close outside the picture.
    const double w = run.width;
    const double h = run.height;
    // With a width of 200 and a height of 100 the box runs from -20 to 219 across and from -10 to
    // 109 down the rows.
    const voronoi::VoronoiRect box{{static_cast<float>(-0.1 * w), static_cast<float>(-0.1 * h)},
                                   {static_cast<float>(w - 1 + 0.1 * w), static_cast<float>(h - 1 + 0.1 * h)}};
    voronoi::VoronoiDiagram diagram;
    voronoi::VoronoiGenerate(static_cast<int32_t>(points.size()), points.data(), &box, nullptr, diagram);

    const CellLoops loops = CellLoopsOf(diagram);
    std::vector<kernels::VoronoiCellSum> sums(placed.size());
    // AssignFirstTriangles has to run first, since the total it returns sizes the triangle list
    // that the averaging and painting share.
    std::vector<kernels::VoronoiTriangle> triangles(
        static_cast<std::size_t>(kernels::AssignFirstTriangles(loops.sites, sums)));
    kernels::VoronoiAverage(frame, loops.sites, sums, triangles);
    kernels::VoronoiPaint(frame, loops.sites, sums, triangles, fields.paint);
    if (fields.drawEdges) DrawCellBorders(run, diagram, fields.edgeColour);
}

// ---------------------------------------------------------------------------------------------
// Gradients

namespace {

// The ramp is the source's first stored row, copied out because the source may be the very
// picture the gradient is laid over.
struct SourceRamp {
    // The ramp holds a pointer to this buffer. Moving the struct keeps it valid; a copy's ramp
    // would still refer to the original's row.
    std::vector<uint8_t> row;
    kernels::GradientRamp ramp;
};

// The caller must have checked that the row is long enough: a cell 64 pixels wide takes 192 bytes,
// or 384 with a mask.
std::optional<SourceRamp> RampOf(const uint8_t* firstRow, int32_t cellWidth, bool hasMask) {
    SourceRamp source;
    source.row.assign(firstRow, firstRow + static_cast<std::size_t>(cellWidth) * 3 * (hasMask ? 2 : 1));
    source.ramp = {cellWidth, source.row.data(), hasMask};
    return source;
}

// The sizes start at zero, so a call that fills nothing in is caught by the check below and yields
// no ramp.
std::optional<SourceRamp> HostSpriteRamp(int32_t sprite) {
    int cellWidth = 0;
    int height = 0;
    int cellCount = 0;
    HostGetSpriteData(sprite, &cellWidth, &height, &cellCount);
    if (cellWidth <= 0 || cellCount <= 0 || height <= 0) return std::nullopt;
    DibInfo info{};
    HostGetSpriteDIB(sprite, &info);
    if (info.bits == nullptr || info.width < cellWidth || info.height < 1) return std::nullopt;
    // A mask is recognised by the width alone: four cells of 32 pixels make 128 columns without a
    // mask and 256 with one. The product is taken in 64 bits so that it can't overflow.
    const bool hasMask = static_cast<int64_t>(info.width) == int64_t{cellWidth} * cellCount * 2;
    return RampOf(static_cast<const uint8_t*>(info.bits), cellWidth, hasMask);
}

std::optional<SourceRamp> MemorySpriteRamp(const EffectRun& run, std::string name) {
    static const std::regex temporary(R"(^@TEMP)");
    // For a negative target, a name such as "@TEMP1" is looked up as "@TEMP1_layer".
    if (run.target < 0 && std::regex_search(name, temporary)) name += "_layer";
    const auto found = MemorySprites().find(name);
    if (found == MemorySprites().end()) return std::nullopt;
    const MemorySprite& sprite = found->second;
    // A negative width is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned size.
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(sprite.PixelWidth(), 0)) * 3;
    if (sprite.cellWidth <= 0 || sprite.cellCount <= 0 || sprite.height <= 0 || sprite.pixels.size() < rowBytes) {
        return std::nullopt;
    }
    return RampOf(sprite.pixels.data(), sprite.cellWidth, sprite.hasMask);
}

// A text that begins with a number names a host sprite unless "!" asks for a memory sprite.
std::optional<SourceRamp> ResolveRamp(const EffectRun& run, bool byName, const std::string& text) {
    if (!byName) {
        try {
            // std::stoi stops at the first character that is no digit, so "12abc" means sprite 12.
            // A text without a leading number, or one too large, throws a logic_error and falls
            // through to the name lookup; an unusable host sprite does not.
            return HostSpriteRamp(std::stoi(text));
        } catch (const std::logic_error&) {
            // no number after all: a name
        }
    }
    return MemorySpriteRamp(run, text);
}

struct GradientFields {
    std::optional<SourceRamp> source;
    // Tells a source that was named but can't be used from no source at all; only the former stops
    // the run.
    bool sourceMissing = false;
    kernels::GradientColour first;
    // A negative red marks the second colour as not given, which selects the fade.
    kernels::GradientColour second;
    kernels::GradientLine line;
};

kernels::GradientColour GradientColourOf(const RgbColour& colour) { return {colour.red, colour.green, colour.blue}; }

// Colours one after another; the first two count, later ones are passed over.
std::string ReadGradientColours(const std::string& text, GradientFields& gradient) {
    static const std::regex colour(R"(^\#([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f])([\dA-Fa-f][\dA-Fa-f]),?)");
    int32_t count = 0;
    std::string rest = text;
    ForEachMatch(text, colour, INT32_MAX, [&](const std::smatch& fields) {
        // For "#ff0000,#0000ff,right" the first colour becomes 255, 0, 0, the second 0, 0, 255,
        // and "right" is left for the line. Without a colour the whole text is handed back.
        if (count == 0) gradient.first = GradientColourOf(HexColour(fields, 1));
        if (count == 1) gradient.second = GradientColourOf(HexColour(fields, 1));
        ++count;
        rest = fields.suffix().str();
    });
    return rest;
}

// A direction word with ramp fractions, or explicit points; each given point coordinate counts
// from the cell's left column and down from the area's top row.
void ReadGradientLine(const std::string& text, const EffectRun& run, kernels::GradientLine& line) {
    static const std::regex direction(R"(^([a-zA-Z]+),?(\-?\d*),?(\-?\d*))");
    static const std::regex points(R"(^(\-?\d*),?(\-?\d*),?(\-?\d*),?(\-?\d*))");
    const kernels::KernelFrame frame = run.Frame();
    // The default is set first so that coordinates left out of the text keep it.
    line = kernels::DefaultGradientLine(frame);
    std::smatch fields;
    if (std::regex_search(text, fields, direction)) {
        // The fractions are given in percent: "right,20,80" runs from 0.2 to 0.8, and missing
        // numbers mean 0 and 100.
        const float start = static_cast<float>(DecimalField(fields, 2, 0)) / 100.0f;
        const float end = static_cast<float>(DecimalField(fields, 3, 100)) / 100.0f;
        kernels::GradientLineForDirection(fields[1].str(), frame, start, end, line);
        line.startFraction = start;
        line.endFraction = end;
        return;
    }
    if (!std::regex_search(text, fields, points)) return;
    auto column = [&](int group, int32_t fallback) {
        return fields[group].length() == 0
                   ? fallback
                   : kernels::TruncToInt(static_cast<double>(run.cellLeft) + DecimalField(fields, group, 0));
    };
    // Rows are counted upwards in storage, so a distance down from the top is subtracted: with a
    // last row of 99, a given 10 becomes row 89. Working in double keeps large numbers from
    // overflowing before the conversion.
    auto row = [&](int group, int32_t fallback) {
        return fields[group].length() == 0
                   ? fallback
                   : kernels::TruncToInt(static_cast<double>(run.area.lastRow) - DecimalField(fields, group, 0));
    };
    // Empty positions still count, so "10,,50" sets x1 and x2 and leaves both rows at the default.
    line.x1 = column(1, line.x1);
    line.y1 = row(2, line.y1);
    line.x2 = column(3, line.x2);
    line.y2 = row(4, line.y2);
}

// Reads a source or colours first, then the line from what remains. A leading word is taken as a
// source, so "ramp,down,10,90" uses "ramp" and the direction "down", whereas a text starting with
// "#" can only be colours.
GradientFields ReadGradientFields(const EffectRun& run) {
    static const std::regex source(R"(^(!?)(@?[a-zA-Z_\d]+),?)");
    GradientFields gradient;
    std::string rest = run.args;
    std::smatch fields;
    if (std::regex_search(rest, fields, source)) {
        gradient.source = ResolveRamp(run, fields[1].length() > 0, fields[2].str());
        gradient.sourceMissing = !gradient.source.has_value();
        // The match refers to the characters of rest, so its groups must be read before this
        // assignment ends their validity.
        rest = fields.suffix().str();
    } else {
        rest = ReadGradientColours(rest, gradient);
    }
    ReadGradientLine(rest, run, gradient.line);
    return gradient;
}

// CIE L*a*b* under D65, with chroma and hue in degrees for the LCh ramp.
kernels::GradientLabColour LabColourOf(const kernels::GradientColour& colour) {
    const kernels::Triple exact = kernels::LabOfSrgb(colour.red, colour.green, colour.blue);
    kernels::GradientLabColour lab;
    lab.l = exact[0];
    lab.a = exact[1];
    lab.b = exact[2];
    lab.c = std::hypot(lab.a, lab.b);
    lab.h = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    // atan2 gives -180 to 180 degrees; a negative b with a at 0 gives -90, stored as 270.
    if (lab.h < 0.0) lab.h += 360.0;
    return lab;
}

// The Hsv struct carries HSL values here, and the channels go in without being scaled to 0..1.
kernels::Hsv HslOf(const kernels::GradientColour& colour) {
    kernels::Hsv hsl = kernels::HslFromRgb(static_cast<float>(colour.red), static_cast<float>(colour.green),
                                           static_cast<float>(colour.blue));
    if (hsl.h < 0.0f) hsl.h += 360.0f;
    return hsl;
}

void LayTwoColourGradient(const EffectRun& run, const GradientFields& fields) {
    kernels::TwoColourGradient gradient;
    gradient.first = fields.first;
    gradient.second = fields.second;
    gradient.space = kernels::GradientSpaceOf(run.name);
    std::unique_ptr<kernels::GradientColourTable> table;
    if (gradient.space == kernels::GradientSpace::Lab || gradient.space == kernels::GradientSpace::Lch) {
        table = std::make_unique<kernels::GradientColourTable>();
        kernels::GradientTableKernel(LabColourOf(fields.first), LabColourOf(fields.second), gradient.space, *table);
        // The gradient only borrows the table, which this function owns until the kernel has
        // returned.
        gradient.table = table.get();
    }
    gradient.firstHsl = HslOf(fields.first);
    gradient.secondHsl = HslOf(fields.second);
    kernels::GradientTwoColourKernel(run.Frame(), fields.line, gradient);
}

}  // namespace

// An unusable source leaves the picture as it is. Otherwise a source takes precedence over
// colours, one colour fades, and two are blended in the space chosen by the effect's name.
void RunGradient(EffectRun& run) {
    const GradientFields fields = ReadGradientFields(run);
    if (fields.sourceMissing) return;
    if (fields.source) {
        kernels::GradientRampKernel(run.Frame(), fields.line, fields.source->ramp);
    } else if (fields.second.red < 0) {
        kernels::GradientFadeKernel(run.Frame(), fields.line, fields.first);
    } else {
        LayTwoColourGradient(run, fields);
    }
}

}  // namespace zent::morrow
