#include "layer/effects/kernels/blur.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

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

// The taps a pixel takes, offsets range.first .. range.last, and 1 / the sum of their weights,
// added up in the order WeightedAverage adds them.
struct Taps {
    OffsetRange range;
    float scale;
};
Taps TapsOf(const float* centreWeights, OffsetRange range) {
    float weightSum = 0.0f;
    for (int32_t k = range.first; k <= range.last; ++k) weightSum += centreWeights[k];
    return {range, 1.0f / weightSum};
}

// Writes the weighted lines of one pass: samples from rows of bytes, mixed against the
// target's own pixel, into `out`. The lines read the bytes where they lie and turn each into
// a float as they take it: rows kept as floats would take four times the cache, and on wide
// pictures the rows one column pass reads would no longer all fit in the first level.
class GaussLines {
public:
    GaussLines(const FilterTarget& target, const WorkImage& out, const float* weights, int32_t radius)
        : target_(target), out_(out), centreWeights_(weights + radius) {}

    void WriteTo(const WorkImage& out) { out_ = out; }

    // Pixels first .. last of row y, which all take the same taps; tapAt(k) gives tap k's
    // samples for pixel `first`.
    template <class TapAt>
    void Blur(int32_t y, int32_t first, int32_t last, const Taps& taps, TapAt&& tapAt) {
        samples_.clear();
        for (int32_t k = taps.range.first; k <= taps.range.last; ++k) samples_.push_back(tapAt(k));
        WeightedLine line;
        line.taps = samples_.data();
        line.weights = centreWeights_ + taps.range.first;
        line.tapCount = static_cast<int32_t>(samples_.size());
        line.scale = taps.scale;
        line.before = target_.pixels + PixelOffset(first, y, target_.stride);
        line.out = out_.At(first, y);
        line.count = (last - first + 1) * 3;
        line.strength = target_.strength;
        WeightedLineRun(line);
    }

private:
    const FilterTarget& target_;
    WorkImage out_;
    const float* centreWeights_;
    std::vector<const uint8_t*> samples_;
};

// "gauss" along rows, one row at a time, from the target's rows as they stand: runs of pixels
// whose taps all lie inside the cell share one line; pixels near the cell's sides, whose taps
// are cut, go one by one, their taps worked out once for all rows.
class RowBlur {
public:
    RowBlur(const FilterTarget& target, const float* weights, int32_t radius, int32_t step)
        : target_(target),
          weights_(weights),
          radius_(radius),
          tapSpacing_(static_cast<std::ptrdiff_t>(step) * 3),
          full_(FullTapSpan(target.clip.firstColumn, target.clip.lastColumn, target.cell.cellLeft,
                            target.cell.cellRight, radius, step)),
          fullTaps_(TapsOf(weights + radius, {-radius, radius})),
          cutTaps_(static_cast<std::size_t>(target.clip.lastColumn - target.clip.firstColumn + 1)) {
        const ClipRect& clip = target.clip;
        for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
            if (x < full_.first || x > full_.last) {
                cutTaps_[x - clip.firstColumn] = TapsOf(weights + radius, ColumnOffsets(target, x, radius, step));
            }
        }
    }

    // Lines writing into `out`, one set for each thread.
    GaussLines Lines(const WorkImage& out) const { return GaussLines(target_, out, weights_, radius_); }

    // Row y of the clip into the lines' output; false where locked pixels were left out.
    bool Blur(int32_t y, GaussLines& lines) const {
        const ClipRect& clip = target_.clip;
        int64_t written = 0;
        auto blur = [&](int32_t first, int32_t last, const Taps& taps) {
            const uint8_t* centre = target_.pixels + PixelOffset(first, y, target_.stride);
            lines.Blur(y, first, last, taps, [&](int32_t k) { return centre + k * tapSpacing_; });
        };
        auto blurCut = [&](int32_t x) { blur(x, x, cutTaps_[x - clip.firstColumn]); };
        ForEachOpenRun(target_, y, clip.firstColumn, clip.lastColumn, [&](int32_t first, int32_t last) {
            written += last - first + 1;
            const int32_t lineFirst = std::max(first, full_.first);
            const int32_t lineLast = std::min(last, full_.last);
            if (lineFirst > lineLast) {
                for (int32_t x = first; x <= last; ++x) blurCut(x);
                return;
            }
            for (int32_t x = first; x < lineFirst; ++x) blurCut(x);
            blur(lineFirst, lineLast, fullTaps_);
            for (int32_t x = lineLast + 1; x <= last; ++x) blurCut(x);
        });
        return written == int64_t{clip.lastColumn} - clip.firstColumn + 1;
    }

private:
    const FilterTarget& target_;
    const float* weights_;
    int32_t radius_;
    std::ptrdiff_t tapSpacing_;
    Span full_;
    Taps fullTaps_;
    std::vector<Taps> cutTaps_;
};

// "gauss" along columns, one row at a time, from rows of row-pass output into the target. All
// pixels of a row take the same taps, so each run of unlocked pixels is one line, cut rows near
// the top and bottom included. rowAt(y) hands over row y of the row pass's output from the
// clip's first column on.
class ColumnBlur {
public:
    ColumnBlur(const FilterTarget& target, const float* weights, int32_t radius, int32_t step)
        : target_(target),
          weights_(weights),
          radius_(radius),
          step_(step),
          lines_(target, {target.pixels, target.stride, 0}, weights, radius) {}

    template <class RowAt>
    void Blur(int32_t y, RowAt&& rowAt) {
        const ClipRect& clip = target_.clip;
        const Taps taps = TapsOf(weights_ + radius_, RowOffsets(target_, y, radius_, step_));
        tapRows_.clear();
        for (int32_t k = taps.range.first; k <= taps.range.last; ++k) tapRows_.push_back(rowAt(y + k * step_));
        ForEachOpenRun(target_, y, clip.firstColumn, clip.lastColumn, [&](int32_t first, int32_t last) {
            const std::ptrdiff_t offset = PixelOffset(first - clip.firstColumn, 0, 0);
            lines_.Blur(y, first, last, taps, [&](int32_t k) { return tapRows_[k - taps.range.first] + offset; });
        });
    }

private:
    const FilterTarget& target_;
    const float* weights_;
    int32_t radius_;
    int32_t step_;
    GaussLines lines_;
    std::vector<const uint8_t*> tapRows_;
};

int64_t ClipRowBytes(const ClipRect& clip) { return (int64_t{clip.lastColumn} - clip.firstColumn + 1) * 3; }

// "gauss" along rows: target -> cell copy.
void BlurRows(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
              int32_t step) {
    const ClipRect& clip = target.clip;
    RowBlur rowBlur(target, weights, radius, step);
    ParallelBlocksWhenWorthIt(clip.firstRow, clip.lastRow, ClipRowBytes(clip), [&](int32_t firstRow, int32_t lastRow) {
        GaussLines lines = rowBlur.Lines(cellCopy);
        for (int32_t y = firstRow; y <= lastRow; ++y) rowBlur.Blur(y, lines);
    });
}

// "gauss" along columns: cell copy -> target.
void BlurColumns(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                 int32_t step) {
    const ClipRect& clip = target.clip;
    ParallelBlocksWhenWorthIt(clip.firstRow, clip.lastRow, ClipRowBytes(clip), [&](int32_t firstRow, int32_t lastRow) {
        ColumnBlur columnBlur(target, weights, radius, step);
        auto copyRow = [&](int32_t y) -> const uint8_t* { return cellCopy.At(clip.firstColumn, y); };
        for (int32_t y = firstRow; y <= lastRow; ++y) columnBlur.Blur(y, copyRow);
    });
}

// The rows the fused blur keeps of the row pass's output: every row the taps of one pixel
// span, step rows between taps included, so that going down the picture row by row none is
// pushed out while still wanted. Past this many the two passes run one after the other.
constexpr int64_t kMostFusedRingRows = 64;

int64_t FusedRingRows(const FilterTarget& target, int32_t radius, int32_t step) {
    return std::min<int64_t>(2 * int64_t{radius} * step + 1, target.cell.height);
}

// Rows of the ring start on a cache line, so that the column pass's vector loads never straddle two.
constexpr std::size_t kLineBytes = 64;
struct AlignedDelete {
    void operator()(uint8_t* bytes) const { ::operator delete[](bytes, std::align_val_t{kLineBytes}); }
};

// The row pass's output rows as the fused blur's column pass asks for them, row y kept in slot
// y mod the slot count. makeRow(y, slot) makes row y into the slot and hands the slot back, or
// hands back where the row already lies if the row pass leaves it as it is. A row is made when
// asked for and not already held.
template <class MakeRow>
class RowRing {
public:
    RowRing(MakeRow makeRow, int64_t rowBytes, int32_t slotCount)
        : makeRow_(std::move(makeRow)),
          slotBytes_((rowBytes + kLineBytes - 1) / kLineBytes * kLineBytes),
          bytes_(static_cast<uint8_t*>(
              ::operator new[](slotBytes_ * static_cast<std::size_t>(slotCount), std::align_val_t{kLineBytes}))),
          heldRows_(static_cast<std::size_t>(slotCount), -1),
          madeRows_(static_cast<std::size_t>(slotCount), nullptr) {}

    const uint8_t* Row(int32_t y) {
        const std::size_t slot = static_cast<std::size_t>(y) % heldRows_.size();
        if (heldRows_[slot] != y) {
            madeRows_[slot] = makeRow_(y, bytes_.get() + slot * slotBytes_);
            heldRows_[slot] = y;
        }
        return madeRows_[slot];
    }

private:
    MakeRow makeRow_;
    std::size_t slotBytes_;
    std::unique_ptr<uint8_t[], AlignedDelete> bytes_;
    std::vector<int32_t> heldRows_;
    std::vector<const uint8_t*> madeRows_;
};

// A locked pixel reads in the row pass's output as it stands in the target.
void CopyLockedPixels(const FilterTarget& target, int32_t y, uint8_t* clipRow) {
    const ClipRect& clip = target.clip;
    for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
        const std::ptrdiff_t offset = PixelOffset(x, y, target.stride);
        if (IsAreaLocked(target.areaMask, offset)) {
            std::memcpy(clipRow + PixelOffset(x - clip.firstColumn, 0, 0), target.pixels + offset, 3);
        }
    }
}

// Both passes going down the picture together: a row's row-pass output is made when the
// column pass first asks for it, a few rows ahead of the row it writes, and read back from
// the ring while still in cache. Row j is made before the column pass writes target row j
// (its own tap asks for it), so it sees the untouched pixels as the row pass alone would;
// rows outside the clip and locked pixels read through as they are, as from a copy.
void BlurFused(const FilterTarget& target, const float* weights, int32_t radius, int32_t step) {
    const ClipRect& clip = target.clip;
    RowBlur rowBlur(target, weights, radius, step);
    GaussLines rowLines = rowBlur.Lines({});
    auto rowPassOutput = [&](int32_t y, uint8_t* slot) -> const uint8_t* {
        const uint8_t* pixels = target.pixels + PixelOffset(clip.firstColumn, y, target.stride);
        if (y < clip.firstRow || y > clip.lastRow) return pixels;
        rowLines.WriteTo({slot, 0, clip.firstColumn});
        if (!rowBlur.Blur(y, rowLines)) CopyLockedPixels(target, y, slot);
        return slot;
    };
    RowRing ring(rowPassOutput, ClipRowBytes(clip), static_cast<int32_t>(FusedRingRows(target, radius, step)));
    ColumnBlur columnBlur(target, weights, radius, step);
    for (int32_t y = clip.firstRow; y <= clip.lastRow; ++y) {
        columnBlur.Blur(y, [&ring](int32_t row) { return ring.Row(row); });
    }
}

// Fused only on one thread: threads sharing the rows out would each make row-pass rows
// another thread's column pass is overwriting.
bool FusedBlurSuits(const FilterTarget& target, int32_t radius, int32_t step) {
    const ClipRect& clip = target.clip;
    const int64_t bytes = (int64_t{clip.lastRow} - clip.firstRow + 1) * ClipRowBytes(clip);
    const bool oneThread = KernelThreadCount() == 1 || bytes < kParallelWorkBytes;
    return oneThread && FusedRingRows(target, radius, step) <= kMostFusedRingRows;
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
    if (radius < 0 || step < 1 || target.clip.IsEmpty()) return;
    BlurRows(target, cellCopy, weights, radius, step);
}

void GaussVerticalKernel(const FilterTarget& target, const WorkImage& cellCopy, const float* weights, int32_t radius,
                         int32_t step) {
    if (radius < 0 || step < 1 || target.clip.IsEmpty()) return;
    BlurColumns(target, cellCopy, weights, radius, step);
}

void GaussBlurKernel(const FilterTarget& target, const float* weights, int32_t radius, int32_t step) {
    if (radius < 0 || step < 1 || target.clip.IsEmpty()) return;
    if (FusedBlurSuits(target, radius, step)) {
        BlurFused(target, weights, radius, step);
        return;
    }
    // The column pass reads the copy only in the clip's columns, but in every row of the cell.
    const ClipRect& clip = target.clip;
    const int64_t rowBytes = ClipRowBytes(clip);
    const auto copy =
        std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(rowBytes) * target.cell.height);
    RowCopyKernel(copy.get(), static_cast<int32_t>(rowBytes), clip.firstColumn, target.stride, target.cell.height,
                  static_cast<int32_t>(rowBytes), target.pixels);
    const WorkImage cellCopy{copy.get(), static_cast<int32_t>(rowBytes), clip.firstColumn};
    BlurRows(target, cellCopy, weights, radius, step);
    BlurColumns(target, cellCopy, weights, radius, step);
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
