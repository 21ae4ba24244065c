// "bi" (edge-preserving bilateral smoothing) and "blush" (a soft glow from a reduced,
// brightness-weighted blur mixed back over the picture).
#pragma once

#include <array>
#include <cstdint>

#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/filter_frame.h"

namespace zent::kernels {

constexpr int32_t kBilateralRadius = 4;

// Entry (k + 4) x 256 + d: spatial weight of offset k times range weight of difference d.
using BilateralWeights = std::array<float, 9 * 256>;
const BilateralWeights& BilateralTable();

// One iteration's passes: target -> work (laid out like the target), work -> target.
void BilateralHorizontalPass(const FilterTarget& target, const WorkImage& work);
void BilateralVerticalPass(const FilterTarget& target, const WorkImage& work);

// Runs the iterations. The work buffer (stride x height bytes) starts each iteration as a
// copy of the target, so that locked pixels and rows outside the clip rectangle, which the
// first pass leaves alone, are sampled with their real values.
void BilateralSmooth(const FilterTarget& target, const WorkImage& work, int32_t iterations);

// A reduced image the glow passes run on; both blocks share the size and the stride.
struct GlowBlocks {
    WorkImage first;
    WorkImage second;
    int32_t width = 0;
    int32_t height = 0;
};

// Horizontal: first -> second; vertical: second -> first. Both mix by the strength with the
// first block's pixel, inside area (block coordinates); samples stay inside the block.
void GlowPass(const GlowBlocks& blocks, const ClipRect& area, const float* weights, int32_t radius, float strength,
              Axis axis);

// Mixes the enlarged glow over the unlocked pixels of the clip rectangle.
void GlowCombineKernel(const FilterTarget& target, const WorkImage& enlarged);

}  // namespace zent::kernels
