/*
 * Darkens or tints the transparent surroundings of a sprite whose mask grows with transparency.
 * ShadowMaskCopyKernel has to run first: SimpleShadowKernel takes a pixel's own mask and its
 * caster's from the work block, because it overwrites masks in the target while other rows are
 * still being worked on. ShadowAlphaTable supplies the weights that turn a mask value into the
 * shadow's share of the colour.
 */
#include "layer/effects/kernels/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zent::kernels {
namespace {

// Work rows carry no padding and start at the cell's left column: with cellLeft 10 and cellWidth
// 4, column 12 of row 1 lies at 1 * 4 * 3 + 2 * 3 = 18.
std::ptrdiff_t WorkOffset(const SimpleShadowJob& job, int32_t column, int32_t row) {
    return static_cast<std::ptrdiff_t>(row) * job.cellWidth * 3 +
           static_cast<std::ptrdiff_t>(column - job.cellLeft) * 3;
}

uint8_t ShadedChannel(uint8_t old, uint8_t shadow, float weight) {
    return TruncToByte(std::fma(static_cast<double>(1.0f - weight), static_cast<double>(old),
                                static_cast<double>(static_cast<float>(shadow) * weight)));
}

}  // namespace

void ShadowAlphaTable(ShadowWeights& table) {
    for (int32_t i = 0; i < 256; ++i) table[i] = std::clamp(static_cast<float>(i) * kInv255, 0.0f, 1.0f);
}

// Every row of the clip rectangle is copied, not only those that cast: a row left at 255 in
// the block would read as transparent and take the shadow colour although it is opaque.
void ShadowMaskCopyKernel(const SimpleShadowJob& job) {
    const int32_t cellRight = job.cellLeft + job.cellWidth - 1;
    const int32_t first = std::max({job.clip.firstColumn, job.cellLeft - job.dx, job.cellLeft});
    const int32_t last = std::min(job.clip.lastColumn, cellRight);
    // The byte count below is unsigned, so an empty span has to leave before a negative width
    // becomes a huge size.
    if (first > last) return;
    const std::size_t bytes = static_cast<std::size_t>(last - first + 1) * 3;
    const std::ptrdiff_t maskOffset = MaskOffset(job.cellWidth);
    ParallelForWhenWorthIt(std::max(job.clip.firstRow, 0), std::min(job.clip.lastRow, job.height - 1),
                           static_cast<int64_t>(bytes), [&](int32_t row) {
                               std::memcpy(job.work + WorkOffset(job, first, row),
                                           job.target + PixelOffset(first, row, job.stride) + maskOffset, bytes);
                           });
}

void SimpleShadowKernel(const SimpleShadowJob& job, const ShadowWeights& weights) {
    const ClipRect& clip = job.clip;
    if (clip.IsEmpty()) return;
    const std::ptrdiff_t maskOffset = MaskOffset(job.cellWidth);
    const float s = job.strength;
    const int64_t rowBytes = (int64_t{clip.lastColumn} - clip.firstColumn + 1) * 3;
    ParallelForWhenWorthIt(clip.firstRow, clip.lastRow, rowBytes, [&](int32_t row) {
        for (int32_t column = clip.firstColumn; column <= clip.lastColumn; ++column) {
            const std::ptrdiff_t offset = PixelOffset(column, row, job.stride);
            if (IsAreaLocked(job.areaMask, offset)) continue;
            const uint8_t m0 = job.work[WorkOffset(job, column, row)];
            if (m0 <= 120 || m0 <= job.threshold) continue;
            // The caster sits dx columns to the left and dy rows further on, and both steps are
            // shortened to stay in range: with dx 2 and cellLeft 0, column 1 looks at column 0. If
            // both shrink to 0, the pixel meets itself and the next test skips it.
            const int32_t ox = std::min(std::max(-job.dx, job.cellLeft - column), clip.lastColumn - column);
            const int32_t oy = std::min(std::max(job.dy, -row), clip.lastRow - row);
            const uint8_t m1 = job.work[WorkOffset(job, column + ox, row + oy)];
            if (m1 >= m0) continue;
            uint8_t* pixel = job.target + offset;
            const float w0 = weights[m0];
            pixel[0] = ShadedChannel(pixel[0], job.shadowB, w0);
            pixel[1] = ShadedChannel(pixel[1], job.shadowG, w0);
            pixel[2] = ShadedChannel(pixel[2], job.shadowR, w0);
            const double ownMask = pixel[maskOffset];
            // The mask moves towards the caster's by the strength: 255 over a caster of 0 at
            // strength 0.5 gives 127. The colour above ignores the strength.
            pixel[maskOffset] = TruncToByte(
                std::fma(ownMask, static_cast<double>(1.0f - s), static_cast<double>(static_cast<float>(m1) * s)));
        }
    });
}

}  // namespace zent::kernels
