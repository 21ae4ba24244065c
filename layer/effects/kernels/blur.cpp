#include "layer/effects/kernels/blur.h"

#include <cstring>

#include "layer/effects/kernels/vector_lines.h"

namespace zent::kernels {
namespace {

std::vector<float> CurveWeights(int32_t radius, bool clamped) {
    std::vector<float> weights;
    if (radius < 0) return weights;
    for (int32_t i = 0; i <= 2 * radius; ++i) {
        const double d = i - radius;
        const double w = 1.0 - d * d / (2.0 * std::pow(5.0, 2.0));
        weights.push_back(static_cast<float>(clamped ? std::clamp(w, 0.0, 1.0) : w));
    }
    return weights;
}

void MixInto(uint8_t* out, const uint8_t* before, const float average[3], float s) {
    for (int c = 0; c < 3; ++c) {
        out[c] = FilterMixByte(static_cast<float>(before[c]), average[c], s);
    }
}

void ClampChannels(float average[3]) {
    for (int c = 0; c < 3; ++c) average[c] = std::clamp(average[c], 0.0f, 255.0f);
}

// Brightness-weighted average in double; the weight of a sample grows with B + G + R.
void BrightnessWeightedAverage(const uint8_t* centre, std::ptrdiff_t sampleStep, OffsetRange range,
                               const float* weights, double average[3]) {
    double sum[3] = {0.0, 0.0, 0.0};
    float weightSum = 0.0f;
    for (int32_t k = range.first; k <= range.last; ++k) {
        const uint8_t* sample = centre + k * sampleStep;
        const float w = weights[k] * static_cast<float>(sample[0] + sample[1] + sample[2] + 10) * kInv255;
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>(w) * sample[c];
        weightSum += w;
    }
    const double scale = 1.0 / static_cast<double>(weightSum);
    for (int c = 0; c < 3; ++c) average[c] = sum[c] * scale;
}

void MixIntoDouble(uint8_t* out, const uint8_t* before, const double average[3], float s) {
    for (int c = 0; c < 3; ++c) {
        const float v = before[c];
        const double mixed = std::fma(static_cast<double>(s), average[c], static_cast<double>(std::fma(-s, v, v)));
        out[c] = TruncToByte(std::clamp(mixed, 0.0, 255.0));
    }
}

OffsetRange RowOffsets(const FilterTarget& t, int32_t y, int32_t radius, int32_t step) {
    return StepOffsets(y, 0, t.cell.height - 1, radius, step);
}
OffsetRange ColumnOffsets(const FilterTarget& t, int32_t x, int32_t radius, int32_t step) {
    return StepOffsets(x, t.cell.cellLeft, t.cell.cellRight, radius, step);
}

// How much of the blur a line at this distance from the focus gets; a band of 0 keeps only
// the focus line itself sharp.
float TiltAmount(int32_t distance, float s, float band) {
    if (distance == 0) return 0.0f;
    if (!(band > 0.0f)) return std::clamp(s, 0.0f, 1.0f);
    return std::clamp(static_cast<float>(distance) * s / band, 0.0f, 1.0f);
}

// One pass of "gauss": samples along the axis from `source`, mixed against the target's own
// pixel, written to `out`.
struct GaussPass {
    WorkImage source;
    WorkImage out;
    Axis axis;
};

// The positions between first and last (inclusive) whose taps, radius x step either way, all
// lie inside low .. high: there the weights sum to one fixed total.
struct Span {
    int32_t first;
    int32_t last;
};
Span FullTapSpan(int32_t first, int32_t last, int32_t low, int32_t high, int32_t radius, int32_t step) {
    const int64_t reach = int64_t{radius} * step;
    return {static_cast<int32_t>(std::clamp<int64_t>(low + reach, first, int64_t{last} + 1)),
            static_cast<int32_t>(std::clamp<int64_t>(high - reach, int64_t{first} - 1, last))};
}

// 1 / the sum of all 2r + 1 weights, added up in the order WeightedAverage adds them.
float FullWeightScale(const float* centreWeights, int32_t radius) {
    float weightSum = 0.0f;
    for (int32_t k = -radius; k <= radius; ++k) weightSum += centreWeights[k];
    return 1.0f / weightSum;
}

// Lines of pixels whose taps all lie inside the cell run through the line loop; pixels near
// the cell's sides, whose taps are cut, go one by one.
void RunGaussPass(const FilterTarget& target, const GaussPass& pass, const float* weights, int32_t radius,
                  int32_t step) {
    const ClipRect& clip = target.clip;
    const CellSpan& cell = target.cell;
    if (radius < 0 || step < 1 || clip.IsEmpty()) return;
    const bool horizontal = pass.axis == Axis::kHorizontal;
    const float* centreWeights = weights + radius;
    const std::ptrdiff_t tapStep = (horizontal ? 3 : static_cast<std::ptrdiff_t>(pass.source.stride)) * step;
    const Span full = horizontal
                          ? FullTapSpan(clip.firstColumn, clip.lastColumn, cell.cellLeft, cell.cellRight, radius, step)
                          : FullTapSpan(clip.firstRow, clip.lastRow, 0, cell.height - 1, radius, step);
    const float scale = FullWeightScale(centreWeights, radius);
    auto cutPixel = [&](int32_t x, int32_t y) {
        const OffsetRange range = horizontal ? ColumnOffsets(target, x, radius, step)
                                             : RowOffsets(target, y, radius, step);
        float average[3];
        WeightedAverage(pass.source.At(x, y), tapStep, range, centreWeights, average);
        MixInto(pass.out.At(x, y), target.pixels + PixelOffset(x, y, target.stride), average, target.strength);
    };
    const int64_t rowBytes = (int64_t{clip.lastColumn} - clip.firstColumn + 1) * 3;
    ParallelForWhenWorthIt(clip.firstRow, clip.lastRow, rowBytes, [&](int32_t y) {
        const bool wholeRow = !horizontal && y >= full.first && y <= full.last;
        const Span lined = horizontal ? full : (wholeRow ? Span{clip.firstColumn, clip.lastColumn} : Span{0, -1});
        ForEachOpenRun(target, y, clip.firstColumn, clip.lastColumn, [&](int32_t first, int32_t last) {
            const int32_t lineFirst = std::max(first, lined.first);
            const int32_t lineLast = std::min(last, lined.last);
            if (lineFirst > lineLast) {
                for (int32_t x = first; x <= last; ++x) cutPixel(x, y);
                return;
            }
            for (int32_t x = first; x < lineFirst; ++x) cutPixel(x, y);
            WeightedLine line;
            line.centre = pass.source.At(lineFirst, y);
            line.sampleStep = tapStep;
            line.weights = centreWeights;
            line.radius = radius;
            line.scale = scale;
            line.before = target.pixels + PixelOffset(lineFirst, y, target.stride);
            line.out = pass.out.At(lineFirst, y);
            line.count = (lineLast - lineFirst + 1) * 3;
            line.strength = target.strength;
            WeightedLineRun(line);
            for (int32_t x = lineLast + 1; x <= last; ++x) cutPixel(x, y);
        });
    });
}

}  // namespace

void RowCopyKernel(uint8_t* destination, int32_t destinationStride, int32_t cellLeft, int32_t targetStride,
                   int32_t height, int32_t bytesPerRow, const uint8_t* target) {
    if (bytesPerRow <= 0) return;
    ParallelForWhenWorthIt(0, height - 1, bytesPerRow, [&](int32_t y) {
        std::memcpy(destination + static_cast<std::ptrdiff_t>(y) * destinationStride,
                    target + PixelOffset(cellLeft, y, targetStride), static_cast<std::size_t>(bytesPerRow));
    });
}

std::vector<float> GaussWeights(int32_t radius) { return CurveWeights(radius, true); }
std::vector<float> TiltWeights(int32_t radius) { return CurveWeights(radius, false); }

void BoxBlurKernel(const FilterTarget& target, const WorkImage& cellCopy, int32_t radius) {
    if (radius < 0) return;
    const CellSpan& cell = target.cell;
    const int32_t reach = cell.LimitReach(radius);
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        int64_t sum[3] = {0, 0, 0};  // a whole large cell of 255s passes the int range
        int64_t count = 0;
        const int32_t lastColumn = std::min(x + reach, cell.cellRight);
        const int32_t lastRow = std::min(y + reach, cell.height - 1);
        for (int32_t sy = std::max(y - reach, 0); sy <= lastRow; ++sy) {
            for (int32_t sx = std::max(x - reach, cell.cellLeft); sx <= lastColumn; ++sx) {
                const uint8_t* sample = cellCopy.At(sx, sy);
                for (int c = 0; c < 3; ++c) sum[c] += sample[c];
                ++count;
            }
        }
        const float average[3] = {static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                                  static_cast<float>(sum[2] / count)};
        MixInto(pixel, pixel, average, target.strength);
    });
}

void GaussHorizontalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                           int32_t step) {
    const WorkImage pixels{target.pixels, target.stride, 0};
    RunGaussPass(target, {pixels, cellCopy, Axis::kHorizontal}, weights, radius, step);
}

void GaussVerticalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                         int32_t step) {
    const WorkImage pixels{target.pixels, target.stride, 0};
    RunGaussPass(target, {cellCopy, pixels, Axis::kVertical}, weights, radius, step);
}

void RealGaussHorizontalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights,
                               int32_t radius, int32_t step) {
    if (radius < 0 || step < 1) return;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        double average[3];
        BrightnessWeightedAverage(pixel, 3 * step, ColumnOffsets(target, x, radius, step), weights + radius, average);
        MixIntoDouble(cellCopy.At(x, y), pixel, average, target.strength);
    });
}

void RealGaussVerticalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights,
                             int32_t radius, int32_t step) {
    if (radius < 0 || step < 1) return;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        double average[3];
        BrightnessWeightedAverage(cellCopy.At(x, y), static_cast<std::ptrdiff_t>(cellCopy.stride) * step,
                                  RowOffsets(target, y, radius, step), weights + radius, average);
        MixIntoDouble(pixel, pixel, average, target.strength);
    });
}

void TiltBlurPass(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                  Axis axis) {
    if (radius < 0) return;
    const bool horizontal = axis == Axis::kHorizontal;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        float average[3];
        if (horizontal) {
            WeightedAverage(pixel, 3, ColumnOffsets(target, x, radius, 1), weights + radius, average);
        } else {
            WeightedAverage(pixel, target.stride, RowOffsets(target, y, radius, 1), weights + radius, average);
        }
        ClampChannels(average);
        MixInto(cellCopy.At(x, y), pixel, average, target.strength);
    });
}

void TiltFocusPass(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                   Axis axis, int32_t focusLine, float band) {
    if (radius < 0) return;
    const bool horizontal = axis == Axis::kHorizontal;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        float average[3];
        const uint8_t* centre = cellCopy.At(x, y);
        if (horizontal) {
            WeightedAverage(centre, 3, ColumnOffsets(target, x, radius, 1), weights + radius, average);
        } else {
            WeightedAverage(centre, cellCopy.stride, RowOffsets(target, y, radius, 1), weights + radius, average);
        }
        ClampChannels(average);
        const float t = TiltAmount(std::abs((horizontal ? x : y) - focusLine), target.strength, band);
        for (int c = 0; c < 3; ++c) {
            pixel[c] = TruncToByte(std::fma(static_cast<float>(pixel[c]), 1.0f - t, t * average[c]));
        }
    });
}

std::vector<float> DiagonalMatrix7() {
    std::vector<float> matrix(49, 0.0f);
    for (int i = 0; i < 7; ++i) matrix[i * 8] = 1.0f;
    return matrix;
}

void MatrixKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* matrix, int32_t radius,
                  int32_t step) {
    radius = std::min(radius, 3);
    if (radius < 0 || step < 1) return;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const OffsetRange columns = ColumnOffsets(target, x, radius, step);
        const OffsetRange rows = RowOffsets(target, y, radius, step);
        float sum[3] = {0.0f, 0.0f, 0.0f};
        float weightSum = 0.0f;
        for (int32_t ky = rows.first; ky <= rows.last; ++ky) {
            for (int32_t kx = columns.first; kx <= columns.last; ++kx) {
                const float w = matrix[24 + ky * 7 + kx];
                const uint8_t* sample = cellCopy.At(x + kx * step, y + ky * step);
                for (int c = 0; c < 3; ++c) sum[c] = std::fma(w, static_cast<float>(sample[c]), sum[c]);
                weightSum += w;
            }
        }
        if (weightSum == 0.0f) return;
        float average[3];
        for (int c = 0; c < 3; ++c) average[c] = std::clamp(sum[c] / weightSum, 0.0f, 255.0f);
        MixInto(pixel, pixel, average, target.strength);
    });
}

void LineAverageKernel(const FilterTarget& target, const WorkImage& cellCopy, const int32_t* rowOffsets,
                       const int32_t* columnOffsets, int32_t length) {
    if (length < 0) return;
    const CellSpan& cell = target.cell;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        int32_t sum[3] = {0, 0, 0};
        int32_t count = 0;
        for (int32_t i = 0; i <= 2 * length; ++i) {
            const int32_t sx = x + columnOffsets[i];
            const int32_t sy = y + rowOffsets[i];
            if (sx < cell.cellLeft || sx > cell.cellRight || sy < 0 || sy >= cell.height) continue;
            const uint8_t* sample = cellCopy.At(sx, sy);
            for (int c = 0; c < 3; ++c) sum[c] += sample[c];
            ++count;
        }
        if (count == 0) return;
        const float average[3] = {static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                                  static_cast<float>(sum[2] / count)};
        MixInto(pixel, pixel, average, target.strength);
    });
}

}  // namespace zent::kernels
