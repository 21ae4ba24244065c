// Glyph compositing into a target, opacity scaling and conversion to top-down RGB rows.
#pragma once

#include <cstdint>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

// w x h pixels of B, G, R, coverage, rows top-down, placed with its top-left corner at column
// x and top-down row y of the target's first cell.
struct GlyphImage {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
};

// Only the area mask limits where the glyph lands, not the clip rectangle.
void FontCompositeKernel(const KernelFrame& frame, const GlyphImage& glyph, bool targetHasMask);

// Scales opacity by `factor` on a target with a mask; the lock is read at the mask pixel.
void AlphaScaleKernel(const KernelFrame& frame, float factor);

// Top-down R, G, B rows of the first W pixels of each row, same stride as the target.
void OutputConvertKernel(const KernelFrame& frame, uint8_t* destination);

}  // namespace zent::kernels
