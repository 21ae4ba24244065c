// "simpleshadow": a hard drop shadow cast by the more opaque pixels of a sprite with a mask.
#pragma once

#include <array>
#include <cstdint>

#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels {

// Opacity fraction of a mask value as the shadow kernels use it: i / 255, clamped to 0..1.
using ShadowWeights = std::array<float, 256>;
void ShadowAlphaTable(ShadowWeights& table);

struct SimpleShadowJob {
    uint8_t* target = nullptr;
    int32_t stride = 0;
    int32_t cellWidth = 0;  // w: the mask lies w pixels right of the colour
    int32_t height = 0;
    int32_t cellLeft = 0;
    const uint8_t* areaMask = nullptr;  // locked pixels keep colour and mask
    ClipRect clip;
    // Rows of exactly cellWidth x 3 bytes, height rows, filled with 255 before the copy.
    uint8_t* work = nullptr;
    int32_t dx = 2;  // rightwards on the screen
    int32_t dy = 2;  // downwards on the screen
    uint8_t threshold = 180;
    uint8_t shadowB = 0;
    uint8_t shadowG = 0;
    uint8_t shadowR = 0;
    float strength = 1.0f;
};

// Copies the clip rectangle's mask values into the work block.
void ShadowMaskCopyKernel(const SimpleShadowJob& job);

// Paints the shadow colour into mostly transparent pixels below-right of a more opaque caster.
void SimpleShadowKernel(const SimpleShadowJob& job, const ShadowWeights& weights);

}  // namespace zent::kernels
