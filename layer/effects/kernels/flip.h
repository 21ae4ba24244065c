// "flip" (turn the cell over) and "mirror" (one half replaced by the other's mirror image).
#pragma once

#include <cstdint>

#include "layer/effects/kernels/filter_frame.h"

namespace zent::kernels {

// Centre column cellLeft + floor(w / 2) and centre row floor(h / 2), as floats; the partner
// of column x is 2 cx - 1 - x, of row y 2 cy - 1 - y. With hasMask the first byte of the mask
// pixel (w columns to the right) goes along.
struct MirrorFrame {
    float cx = 0.0f;
    float cy = 0.0f;
    bool hasMask = false;
};

void FlipColumnsKernel(const FilterTarget& target, const MirrorFrame& frame);
void FlipRowsKernel(const FilterTarget& target, const MirrorFrame& frame);

// Which half is written: columns below cx (the default), columns from cx up ("2"), rows from
// cy up ("3", the upper half as seen) or rows below cy ("4").
enum class MirrorSide { kLeftFromRight, kRightFromLeft, kTopFromBottom, kBottomFromTop };
void MirrorKernel(const FilterTarget& target, const MirrorFrame& frame, MirrorSide side);

}  // namespace zent::kernels
