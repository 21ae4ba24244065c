// Gradient-noise clouds and grain.
#pragma once

#include <array>
#include <cstdint>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

// Entries 256..511 repeat 0..255 so that p[A + 1] never needs wrapping.
using PerlinPermutation = std::array<uint8_t, 512>;

void PerlinInit(PerlinPermutation& table, uint32_t seed);
double PerlinNoise2D(const PerlinPermutation& table, double x, double y);

struct PerlinSettings {
    double periodX = 0.0;  // W / scale: infinite for scale 0, which flattens the cloud to 0.5
    double periodY = 0.0;
    PerlinPermutation table{};
    int32_t blue = 255;
    int32_t green = 255;
    int32_t red = 255;
    int32_t octaves = 4;
};

// Periods and table for a scale and seed over a target of width W and height H.
PerlinSettings MakePerlinSettings(int32_t scale, int32_t octaves, uint32_t seed, int32_t width,
                                  int32_t height);

void PerlinKernel(const KernelFrame& frame, const PerlinSettings& settings);
void GrainKernel(const KernelFrame& frame, int32_t amount);

}  // namespace zent::kernels
