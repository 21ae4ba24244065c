// Smoothing kernels: box blur, the separable weighted blurs, tilt-shift, the 7 x 7 matrix and
// the line average. Passes read a work copy and write the target (or the other way round).
#pragma once

#include <cstdint>
#include <vector>

#include "layer/effects/kernels/filter_frame.h"

namespace zent::kernels {

// Copies the cell (bytesPerRow bytes from column cellLeft of every row) into a compact block.
void RowCopyKernel(uint8_t* destination, int32_t destinationStride, int32_t cellLeft, int32_t targetStride,
                   int32_t height, int32_t bytesPerRow, const uint8_t* target);

// Entry i of 2r + 1 = clamp(1 - (i - r)^2 / 50, 0, 1): a fixed width of 5 pixels, whatever r.
std::vector<float> GaussWeights(int32_t radius);
// The tilt-shift table: the same curve without the clamp.
std::vector<float> TiltWeights(int32_t radius);

void BoxBlurKernel(const FilterTarget& target, const WorkImage& cellCopy, int32_t radius);

// Test seam: the two "gauss" passes one at a time, target -> cell copy, then cell copy ->
// target, each mixing by the strength against the untouched target pixel (a step below 1 is
// refused): the reference GaussBlurKernel is held to byte for byte.
void GaussHorizontalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                           int32_t step);
void GaussVerticalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                         int32_t step);

// Both "gauss" passes, with the same bytes in the target as the two above run on a copy of
// it: on one thread the passes go down the picture together, which keeps the row pass's
// output in cache until the column pass has read it.
void GaussBlurKernel(const FilterTarget& target, const float* weights, int32_t radius, int32_t step);

// "realgauss": the same passes with each sample weighted by its brightness, in double.
void RealGaussHorizontalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights,
                               int32_t radius, int32_t step);
void RealGaussVerticalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights,
                             int32_t radius, int32_t step);

// "tilt" (focus row, blurAxis horizontal first) and "tiltv" (focus column, vertical first).
// The first pass blurs along blurAxis into the cell copy; the second blurs the copy along the
// other axis into the target, more the farther the pixel lies from the focus line.
enum class Axis { kHorizontal, kVertical };
void TiltBlurPass(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                  Axis axis);
void TiltFocusPass(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                   Axis axis, int32_t focusLine, float band);

// "kernel": a 7 x 7 row-major matrix, centre entry 24, samples step pixels apart. The radius
// is held to the matrix's half-size 3; a step below 1 is refused.
void MatrixKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* matrix, int32_t radius,
                  int32_t step);
// The matrix the interpreter hands over: 1.0 on the main diagonal.
std::vector<float> DiagonalMatrix7();

// "move": average along 2L + 1 offsets (column and row pairs), samples outside the cell left out.
void LineAverageKernel(const FilterTarget& target, const WorkImage& cellCopy, const int32_t* rowOffsets,
                       const int32_t* columnOffsets, int32_t length);

}  // namespace zent::kernels
