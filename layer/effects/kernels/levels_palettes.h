// Level kernels: gamma, brightness and contrast, monochrome, thresholds, inversion, level
// tables with their histogram, and palettes.
#pragma once

#include <array>
#include <cstdint>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

// g in percent: 100 leaves the levels (up to powf's rounding), 200 applies the exponent 0.5.
void GammaKernel(const KernelFrame& frame, float gammaPercent);

struct BriconSettings {
    float blueContrast = 1.0f;
    float greenContrast = 1.0f;
    float redContrast = 1.0f;
    float brightness = 0.0f;  // shift proportional to the pixel's luma
};

void BriconKernel(const KernelFrame& frame, const BriconSettings& settings);

struct TintFactors {
    float blue = 1.0f;
    float green = 1.0f;
    float red = 1.0f;  // the largest is 1.0
};

void MonoKernel(const KernelFrame& frame, const TintFactors& tint);

struct BandColour {
    float blue = 0.0f;
    float green = 0.0f;
    float red = 0.0f;
};

struct BinarySettings {
    int32_t upper = 255;
    int32_t lower = 128;
    BandColour above{255, 255, 255};
    BandColour between{0, 0, 0};
    BandColour below{255, 255, 255};
};

void BinaryKernel(const KernelFrame& frame, const BinarySettings& settings);
void InvertKernel(const KernelFrame& frame);

struct LevelHistogram {
    std::array<uint32_t, 256> blue{};
    std::array<uint32_t, 256> green{};
    std::array<uint32_t, 256> red{};
};

// Counts the unlocked pixels of `cell` (which may be larger than the clip rectangle).
void HistogramKernel(const KernelFrame& frame, const ClipRect& cell, LevelHistogram& histogram);

struct LevelTables {
    std::array<uint8_t, 256> blue{};
    std::array<uint8_t, 256> green{};
    std::array<uint8_t, 256> red{};
};

void LevelLookupKernel(const KernelFrame& frame, const LevelTables& tables);

struct PaletteRecord {
    int32_t count = 0;
    std::array<int32_t, 256> red{};
    std::array<int32_t, 256> green{};
    std::array<int32_t, 256> blue{};
};

struct PaletteOptions {
    bool keepWhite = false;
    bool keepBlack = false;
};

void PaletteNearestKernel(const KernelFrame& frame, const PaletteRecord& palette,
                          const PaletteOptions& options);
void PaletteWeightedKernel(const KernelFrame& frame, const PaletteRecord& palette,
                           const PaletteOptions& options);

}  // namespace zent::kernels
