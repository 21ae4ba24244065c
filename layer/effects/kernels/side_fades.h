// Fading the area rectangle towards a colour along its sides.
#pragma once

#include <cstdint>
#include <string_view>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

struct FadeColour {
    float red = 255.0f;
    float green = 255.0f;
    float blue = 255.0f;
};

// One side's band: the working copy that every side reads and writes, the band width and the
// area edge the distance counts from.
struct FadeBand {
    uint8_t* copy = nullptr;
    int32_t width = 1;
    int32_t edge = 0;
    FadeColour colour;
};

void FadeLeftKernel(const KernelFrame& frame, const FadeBand& band);
void FadeRightKernel(const KernelFrame& frame, const FadeBand& band);
void FadeFirstRowsKernel(const KernelFrame& frame, const FadeBand& band);
void FadeLastRowsKernel(const KernelFrame& frame, const FadeBand& band);

struct SideFadeSettings {
    int32_t amount = 100;             // band size: half of this percentage of the area
    std::string_view sides = "lrtb";  // any of l, r, t, b; empty means all four
    FadeColour colour;
};

// Copies the buffer, fades the chosen sides in the order l, r, t, b, writes the copy back.
void ApplySideFades(const KernelFrame& frame, const SideFadeSettings& settings);

}  // namespace zent::kernels
