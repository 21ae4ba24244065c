// Effects that write the area mask instead of the pixels.
#pragma once

#include <cstdint>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

// Locks every pixel of the rectangle (buffer rows, inclusive); earlier locks stay.
void AddMaskKernel(const ClipRect& rectangle, int32_t stride, uint8_t* areaMask);

// Top-down image rows top..bottom become buffer rows H-1-bottom .. H-1-top.
ClipRect BufferRowsOf(const ClipRect& topDownRectangle, int32_t height);

// Hue brought into range by one step only: -400 stays -40.
float NormaliseTargetHue(float hue);

// Locks the clip rectangle's pixels whose hue lies farther than the tolerance from the target
// hue and unlocks the others, whatever their earlier state.
void AreaColorKernel(const KernelFrame& frame, float tolerance, float targetHue);

}  // namespace zent::kernels
