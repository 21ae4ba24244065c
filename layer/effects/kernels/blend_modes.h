// Blend kernels of "ble" and "pat": a source cell laid once or tiled over the target, combined
// by a blend mode channel by channel, in HSV, or into the target's mask.
#pragma once

#include <cstdint>
#include <string_view>

#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels {

enum class BlendMode {
    kLight,
    kScreen,
    kDodge,
    kAdd,
    kDark,
    kMul,
    kBurn,
    kColorBurn,
    kOverlay,
    kSoft,
    kHard,
    kVivid,
    kLinear,
    kPin,
    kMix,
    kVoid,
    kSub,
    kDiv,
    kHue,
    kSat,
    kVal,
    kCol,
    kErase,
    kToAlpha,
    kMask,
    kDif,
    kNormal,
};

// Mode keywords are matched exactly, in table order; anything else (the empty text too) is
// the plain mix.
BlendMode BlendModeFromKeyword(std::string_view keyword);

struct BlendJob {
    const uint8_t* base = nullptr;  // where the target's "before" colour is read
    uint8_t* output = nullptr;      // same layout as base; results land at the same offsets
    int32_t targetStride = 0;
    const uint8_t* source = nullptr;
    int32_t sourceStride = 0;
    int32_t sourceCellColumn = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t originColumn = 0;  // where source column sourceCellColumn, row 0 lands
    int32_t originRow = 0;
    int32_t endColumn = 0;  // tiles start while below these limits
    int32_t endRow = 0;
    ClipRect clip;
    float strength = 1.0f;
    uint8_t useMask = 0;  // 1: weight by the source's mask beside its cell
    uint8_t rev = 0;      // non-zero: the source is the lower layer
    const uint8_t* areaMask = nullptr;
    // The mask modes only: the target's cell width (its mask lies that far to the right) and
    // which of the two images carry a mask.
    int32_t targetWidth = 0;
    uint8_t sourceHasMask = 0;
    uint8_t targetHasMask = 0;
};

// Runs the kernel of any mode.
void BlendKernel(BlendMode mode, const BlendJob& job);

// The members by family, for callers that already know theirs.
void SeparableBlendKernel(BlendMode mode, const BlendJob& job);
void HsvBlendKernel(BlendMode mode, const BlendJob& job);
void EraseKernel(const BlendJob& job);
void MaskKernel(const BlendJob& job);
void ToAlphaKernel(const BlendJob& job);

}  // namespace zent::kernels
