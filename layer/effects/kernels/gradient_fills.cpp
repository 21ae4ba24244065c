/*
 * Blends linear gradients into the open pixels of the clip rectangle. A GradientLine becomes
 * geometry once per kernel call, and PositionOf then turns each pixel into a fraction between
 * start and end. The ramp kernel looks that fraction up in a row of pixels, the fade kernel uses
 * it as the weight of one colour, and the two-colour kernel mixes two colours by it. For the Lab
 * and LCh spaces GradientTableKernel has to fill the colour table before the two-colour kernel
 * reads it.
 */
#include "layer/effects/kernels/gradient_fills.h"

#include <algorithm>
#include <cmath>

namespace zent::kernels {
namespace {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// The unscaled points set the direction; the fractions move only where it starts and ends.
struct LineGeometry {
    Point p1, p2, start, end;
    double dx = 0.0, dy = 0.0;
};

// Works in float and drops the fraction: from 10, delta 5 and fraction 0.5 give 12. An axis marked
// -1 at both ends has delta 0 and so stays at -1, which WholeDistance relies on.
int32_t ScaledCoordinate(int32_t from, int32_t delta, float fraction) {
    return TruncToInt(static_cast<float>(from) + static_cast<float>(delta) * fraction);
}

LineGeometry GeometryOf(const GradientLine& line) {
    LineGeometry g;
    const int32_t dx = line.x2 - line.x1;
    const int32_t dy = line.y2 - line.y1;
    g.p1 = {static_cast<double>(line.x1), static_cast<double>(line.y1)};
    g.p2 = {static_cast<double>(line.x2), static_cast<double>(line.y2)};
    g.dx = dx;
    g.dy = dy;
    g.start = {static_cast<double>(ScaledCoordinate(line.x1, dx, line.startFraction)),
               static_cast<double>(ScaledCoordinate(line.y1, dy, line.startFraction))};
    g.end = {static_cast<double>(ScaledCoordinate(line.x1, dx, line.endFraction)),
             static_cast<double>(ScaledCoordinate(line.y1, dy, line.endFraction))};
    return g;
}

// Dot product with the line's direction, not divided by its length. Callers use its sign (ahead of
// or behind `from`) or divide by the squared length themselves.
double Along(const LineGeometry& g, Point from, Point to) {
    return (to.x - from.x) * g.dx + (to.y - from.y) * g.dy;
}

// A point exactly on the perpendicular through `through` gives a zero product and counts as
// neither side. On a line of zero length every product is zero, so this is false for all pixels.
bool OppositeSides(const LineGeometry& g, Point through, Point a, Point b) {
    return Along(g, through, a) * Along(g, through, b) < 0;
}

// Perpendicular projection onto the endless line: k is 0 at p1 and 1 at p2, and it is not limited
// to that range. A line of zero length has no direction, so p1 stands in and the division by zero
// is avoided.
Point FootOnLine(const LineGeometry& g, Point pixel) {
    const double lengthSquared = g.dx * g.dx + g.dy * g.dy;
    if (lengthSquared == 0) return g.p1;
    const double k = Along(g, g.p1, pixel) / lengthSquared;
    return {g.p1.x + k * g.dx, g.p1.y + k * g.dy};
}

// Distances of the ramp and fade kernels: whole pixels, and an axis marked -1 adds nothing.
double WholeDistance(Point foot, Point to) {
    // The foot is truncated before subtracting and the length again afterwards: foot (12.7, 9.9)
    // to (10, 5) gives steps 2 and 4, and the root 4.47 becomes 4.
    const double ex = to.x == -1 ? 0.0 : std::trunc(foot.x) - to.x;
    const double ey = to.y == -1 ? 0.0 : std::trunc(foot.y) - to.y;
    return std::trunc(std::sqrt(ex * ex + ey * ey));
}

double ExactDistance(Point foot, Point to) { return std::hypot(foot.x - to.x, foot.y - to.y); }

enum class Measure { WholePixels, Exact };
enum class Orientation { StartIsZero, StartIsOne };

// Where a pixel lies between the start (0 or 1) and the end of the gradient.
float PositionOf(const LineGeometry& g, int32_t x, int32_t y, Measure measure, Orientation orientation) {
    const float startValue = orientation == Orientation::StartIsZero ? 0.0f : 1.0f;
    const float endValue = 1.0f - startValue;
    const Point pixel{static_cast<double>(x), static_cast<double>(y)};
    // The end is tested before the start, so when the fractions are reversed and a pixel lies
    // beyond both, the end value wins. Pixels exactly on either boundary go on to the distance
    // calculation.
    if (OppositeSides(g, g.end, pixel, g.p1)) return endValue;
    if (OppositeSides(g, g.start, pixel, g.p2)) return startValue;
    const Point foot = FootOnLine(g, pixel);
    const double ds =
        measure == Measure::WholePixels ? WholeDistance(foot, g.start) : ExactDistance(foot, g.start);
    const double de =
        measure == Measure::WholePixels ? WholeDistance(foot, g.end) : ExactDistance(foot, g.end);
    // Start and end on one point: the whole line sits at the start.
    if (ds + de == 0) return startValue;
    // Dividing by the sum of both distances, not by the line's length, keeps the result within
    // 0..1 even when truncated distances do not add up to the length. With ds 25 and de 75 the
    // position is 0.25 for StartIsZero and 0.75 for StartIsOne.
    const double toward = orientation == Orientation::StartIsZero ? ds : de;
    return static_cast<float>(static_cast<float>(toward) / static_cast<float>(ds + de));
}

// The mask pixel sits `count` pixels right of its colour pixel, so a masked row must hold twice
// `count` pixels. Mask 0 gives full opacity and mask 255 gives none.
float RampOpacity(const GradientRamp& ramp, int32_t index) {
    if (!ramp.hasMask) return 1.0f;
    const uint8_t mask = ramp.row[static_cast<std::ptrdiff_t>(index + ramp.count) * 3];
    return static_cast<float>(255 - mask) * kInv255;
}

struct RampSample {
    int32_t level[3];
    float opacity;
};

// Needs a count of at least 1, which GradientRampKernel checks. With 11 ramp pixels and t = 0.25,
// p is 2.5, so entries 2 and 3 contribute half each.
RampSample SampleRamp(const GradientRamp& ramp, float t) {
    const float p = static_cast<float>(ramp.count - 1) * t;
    const int32_t k = std::clamp(TruncToInt(p), 0, ramp.count - 1);
    const float frac = p - static_cast<float>(k);
    const uint8_t* entry = ramp.row + static_cast<std::ptrdiff_t>(k) * 3;
    RampSample sample{{entry[0], entry[1], entry[2]}, RampOpacity(ramp, k)};
    // The last entry has no right neighbour; the second test keeps `next` from being read beyond
    // it.
    if (frac > 0 && p < static_cast<float>(ramp.count - 1)) {
        const uint8_t* next = entry + 3;
        for (int32_t c = 0; c < 3; ++c) {
            sample.level[c] = TruncToInt((1 - frac) * entry[c] + frac * next[c]);
        }
        // Opacity is not interpolated: between two entries the right one's mask applies as it
        // stands.
        sample.opacity = RampOpacity(ramp, k + 1);
    }
    return sample;
}

// Hue between two hues along the shorter arc; the second hue sits at t = 0.
template <class Real>
Real ShortArcBlend(Real first, Real second, Real t) {
    // Adding 360 to the smaller hue makes the blend cross 0 degrees: first 350, second 10 and t =
    // 0.25 become 0.75 * 370 + 0.25 * 350 = 365, returned as 5. The difference is truncated first,
    // so 180.9 still takes the direct way.
    if (TruncToInt(std::fabs(first - second)) > 180) {
        if (first < second)
            first += 360;
        else
            second += 360;
        const Real hue = (1 - t) * second + t * first;
        return hue > 360 ? hue - 360 : hue;
    }
    return (1 - t) * second + t * first;
}

// Saturation and lightness mix linearly, while hue goes through ShortArcBlend. The result is
// stored in the B, G, R order of the buffer.
void HslColourAt(const TwoColourGradient& gradient, float t, int32_t bgr[3]) {
    const float h = ShortArcBlend(gradient.firstHsl.h, gradient.secondHsl.h, t);
    const float s = ClampLevel((1 - t) * gradient.secondHsl.s + t * gradient.firstHsl.s);
    const float l = ClampLevel((1 - t) * gradient.secondHsl.v + t * gradient.firstHsl.v);
    const Rgb rgb = RgbFromHsl(h, s, l);
    bgr[0] = TruncToInt(rgb.b);
    bgr[1] = TruncToInt(rgb.g);
    bgr[2] = TruncToInt(rgb.r);
}

// Here t = 1 means the first colour and t = 0 the second. This matches Orientation::StartIsOne and
// the order in which GradientTableKernel fills its table, so the three have to change together.
void TwoColourAt(const TwoColourGradient& gradient, float t, int32_t bgr[3]) {
    switch (gradient.space) {
        case GradientSpace::Rgb: {
            const int32_t first[3] = {gradient.first.blue, gradient.first.green, gradient.first.red};
            const int32_t second[3] = {gradient.second.blue, gradient.second.green, gradient.second.red};
            for (int32_t c = 0; c < 3; ++c) {
                bgr[c] =
                    TruncToInt((1 - t) * static_cast<float>(second[c]) + t * static_cast<float>(first[c]));
            }
            return;
        }
        case GradientSpace::Hsl:
            HslColourAt(gradient, t, bgr);
            return;
        case GradientSpace::Lab:
        case GradientSpace::Lch: {
            // Entries are 0.001 apart and the index is truncated, so a position between two steps
            // takes the lower one without interpolation.
            const Triple& entry = (*gradient.table)[std::clamp(TruncToInt(1000.0f * t), 0, 1000)];
            for (int32_t c = 0; c < 3; ++c) bgr[c] = TruncToInt(entry[2 - c]);
            return;
        }
    }
}

}  // namespace

// Row 0 is the bottom row, so this diagonal runs from the cell's bottom left to its top right,
// ending one column and one row past the cell.
GradientLine DefaultGradientLine(const KernelFrame& frame) {
    return {frame.cellLeft, 0, frame.cellLeft + frame.width, frame.height, 0.0f, 1.0f};
}

// Rows count from the bottom, so `last` is the top row and "tb" runs from last to first.
// Horizontal and vertical words mark the idle axis with -1. An unknown word leaves `line`
// untouched.
bool GradientLineForDirection(std::string_view word, const KernelFrame& frame, float startFraction,
                              float endFraction, GradientLine& line) {
    struct Row {
        std::string_view word;
        int32_t x1, y1, x2, y2;
    };
    const int32_t left = frame.area.firstColumn, right = frame.area.lastColumn;
    const int32_t first = frame.area.firstRow, last = frame.area.lastRow;
    const Row rows[] = {{"lr", left, -1, right, -1},        {"rl", right, -1, left, -1},
                        {"tb", -1, last, -1, first},        {"bt", -1, first, -1, last},
                        {"ltrb", left, last, right, first}, {"rblt", right, first, left, last},
                        {"rtlb", right, last, left, first}, {"lbrt", left, first, right, last}};
    for (const Row& row : rows) {
        if (row.word == word) {
            line = {row.x1, row.y1, row.x2, row.y2, startFraction, endFraction};
            return true;
        }
    }
    return false;
}

// With the area's top row at 99, b = 10 becomes buffer row 89. The gradient always spans the whole
// line, since the fractions are fixed at 0 and 1.
GradientLine GradientLineForCoordinates(int32_t a, int32_t b, int32_t c, int32_t d,
                                        const KernelFrame& frame) {
    const int32_t top = frame.area.lastRow;
    return {frame.cellLeft + a, top - b, frame.cellLeft + c, top - d, 0.0f, 1.0f};
}

// Every keyword not listed ends up in LCh, misspelt ones included; no error is reported.
GradientSpace GradientSpaceOf(std::string_view keyword) {
    if (keyword == "rgbgrad") return GradientSpace::Rgb;
    if (keyword == "labgrad") return GradientSpace::Lab;
    if (keyword == "hslgrad") return GradientSpace::Hsl;
    return GradientSpace::Lch;
}

// The ramp pixel's opacity times the strength is the weight: at 0.5, an old level of 100 and a
// ramp level of 201 give 150.5, stored as 150. An empty ramp leaves the picture unchanged.
void GradientRampKernel(const KernelFrame& frame, const GradientLine& line, const GradientRamp& ramp) {
    if (ramp.count <= 0 || ramp.row == nullptr) return;
    const LineGeometry geometry = GeometryOf(line);
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t x, int32_t y) {
        const RampSample sample =
            SampleRamp(ramp, PositionOf(geometry, x, y, Measure::WholePixels, Orientation::StartIsZero));
        const float w = sample.opacity * s;
        for (int32_t c = 0; c < 3; ++c) {
            const float scaled = w * static_cast<float>(sample.level[c]);
            // The scaled level is already rounded to float, and the rest is one fused step in
            // double. Another grouping can change the last bit and, after truncation, the stored
            // byte.
            pixel[c] = TruncToByte(std::fma(static_cast<double>(1.0f - w), static_cast<double>(pixel[c]),
                                            static_cast<double>(scaled)));
        }
    });
}

// The colour is strongest at the start and leaves pixels at the end unchanged. At strength 1 and t
// = 0.25, an old level of 80 and a colour level of 200 give 60 + 50 = 110.
void GradientFadeKernel(const KernelFrame& frame, const GradientLine& line, const GradientColour& colour) {
    const LineGeometry geometry = GeometryOf(line);
    const float s = frame.strength;
    const float levels[3] = {static_cast<float>(colour.blue), static_cast<float>(colour.green),
                             static_cast<float>(colour.red)};
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t x, int32_t y) {
        const float t = PositionOf(geometry, x, y, Measure::WholePixels, Orientation::StartIsOne);
        const float w = std::clamp(t, 0.0f, 1.0f) * s;
        for (int32_t c = 0; c < 3; ++c) {
            pixel[c] =
                TruncToByte(ClampLevel(std::fma(1.0f - w, static_cast<float>(pixel[c]), levels[c] * w)));
        }
    });
}

void GradientTableKernel(const GradientLabColour& first, const GradientLabColour& second, GradientSpace space,
                         GradientColourTable& table) {
    const ColourGrids& grids = Grids();
    // The range includes 1000, which fills all 1001 entries; index 0 holds the second colour and
    // index 1000 the first. Each iteration writes only its own entry.
    ParallelFor(0, 1000, [&](int32_t i) {
        const double t = i * 0.001;
        const double l = (1 - t) * second.l + t * first.l;
        double a = (1 - t) * second.a + t * first.a;
        double b = (1 - t) * second.b + t * first.b;
        // LCh mixes chroma and hue instead of a and b, then converts them back to a and b through
        // the grids. Any other space keeps the straight a/b mix.
        if (space == GradientSpace::Lch) {
            const double chroma = std::clamp((1 - t) * second.c + t * first.c, 0.0, 182.0);
            const double hue = ShortArcBlend(first.h, second.h, t);
            a = grids.PolarA(chroma, hue);
            b = grids.PolarB(chroma, hue);
        }
        table[i] = SrgbFromLab(l, a, b, LabDecoding::GradientFill);
    });
}

void GradientTwoColourKernel(const KernelFrame& frame, const GradientLine& line,
                             const TwoColourGradient& gradient) {
    const bool needsTable = gradient.space == GradientSpace::Lab || gradient.space == GradientSpace::Lch;
    // Without a table the Lab and LCh lookups would dereference null, so the picture is left as it
    // is.
    if (needsTable && gradient.table == nullptr) return;
    const LineGeometry geometry = GeometryOf(line);
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t x, int32_t y) {
        int32_t colour[3];
        // Uses exact distances, so the position changes smoothly instead of in the whole-pixel
        // steps of the ramp and fade kernels.
        TwoColourAt(gradient, PositionOf(geometry, x, y, Measure::Exact, Orientation::StartIsOne), colour);
        for (int32_t c = 0; c < 3; ++c) {
            pixel[c] = TruncToByte(ClampLevel(FusedBlend(s, static_cast<float>(colour[c]), pixel[c])));
        }
    });
}

}  // namespace zent::kernels
