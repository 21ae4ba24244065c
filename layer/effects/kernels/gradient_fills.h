// Linear gradients blended into the clip rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "layer/effects/kernels/colour_models.h"
#include "layer/effects/kernels/kernel_frame.h"
#include "layer/effects/kernels/lab_lch.h"

namespace zent::kernels {

// Start and end points in buffer coordinates; -1 marks an axis that takes no part.
struct GradientLine {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    float startFraction = 0.0f;
    float endFraction = 1.0f;
};

// Defaults when neither a direction word nor coordinates are given.
GradientLine DefaultGradientLine(const KernelFrame& frame);
// One of lr, rl, tb, bt, ltrb, rblt, rtlb, lbrt over the area rectangle; false for other words.
bool GradientLineForDirection(std::string_view word, const KernelFrame& frame, float startFraction,
                              float endFraction, GradientLine& line);
// a and c count from the cell's first column, b and d downwards from the area's top row.
GradientLine GradientLineForCoordinates(int32_t a, int32_t b, int32_t c, int32_t d, const KernelFrame& frame);

// A row of n ramp pixels, optionally with its mask n pixels further right.
struct GradientRamp {
    int32_t count = 0;
    const uint8_t* row = nullptr;
    bool hasMask = false;
};

struct GradientColour {
    int32_t red = -1;
    int32_t green = -1;
    int32_t blue = -1;
};

enum class GradientSpace { Rgb, Hsl, Lab, Lch };

// The four spaces by keyword: grad and lchgrad interpolate in LCh.
GradientSpace GradientSpaceOf(std::string_view keyword);

struct GradientLabColour {
    double l = 0.0, a = 0.0, b = 0.0, c = 0.0, h = 0.0;
};

using GradientColourTable = std::array<Triple, 1001>;

struct TwoColourGradient {
    GradientColour first;   // at the start
    GradientColour second;  // at the end
    GradientSpace space = GradientSpace::Rgb;
    Hsv firstHsl{};  // h in degrees, s and l (in .v) on 0..255
    Hsv secondHsl{};
    const GradientColourTable* table = nullptr;  // lab and lch
};

void GradientRampKernel(const KernelFrame& frame, const GradientLine& line, const GradientRamp& ramp);
void GradientFadeKernel(const KernelFrame& frame, const GradientLine& line, const GradientColour& colour);
void GradientTableKernel(const GradientLabColour& first, const GradientLabColour& second, GradientSpace space,
                         GradientColourTable& table);
void GradientTwoColourKernel(const KernelFrame& frame, const GradientLine& line,
                             const TwoColourGradient& gradient);

}  // namespace zent::kernels
