// L*a*b* and LCh adjustments and gradient maps, through precomputed grids.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

using Triple = std::array<double, 3>;

// Grids and polar tables that the colour-space kernels read instead of evaluating powers, cube
// roots and angles per pixel. Built once, on first use, and only read afterwards.
struct ColourGrids {
    std::vector<Triple> lab;       // 33 x 33 x 33 [r][g][b]: sRGB levels min(8k, 255) as L, a, b
    std::vector<Triple> rgb;       // 51 x 33 x 33 [l][i][j]: L = 2l, a = 8i - 128, b = 8j - 128
    std::vector<double> chroma;    // 256 x 256 [i][j]: hypot(i - 127, j - 127)
    std::vector<double> hueAngle;  // 256 x 256: angle of (i - 127, j - 127) in degrees, 0 .. 360
    std::vector<double> polarCos;  // 183 x 360 [r][d]: r cos(d / 57.3)
    std::vector<double> polarSin;  // 183 x 360 [r][d]: r sin(d / 57.3)

    const Triple& Lab(int32_t r, int32_t g, int32_t b) const { return lab[(r * 33 + g) * 33 + b]; }
    const Triple& Rgb(int32_t l, int32_t i, int32_t j) const { return rgb[(l * 33 + i) * 33 + j]; }
    // a and b of a chroma and hue; the hue 360 wraps to column 0.
    double PolarA(double chromaValue, double hue) const;
    double PolarB(double chromaValue, double hue) const;
};

const ColourGrids& Grids();

// Which of the two old decoders: the gradient fill multiplies by reciprocals where the gradient
// map divides, and the results differ in the last bit.
enum class LabDecoding { GradientFill, GradientMap };

// Exact L*a*b* (D65) of sRGB levels on 0 .. 255, not clamped: L, a, b.
Triple LabOfSrgb(double red, double green, double blue);

// Exact L*a*b* (D65) to sRGB levels on 0 .. 255 as doubles.
Triple SrgbFromLab(double l, double a, double b, LabDecoding decoding);

void LabAdjustKernel(const KernelFrame& frame, double dL, double da, double db);
void LchAdjustKernel(const KernelFrame& frame, double dL, double dC, double dH);

// Replaces each pixel by pixel trunc((n - 1) x luma / 255) of a gradient row (B, G, R bytes).
void GradientMapKernel(const KernelFrame& frame, int32_t count, const uint8_t* gradientRow);

struct Lch {
    double l = 0.0;
    double c = 0.0;
    double h = 0.0;
};

using GradientTable = std::array<Triple, 256>;  // R, G, B per luma level

void LchGradientBuildKernel(const Lch& start, const Lch& end, GradientTable& table);
void GradientMapLchKernel(const KernelFrame& frame, const GradientTable& table);

}  // namespace zent::kernels
