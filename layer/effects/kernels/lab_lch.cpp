/*
 * Colour adjustment in L*a*b* and LCh, and gradient maps by luma. The exact conversions fill the
 * shared grids once; after that the two adjust kernels only read them: a pixel is interpolated to
 * L*a*b*, shifted, clamped and interpolated back to levels. The clamps between those steps are
 * what keep the grid indexes in range. An LCh gradient takes two calls: LchGradientBuildKernel
 * fills a table of 256 colours, then GradientMapLchKernel looks each pixel's luma up in it.
 * Triples hold L, a, b or R, G, B, while pixels are stored B, G, R, hence the reversed channel
 * indexes.
 */
#include "layer/effects/kernels/lab_lch.h"

#include <algorithm>
#include <cmath>

namespace zent::kernels {
namespace {

constexpr double kSixteenOver116 = 16.0 / 116.0;
// X and Z of the white point. Its Y is 1 on this scale, so Y needs no divisor.
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZ = 1.08883;

// Level to linear light on 0 .. 1. The short straight piece covers the darkest levels: 10 / 255 =
// 0.0392 is divided by 12.92, 11 / 255 = 0.0431 already takes the power.
double DecodeSrgb(double level) {
    const double c = level / 255.0;
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

// The straight piece near zero makes LabF(0) equal 16 / 116, so black comes out of LabOfSrgb with
// L = 0 to within rounding.
double LabF(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + kSixteenOver116; }

// The limits are the span of the rgb grid, L 0 .. 100 and a, b -128 .. 128. Interpolating between
// such nodes is a weighted mean, so it stays within them too.
Triple ClampedLabOfLevels(double red, double green, double blue) {
    const Triple lab = LabOfSrgb(red, green, blue);
    return {std::clamp(lab[0], 0.0, 100.0), std::clamp(lab[1], -128.0, 128.0), std::clamp(lab[2], -128.0, 128.0)};
}

double EncodeSrgb(double linear) {
    // A colour outside sRGB can arrive with a negative value. It takes the linear branch, so the
    // power never sees a negative base, and the clamp then brings it to 0.
    const double v = linear > 0.0031308 ? 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055 : 12.92 * linear;
    return std::clamp(v, 0.0, 1.0) * 255.0;
}

// X, Y, Z on the 0..1 scale to sRGB levels.
Triple SrgbFromXyz(double x, double y, double z) {
    return {EncodeSrgb(3.2406 * x - 1.5372 * y - 0.4986 * z),
            EncodeSrgb(-0.9689 * x + 1.8758 * y + 0.0415 * z),
            EncodeSrgb(0.0557 * x - 0.2040 * y + 1.0570 * z)};
}

// Inverse of LabOfSrgb for the nodes of the rgb grid: 0.002 and 0.005 undo its factors 500 and
// 200. With L = 100 and a = b = 0, fx, fy and fz are all 1, which gives the white point back.
Triple GridLevelsOfLab(double l, double a, double b) {
    const double fy = (l + 16.0) / 116.0;
    const double y = l > 8.0 ? fy * fy * fy : l / 903.3;
    const double fx = fy + a * 0.002;
    const double x = fx > 0.2069 ? fx * fx * fx : (fx - kSixteenOver116) / 7.787;
    const double fz = fy - b * 0.005;
    const double z = fz > 0.2059 ? fz * fz * fz : (fz - kSixteenOver116) / 7.787;
    return SrgbFromXyz(x * kWhiteX, y, z * kWhiteZ);
}

// Works on a 0 .. 100 scale with the divisions folded into constants, such as 0.0086... for 1 /
// 116. Merging it with XyzForMap would change last bits.
Triple XyzForFill(double l, double a, double b) {
    double y = 0.0;
    double f = 0.0;
    if (l > 8.0) {
        const double fy = l * 0.008620689655172414 + 0.13793103448275862;
        y = fy * fy * fy * 100.0;
        // The cube root is taken of the y just cubed, so f can differ from fy in the last bit.
        // Reusing fy would alter results.
        f = std::cbrt(y * 0.01);
    } else {
        y = l * 100.0 * 0.0011070519207350825;
        // At l = 8 this gives about 0.2069, the same as the cubic branch, so the two meet without
        // a visible step.
        f = y * 0.01 * 7.787 + 0.13793103448275862;
    }
    const double fx = f + a * 0.002;
    const double x = fx > 0.2069 ? fx * fx * fx * 95.047 : (fx - 0.13793103448275862) * 12.205855913702324;
    const double fz = f - b * 0.005;
    const double z = fz > 0.2059 ? fz * fz * fz * 108.883 : (fz - 0.13793103448275862) * 13.982663413381276;
    return {x * 0.01, y * 0.01, z * 0.01};
}

// The same curve as XyzForFill, but y returns to the 0 .. 1 scale before the cube root and the
// divisions stay divisions. The order of operations below is part of the result.
Triple XyzForMap(double l, double a, double b) {
    double y = 0.0;
    if (l > 8.0) {
        const double fy = l / 116.0 + kSixteenOver116;
        y = fy * fy * fy * 100.0;
    } else {
        y = l * 100.0 / 903.3;
    }
    y *= 0.01;
    const double fy = l > 8.0 ? std::cbrt(y) : 7.787 * y + kSixteenOver116;
    const double fx = fy + a * 0.002;
    const double x = fx > 0.2069 ? fx * fx * fx * 95.047 : (fx - kSixteenOver116) * 95.047 / 7.787;
    const double fz = fy - b * 0.005;
    const double z = fz > 0.2059 ? fz * fz * fz * 108.883 : (fz - kSixteenOver116) * 108.883 / 7.787;
    return {x * 0.01, y, z * 0.01};
}

// Runs once, from Grids(). The node spacings (8 levels, 2 in L, 8 in a and b) are built into the
// index arithmetic of LabFromRgb and WriteRgbFromLab, so they must change together.
ColourGrids BuildGrids() {
    ColourGrids grids;
    grids.lab.resize(33 * 33 * 33);
    for (int32_t r = 0; r <= 32; ++r)
        for (int32_t g = 0; g <= 32; ++g)
            for (int32_t b = 0; b <= 32; ++b)
                grids.lab[(r * 33 + g) * 33 + b] =
                    ClampedLabOfLevels(std::min(8 * r, 255), std::min(8 * g, 255), std::min(8 * b, 255));
    grids.rgb.resize(51 * 33 * 33);
    for (int32_t l = 0; l <= 50; ++l)
        for (int32_t i = 0; i <= 32; ++i)
            for (int32_t j = 0; j <= 32; ++j)
                grids.rgb[(l * 33 + i) * 33 + j] = GridLevelsOfLab(2.0 * l, 8.0 * i - 128, 8.0 * j - 128);
    grids.chroma.resize(256 * 256);
    grids.hueAngle.resize(256 * 256);
    for (int32_t i = 0; i < 256; ++i) {
        for (int32_t j = 0; j < 256; ++j) {
            // The offset 127 matches the one LchAdjustKernel adds before it truncates: index 127
            // stands for 0, and the axis runs from -127 to 128.
            const double a = i - 127;
            const double b = j - 127;
            // 57.3 approximates the degrees in a radian. The polar tables divide by the same
            // number, so angles read here and used there agree.
            double angle = std::atan2(b, a) * 57.3;
            if (angle < 0)
                angle += 360.0;
            else if (angle >= 360.0)
                angle -= 360.0;
            grids.chroma[i * 256 + j] = std::hypot(a, b);
            grids.hueAngle[i * 256 + j] = angle;
        }
    }
    grids.polarCos.resize(183 * 360);
    grids.polarSin.resize(183 * 360);
    for (int32_t r = 0; r <= 182; ++r) {
        for (int32_t d = 0; d < 360; ++d) {
            grids.polarCos[r * 360 + d] = r * std::cos(d / 57.3);
            grids.polarSin[r * 360 + d] = r * std::sin(d / 57.3);
        }
    }
    return grids;
}

// Truncates to whole chroma units and whole degrees: chroma 12.7 and hue 45.9 read row 12, column
// 45, entry 4365. Only 360 wraps to column 0; other values outside the table are held at its edge.
std::size_t PolarIndex(double chromaValue, double hue) {
    const int32_t row = std::clamp(TruncToInt(chromaValue), 0, 182);
    int32_t column = TruncToInt(hue);
    if (column == 360) column = 0;
    return static_cast<std::size_t>(row) * 360 + std::clamp(column, 0, 359);
}

// Two-corner interpolation of the Lab grid: the weight grows with the levels' remainders.
Triple LabFromRgb(const uint8_t* pixel, bool integerWeight) {
    const int32_t red = pixel[2], green = pixel[1], blue = pixel[0];
    // The added 1 lets level 255 reach node 32, the one that holds 255. Red 200, green 100, blue
    // 50 give nodes 25, 12, 6.
    const int32_t ri = (red + 1) / 8, gi = (green + 1) / 8, bi = (blue + 1) / 8;
    // One weight serves all three channels: 200, 100, 50 leave 0 + 4 + 2 = 6, so f is 2 and the
    // far corner counts 2/8. The largest sum, 21, gives about 7, so the near corner always keeps a
    // share. The integer weight drops thirds: a sum of 5 gives 1 instead of 1.67.
    const int32_t remainder = red % 8 + green % 8 + blue % 8;
    const double f = integerWeight ? static_cast<double>(remainder / 3)
                                   : static_cast<double>(static_cast<float>(remainder) * 0.33333334f);
    const ColourGrids& grids = Grids();
    const Triple& nearCorner = grids.Lab(ri, gi, bi);
    // At the last node the far corner falls back onto the near one along that axis, so white reads
    // node 32 twice instead of running past the grid.
    const Triple& farCorner = grids.Lab(std::min(ri + 1, 32), std::min(gi + 1, 32), std::min(bi + 1, 32));
    Triple out{};
    for (int32_t k = 0; k < 3; ++k) out[k] = ((8.0 - f) * nearCorner[k] + f * farCorner[k]) * 0.125;
    return out;
}

// Lightness parity weight: 8 for lab, 4 for lch.
void WriteRgbFromLab(uint8_t* pixel, double l, double a, double b, int32_t parityWeight, bool integerWeight) {
    // The caller must have clamped l to 0 .. 100 and a, b to -128 .. 128. The ends then give index
    // 50 and 32, the last nodes, and the lookups check nothing.
    const int32_t li = TruncToInt(l * 0.5);
    const int32_t ai = TruncToInt(a * 0.125 + 16.0);
    const int32_t bi = TruncToInt(b * 0.125 + 16.0);
    // Adding 128 keeps the operands of % from going negative. For l = 51, a = 3, b = 0 with parity
    // weight 8 the sum is 0 + 3 + 8 = 11, so f is about 3.67; with weight 4 and integer thirds it
    // is 7 / 3 = 2.
    const int32_t remainder =
        TruncToInt(b + 128.0) % 8 + TruncToInt(a + 128.0) % 8 + (TruncToInt(l) % 2) * parityWeight;
    const double f = integerWeight ? static_cast<double>(remainder / 3)
                                   : static_cast<double>(static_cast<float>(remainder) * 0.33333334f);
    const ColourGrids& grids = Grids();
    const Triple& nearCorner = grids.Rgb(li, ai, bi);
    const Triple& farCorner = grids.Rgb(std::min(li + 1, 50), std::min(ai + 1, 32), std::min(bi + 1, 32));
    for (int32_t k = 0; k < 3; ++k) {
        pixel[2 - k] = TruncToByte(((8.0 - f) * nearCorner[k] + f * farCorner[k]) * 0.125);
    }
}

// Undoes one turn only: 400 becomes 40 and -30 becomes 330, but 800 becomes 440 and is held at
// 359. Anything between 359 and 360 also ends at 359.
double WrapAdjustedHue(double hue) {
    if (hue >= 360.0) hue -= 360.0;
    if (hue < 0.0) hue += 360.0;
    return std::clamp(hue, 0.0, 359.0);
}

// Starts from the luma rounded to a whole level, so a gradient is sampled only at positions that
// whole lumas reach.
float LumaFraction(const uint8_t* pixel) { return static_cast<float>(RoundedLumaGrb(pixel)) * kInv255; }

// Hue of t between two hues along the shorter arc.
double ShortArcHue(double h0, double h1, double t) {
    // The difference is truncated first, so 180.9 still takes the direct way.
    if (TruncToInt(std::fabs(h0 - h1)) <= 180) return (1 - t) * h0 + t * h1;
    // The smaller hue is raised by a turn: halfway from 350 to 10 is (350 + 370) / 2 = 360, which
    // the next line brings back to 0.
    const double hue = h0 > h1 ? (1 - t) * h0 + t * (h1 + 360.0) : (1 - t) * (h0 + 360.0) + t * h1;
    return hue >= 360.0 ? hue - 360.0 : hue;
}

}  // namespace

double ColourGrids::PolarA(double chromaValue, double hue) const {
    return polarCos[PolarIndex(chromaValue, hue)];
}
double ColourGrids::PolarB(double chromaValue, double hue) const {
    return polarSin[PolarIndex(chromaValue, hue)];
}

const ColourGrids& Grids() {
    // The first caller builds the grids and any thread arriving meanwhile waits. Afterwards they
    // are constant, so the kernels read them without a lock.
    static const ColourGrids grids = BuildGrids();
    return grids;
}

Triple LabOfSrgb(double red, double green, double blue) {
    const double r = DecodeSrgb(red);
    const double g = DecodeSrgb(green);
    const double b = DecodeSrgb(blue);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / kWhiteX;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / kWhiteZ;
    const double fx = LabF(x);
    const double fy = LabF(y);
    const double fz = LabF(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Triple SrgbFromLab(double l, double a, double b, LabDecoding decoding) {
    const Triple xyz = decoding == LabDecoding::GradientFill ? XyzForFill(l, a, b) : XyzForMap(l, a, b);
    return SrgbFromXyz(xyz[0], xyz[1], xyz[2]);
}

void LabAdjustKernel(const KernelFrame& frame, double dL, double da, double db) {
    // Builds the grids before the pixel loop starts, so its threads do not wait on the first build
    // and a failed allocation is thrown here.
    Grids();
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        const Triple lab = LabFromRgb(pixel, false);
        // The biases 0.4 and 1.0 are added every time: they pull the grid's rounding back.
        const double l = std::clamp(lab[0] + 0.4 + dL, 0.0, 100.0);
        const double a = std::clamp(1.0 + lab[1] + da, -128.0, 128.0);
        const double b = std::clamp(1.0 + lab[2] + db, -128.0, 128.0);
        WriteRgbFromLab(pixel, l, a, b, 8, false);
    });
}

// Chroma and hue come from tables at whole a and b: 30.4 and 40.7 read as 30 and 40, chroma 50 and
// hue about 53. Like LabAdjustKernel, it does not read frame.strength.
void LchAdjustKernel(const KernelFrame& frame, double dL, double dC, double dH) {
    const ColourGrids& grids = Grids();
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        const Triple lab = LabFromRgb(pixel, true);
        const int32_t i = TruncToInt(std::clamp(lab[1] + 127.0, 0.0, 255.0));
        const int32_t j = TruncToInt(std::clamp(lab[2] + 127.0, 0.0, 255.0));
        // 182 is the last row of the polar tables. An entry at the centre has chroma 0 and hue 0,
        // so a positive dC moves it towards hue dH.
        const double chroma = std::clamp(grids.chroma[i * 256 + j] + dC, 0.0, 182.0);
        const double hue = WrapAdjustedHue(grids.hueAngle[i * 256 + j] + dH);
        const double l = std::clamp(lab[0] + 0.4 + dL, 0.0, 100.0);
        const double a = std::clamp(1.0 + grids.PolarA(chroma, hue), -128.0, 128.0);
        const double b = std::clamp(1.0 + grids.PolarB(chroma, hue), -128.0, 128.0);
        WriteRgbFromLab(pixel, l, a, b, 4, true);
    });
}

void GradientMapKernel(const KernelFrame& frame, int32_t count, const uint8_t* gradientRow) {
    // Without a gradient the target stays as it is. Otherwise gradientRow must hold count x 3
    // bytes.
    if (count <= 0 || gradientRow == nullptr) return;
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        // White's fraction is a hair above 1: without the limit a long row would be overrun.
        const int32_t index =
            std::min(TruncToInt(static_cast<float>(count - 1) * LumaFraction(pixel)), count - 1);
        // For 100 colours, luma 128 gives 99 x 0.502 = 49.7 and so colour 49. Row and pixel are
        // both B, G, R, so the channels need no swap.
        const uint8_t* colour = gradientRow + static_cast<std::ptrdiff_t>(index) * 3;
        for (int32_t channel = 0; channel < 3; ++channel) {
            pixel[channel] = TruncToByte(DoubleFusedMix(s, pixel[channel], colour[channel]));
        }
    });
}

void LchGradientBuildKernel(const Lch& start, const Lch& end, GradientTable& table) {
    const ColourGrids& grids = Grids();
    // Each pass writes only its own entry, so the order does not matter. The bounds are inclusive,
    // and t reaches exactly 0 and 1 at the two ends.
    ParallelFor(0, 255, [&](int32_t i) {
        const double t = i / 255.0;
        const double l = (1 - t) * start.l + t * end.l;
        const double chroma = std::clamp((1 - t) * start.c + t * end.c, 0.0, 182.0);
        const double hue = ShortArcHue(start.h, end.h, t);
        table[i] =
            SrgbFromLab(l, grids.PolarA(chroma, hue), grids.PolarB(chroma, hue), LabDecoding::GradientMap);
    });
}

void GradientMapLchKernel(const KernelFrame& frame, const GradientTable& table) {
    const float s = frame.strength;
    ForEachOpenPixel(frame, [&](uint8_t* pixel, int32_t, int32_t) {
        // The luma fraction goes back to a level here; the limit holds white, whose fraction is
        // slightly above 1, at the last entry.
        const int32_t index = std::min(TruncToInt(LumaFraction(pixel) * 255.0f), 255);
        const Triple& entry = table[index];
        for (int32_t channel = 0; channel < 3; ++channel) {
            // The entry loses its fraction before the mix, not only after it: 200.9 at strength
            // 0.5 over 100 gives 100 + 50 = 150.
            const float level = static_cast<float>(TruncToInt(entry[2 - channel]));
            const float c = pixel[channel];
            pixel[channel] = TruncToByte(ClampLevel(s * level + (c - s * c)));
        }
    });
}

}  // namespace zent::kernels
