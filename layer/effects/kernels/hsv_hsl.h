// Colour adjustments in HSV and HSL.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

// Three adjustments; a negative hue or saturation shifts, a non-negative one sets (`color`).
struct HsvChange {
    float value = 0.0f;  // lightness for HSL
    float saturation = 0.0f;
    float hue = 0.0f;
};

void HsvSetKernel(const KernelFrame& frame, const HsvChange& change);
// Greys every colour whose hue lies farther than the tolerance from the target; no strength.
void SelectKernel(const KernelFrame& frame, float tolerance, float targetHue);
// "hsv" adds; any other keyword (hsvmul) scales saturation and value by percent.
void HsvAdjustKernel(const KernelFrame& frame, const HsvChange& change, std::string_view keyword);
void HslAdjustKernel(const KernelFrame& frame, const HsvChange& change);

struct ChannelLevels {
    float blue = 0.0f;
    float green = 0.0f;
    float red = 0.0f;
};

// "absrgb" keeps the shifted brightness; rgb keeps the pixel's own.
void RgbShiftKernel(const KernelFrame& frame, const ChannelLevels& offsets, std::string_view keyword);
// Tints by the strength first, then rebuilds through HSV; "absfilter" keeps the tinted brightness.
void ColorFilterKernel(const KernelFrame& frame, const ChannelLevels& filter, std::string_view keyword);

struct HsvPosterTables {
    std::array<int32_t, 360> hue{};
    std::array<uint8_t, 256> saturation{};
    std::array<uint8_t, 256> value{};
};

void HsvPosterKernel(const KernelFrame& frame, const HsvPosterTables& tables);

}  // namespace zent::kernels
