// Luma-driven spreading of light or dark pixels, and scan lines.
#pragma once

#include <cstdint>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

// Both read every value from `source`, a copy of the whole buffer taken before the kernel, so
// that results never feed later pixels.
void LightenKernel(const KernelFrame& frame, const uint8_t* source, int32_t threshold);
void DarkenKernel(const KernelFrame& frame, const uint8_t* source, int32_t threshold);

struct ScanlineSettings {
    int32_t rowSpacing = 4;     // 0: no horizontal lines
    int32_t columnSpacing = 0;  // 0: no vertical lines
    int32_t percent = 70;       // luma factor p / 100 - 1
    int32_t rowThickness = 1;
    int32_t columnThickness = 1;
};

void ScanRowsKernel(const KernelFrame& frame, const ScanlineSettings& settings);
void ScanColumnsKernel(const KernelFrame& frame, const ScanlineSettings& settings);

// Rows first, then columns, each only when its spacing is above 0.
void ApplyScanlines(const KernelFrame& frame, const ScanlineSettings& settings);

}  // namespace zent::kernels
