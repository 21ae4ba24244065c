/*
 * Smooths a picture while keeping its edges, and lays a soft brightness-weighted glow over it.
 * Smoothing alternates two passes per iteration: rows are averaged from the target into a work
 * image, then columns from the work image back into the target, with weights looked up in a table
 * shared by all calls. The glow passes swap between two blocks in the same way, horizontal first,
 * and a last step mixes the enlarged result into the target. Both filters mix by strength in every
 * pass.
 */
#include "layer/effects/kernels/bilateral_glow.h"

#include <cstdlib>
#include <cstring>

namespace zent::kernels {
namespace {

// The range term is what keeps edges: a difference of 24 still weighs 1 - 0.1058 x 9 = 0.048, but
// from 25 on the clamp gives 0. The spatial term falls only to 0.68 at offset 4.
BilateralWeights BuildBilateralTable() {
    BilateralWeights table{};
    for (int32_t k = -kBilateralRadius; k <= kBilateralRadius; ++k) {
        const float spatial = static_cast<float>(std::clamp(1.0 - 0.02 * k * k, 0.0, 1.0));
        for (int32_t d = 0; d < 256; ++d) {
            const double scaled = d * 0.125;
            const double range = std::clamp(1.0 - 0.10579999999999996 * scaled * scaled, 0.0, 1.0);
            table[(k + kBilateralRadius) * 256 + d] = static_cast<float>(spatial * range);
        }
    }
    return table;
}

// Each channel weighs its samples by how close they are in that channel; the centre always
// has weight 1, so the sum of weights is never 0.
void BilateralAverage(const uint8_t* centre, std::ptrdiff_t sampleStep, OffsetRange range, float average[3]) {
    const BilateralWeights& table = BilateralTable();
    for (int c = 0; c < 3; ++c) {
        float sum = 0.0f;
        float weightSum = 0.0f;
        for (int32_t k = range.first; k <= range.last; ++k) {
            const int32_t sample = centre[k * sampleStep + c];
            // The difference of two bytes is 0..255, so it stays inside its row of the table. With
            // a centre of 100, a neighbour of 108 at offset 1 weighs 0.98 x 0.894 = 0.876 and the
            // pair averages 103.7, while a neighbour of 130 counts for nothing.
            const float w = table[(k + kBilateralRadius) * 256 + std::abs(centre[c] - sample)];
            sum = std::fma(w, static_cast<float>(sample), sum);
            weightSum += w;
        }
        average[c] = std::clamp(sum / weightSum, 0.0f, 255.0f);
    }
}

// Unlike the bilateral average, one weight serves all three channels. `weights` points at the
// centre entry, so negative offsets index backwards from it.
void GlowAverage(const uint8_t* centre, std::ptrdiff_t sampleStep, OffsetRange range, const float* weights,
                 float average[3]) {
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float weightSum = 0.0f;
    for (int32_t k = range.first; k <= range.last; ++k) {
        const uint8_t* sample = centre + k * sampleStep;
        // The added 300 keeps black samples in the sum; a white sample weighs (765 + 300) / 300 =
        // 3.55 times as much as a black one on the same offset.
        const float w = weights[k] * static_cast<float>(sample[0] + sample[1] + sample[2] + 300) * kInv255;
        for (int c = 0; c < 3; ++c) sum[c] = std::fma(w, static_cast<float>(sample[c]), sum[c]);
        weightSum += w;
    }
    const float scale = 1.0f / weightSum;
    for (int c = 0; c < 3; ++c) average[c] = std::clamp(sum[c] * scale, 0.0f, 255.0f);
}

}  // namespace

const BilateralWeights& BilateralTable() {
    static const BilateralWeights table = BuildBilateralTable();
    return table;
}

void BilateralHorizontalPass(const FilterTarget& target, const WorkImage& work) {
    const CellSpan& cell = target.cell;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        float average[3];
        BilateralAverage(pixel, 3, StepOffsets(x, cell.cellLeft, cell.cellRight, kBilateralRadius, 1), average);
        uint8_t* out = work.At(x, y);
        for (int c = 0; c < 3; ++c) out[c] = FilterMixByte(pixel[c], average[c], target.strength);
    });
}

void BilateralVerticalPass(const FilterTarget& target, const WorkImage& work) {
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        float average[3];
        BilateralAverage(work.At(x, y), work.stride, StepOffsets(y, 0, target.cell.height - 1, kBilateralRadius, 1),
                         average);
        // The pixel still holds its value from before this iteration, because the horizontal pass
        // wrote only to the work image.
        for (int c = 0; c < 3; ++c) pixel[c] = FilterMixByte(pixel[c], average[c], target.strength);
    });
}

void BilateralSmooth(const FilterTarget& target, const WorkImage& work, int32_t iterations) {
    const std::size_t rowBytes = static_cast<std::size_t>(target.stride);
    for (int32_t i = 0; i < iterations; ++i) {
        // Must finish before the horizontal pass starts, and copies whole strides, so work rows
        // need at least that many bytes.
        ParallelForWhenWorthIt(0, target.cell.height - 1, static_cast<int64_t>(rowBytes), [&](int32_t y) {
            std::memcpy(work.bytes + static_cast<std::ptrdiff_t>(y) * work.stride,
                        target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride, rowBytes);
        });
        BilateralHorizontalPass(target, work);
        BilateralVerticalPass(target, work);
    }
}

void GlowPass(const GlowBlocks& blocks, const ClipRect& area, const float* weights, int32_t radius, float strength,
              Axis axis) {
    // The area may reach past the block; only the common part is processed.
    const ClipRect inside{std::max(area.firstColumn, 0), std::min(area.lastColumn, blocks.width - 1),
                          std::max(area.firstRow, 0), std::min(area.lastRow, blocks.height - 1)};
    if (inside.IsEmpty() || radius < 0) return;
    const bool horizontal = axis == Axis::kHorizontal;
    const WorkImage& from = horizontal ? blocks.first : blocks.second;
    const WorkImage& to = horizontal ? blocks.second : blocks.first;
    ParallelFor(inside.firstColumn, inside.lastColumn, [&](int32_t x) {
        for (int32_t y = inside.firstRow; y <= inside.lastRow; ++y) {
            float average[3];
            const OffsetRange range = horizontal ? StepOffsets(x, 0, blocks.width - 1, radius, 1)
                                                 : StepOffsets(y, 0, blocks.height - 1, radius, 1);
            GlowAverage(from.At(x, y), horizontal ? 3 : from.stride, range, weights + radius, average);
            // Also in the vertical pass this is the colour from before the blur, since the
            // horizontal pass wrote to the second block. Each pixel is read here before it is
            // overwritten, and the samples come from the other block, so columns can run in
            // parallel.
            const uint8_t* own = blocks.first.At(x, y);
            uint8_t mixed[3];
            for (int c = 0; c < 3; ++c) mixed[c] = FilterMixByte(own[c], average[c], strength);
            std::memcpy(to.At(x, y), mixed, 3);
        }
    });
}

void GlowCombineKernel(const FilterTarget& target, const WorkImage& enlarged) {
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const uint8_t* glow = enlarged.At(x, y);
        for (int c = 0; c < 3; ++c) pixel[c] = FilterMixByte(pixel[c], glow[c], target.strength);
    });
}

}  // namespace zent::kernels
