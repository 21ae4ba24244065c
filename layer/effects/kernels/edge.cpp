/*
 * Edge, relief and sketch filters that write a sprite cell from gradients, small matrices and
 * weighted lines of samples. Edge, comic, smoothing and convolution need one pass: they gather 3 x
 * 3 neighbours from a copy and write the target. Bump needs its passes in order: horizontal
 * smoothing of the target into the cell copy, vertical smoothing from there into the height map,
 * then lighting of the still unchanged target by the map's gradient. Sketch runs grey, inverted
 * horizontal blur, then vertical blur with dodge, handing values on in the first byte of each work
 * pixel.
 */
#include "layer/effects/kernels/edge.h"

namespace zent::kernels {
namespace {

struct ChannelMagnitudes {
    int32_t m[3];  // B, G, R, truncated
};

// GradientMagnitude clamps to 0 .. 255, so the truncated values can index the 256-level luma
// tables directly.
ChannelMagnitudes TruncatedMagnitudes(const WorkImage& image, const CellSpan& cell, int32_t x, int32_t y) {
    ChannelMagnitudes out{};
    for (int c = 0; c < 3; ++c) {
        out.m[c] = static_cast<int32_t>(GradientMagnitude(SobelGradient(image, cell, x, y, c)));
    }
    return out;
}

// The whole cell as a clip rectangle, for passes that prepare work buffers.
FilterTarget WholeCell(const FilterTarget& target) {
    FilterTarget cellTarget = target;
    cellTarget.clip = {target.cell.cellLeft, target.cell.cellRight, 0, target.cell.height - 1};
    return cellTarget;
}

// Expects an offset range that contains 0, as StepOffsets gives for a position inside the cell and
// a radius of at least 0; the callers return early on a negative radius because an empty range
// would divide by a zero weight sum. Dividing by the weights actually taken keeps the brightness
// level where the window is cut off at the cell's border.
float WeightedAverageOfFirstByte(const uint8_t* centre, std::ptrdiff_t sampleStep, OffsetRange range,
                                 const float* weights) {
    float sum = 0.0f;
    float weightSum = 0.0f;
    for (int32_t k = range.first; k <= range.last; ++k) {
        sum = std::fma(weights[k], static_cast<float>(centre[k * sampleStep]), sum);
        weightSum += weights[k];
    }
    return std::clamp(sum * (1.0f / weightSum), 0.0f, 255.0f);
}

}  // namespace

// The entries add up to 1, so flat areas keep their colour and only slopes along the diagonal
// change.
Matrix3 EmbossMatrix() { return {-2.0f, -1.0f, 0.0f, -1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 2.0f}; }

// The four sides take away exactly what the centre gains, so the sum stays 1: amount 2 gives sides
// of -0.5 and a centre of 3.
Matrix3 SharpMatrix(float amount) {
    const float side = -amount / 4.0f;
    return {0.0f, side, 0.0f, side, 1.0f + amount, side, 0.0f, side, 0.0f};
}

// Equals the pixel plus amount times its difference from the 3 x 3 mean. The centre is 1 + amount
// - amount / 9, which is where the 8 / 9 comes from, and the sum is again 1.
Matrix3 UnsharpMatrix(float amount) {
    Matrix3 matrix;
    matrix.fill(-amount / 9.0f);
    matrix[4] = 1.0f + 8.0f * amount / 9.0f;
    return matrix;
}

// Each channel gets its own gradient magnitude as the effect, so at full strength a flat area
// turns black and coloured edges keep a tint.
void EdgeKernel(const FilterTarget& target, const WorkImage& fullCopy) {
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const uint8_t* before = fullCopy.At(x, y);
        for (int c = 0; c < 3; ++c) {
            const float m = static_cast<float>(GradientMagnitude(SobelGradient(fullCopy, target.cell, x, y, c)));
            pixel[c] = FilterMixByte(before[c], m, target.strength);
        }
    });
}

void ComicKernel(const FilterTarget& target, const WorkImage& fullCopy, int32_t threshold, float strongFactor,
                 float mediumFactor) {
    const KernelTables& tables = Tables();
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const ChannelMagnitudes g = TruncatedMagnitudes(fullCopy, target.cell, x, y);
        // Float sums depend on the order of the additions, so reordering the terms can move a
        // value across a whole number and into another band.
        const int32_t luma = static_cast<int32_t>(tables.lumaG[g.m[1]] + tables.lumaR[g.m[2]] + tables.lumaB[g.m[0]]);
        float f;
        if (luma > threshold) {
            f = strongFactor;
        } else if (luma > threshold * 3 / 4) {
            f = mediumFactor;
        } else {
            return;
        }
        const uint8_t* before = fullCopy.At(x, y);
        for (int c = 0; c < 3; ++c) {
            const float v = before[c];
            // Computes v x (1 - f): a level of 200 with a factor of 0.75 becomes 50.
            pixel[c] = TruncToByte(std::fma(-f, v, v));
        }
    });
}

void FxaaKernel(const FilterTarget& target, const WorkImage& fullCopy) {
    const KernelTables& tables = Tables();
    const ClipRect& clip = target.clip;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const ChannelMagnitudes g = TruncatedMagnitudes(fullCopy, target.cell, x, y);
        const int32_t luma = static_cast<int32_t>(tables.lumaB[g.m[0]] + tables.lumaG[g.m[1]] + tables.lumaR[g.m[2]]);
        // Pixels without a strong edge keep their exact bytes; only the others are mixed with the
        // average of their surroundings.
        if (luma <= 168) return;
        float sum[3] = {0.0f, 0.0f, 0.0f};
        int32_t count = 0;
        for (int32_t sx = std::max(x - 1, target.cell.cellLeft); sx <= std::min(x + 1, clip.lastColumn); ++sx) {
            for (int32_t sy = std::max(y - 1, 0); sy <= std::min(y + 1, clip.lastRow); ++sy) {
                const uint8_t* sample = fullCopy.At(sx, sy);
                for (int c = 0; c < 3; ++c) sum[c] += sample[c];
                ++count;
            }
        }
        for (int c = 0; c < 3; ++c) {
            // Neighbours that fall outside are left out rather than repeated, so the divisor is
            // the number of samples taken: 9 in the interior, 4 at the cell's first column and
            // row.
            pixel[c] = FilterMixByte(pixel[c], sum[c] / static_cast<float>(count), target.strength);
        }
    });
}

void ConvolutionKernel(const FilterTarget& target, const WorkImage& fullCopy, const Matrix3& matrix) {
    const CellSpan& cell = target.cell;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const float w = matrix[(dy + 1) * 3 + dx + 1];
                // Clamping repeats the border pixel, so all nine weights take part everywhere and
                // a matrix with sum 1 needs no normalising.
                const uint8_t* sample = fullCopy.At(cell.ClampColumn(x + dx), cell.ClampRow(y + dy));
                for (int c = 0; c < 3; ++c) sum[c] = std::fma(w, static_cast<float>(sample[c]), sum[c]);
            }
        }
        const uint8_t* before = fullCopy.At(x, y);
        for (int c = 0; c < 3; ++c) {
            // The sum is clamped before the mix: a sum of 300 over a level of 100 at strength 0.5
            // counts as 255 and gives 177, not 200.
            pixel[c] = FilterMixByte(before[c], std::clamp(sum[c], 0.0f, 255.0f), target.strength);
        }
    });
}

namespace {

// The height map keeps half of its own value and takes half of the smoothed one.
void HalfWithHeights(uint8_t* out, const uint8_t* heights, const float average[3]) {
    for (int c = 0; c < 3; ++c) {
        out[c] = TruncToByte(std::fma(static_cast<float>(heights[c]), 0.5f, 0.5f * average[c]));
    }
}

}  // namespace

// Heights must already hold the full copy. Locked pixels and those outside the clip get no entry
// in cellCopy here, yet the vertical pass reads them as neighbours, so cellCopy must be filled
// with the cell beforehand. The weights array has 2 x radius + 1 entries with the centre at index
// radius.
void BumpSmoothHorizontal(const FilterTarget& target, const WorkImage& heights, const WorkImage& cellCopy,
                          const float* weights, int32_t radius) {
    if (radius < 0) return;
    const CellSpan& cell = target.cell;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        float average[3];
        WeightedAverage(pixel, 3, StepOffsets(x, cell.cellLeft, cell.cellRight, radius, 1), weights + radius, average);
        HalfWithHeights(cellCopy.At(x, y), heights.At(x, y), average);
    });
}

// Heights can be updated in place because the samples come from cellCopy alone, one stride apart;
// no visit reads a height that another visit writes.
void BumpSmoothVertical(const FilterTarget& target, const WorkImage& heights, const WorkImage& cellCopy,
                        const float* weights, int32_t radius) {
    if (radius < 0) return;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t*) {
        float average[3];
        WeightedAverage(cellCopy.At(x, y), cellCopy.stride, StepOffsets(y, 0, target.cell.height - 1, radius, 1),
                        weights + radius, average);
        uint8_t* height = heights.At(x, y);
        HalfWithHeights(height, height, average);
    });
}

void BumpLightKernel(const FilterTarget& target, const WorkImage& heights, const BumpLight& light) {
    // Written as a negated comparison so that a NaN norm is turned away along with zero and
    // negative ones.
    if (!(light.norm > 0.0f)) return;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        float gx = 0.0f;
        float gy = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const Gradient g = SobelGradient(heights, target.cell, x, y, c);
            gx += g.gx;
            gy += g.gy;
        }
        gx *= 0.33333334f;
        gy *= 0.33333334f;
        const float m = std::min(255.0f, std::sqrt(gx * gx + gy * gy));
        // A flat spot has no direction to light, and going on would divide by zero.
        if (m == 0.0f) return;
        // With norm 1, cosA 1 and sinA 0, a gradient of gx = -100 gives d = 1.5, clamped to e =
        // 100 and scaled by highlight; gx = 100 gives d = -0.5 and e = -100, scaled by shadow. A
        // slope across the light has d = 0.5 and still gets the full highlight.
        const float d = 0.5f - (gy * light.sinA + gx * light.cosA) / (m * light.norm);
        const float e = m * std::clamp(2.0f * d, -1.0f, 1.0f);
        const float gain = (e > 0.0f ? light.highlight : light.shadow) * e;
        for (int c = 0; c < 3; ++c) pixel[c] = TruncToByte(static_cast<float>(pixel[c]) + gain);
    });
}

// Stores the rounded luma in the first byte of each work pixel and leaves the other two alone; the
// blurs step over them.
void SketchGreyKernel(const FilterTarget& target, const WorkImage& grey) {
    const KernelTables& tables = Tables();
    ForEachClipPixel(WholeCell(target), false, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const float luma = tables.lumaR[pixel[2]] + tables.lumaG[pixel[1]] + tables.lumaB[pixel[0]];
        *grey.At(x, y) = ClampToByte(static_cast<int32_t>(std::lround(luma)));
    });
}

// The average is truncated before it is inverted, so 99.7 becomes 99 and is stored as 156.
void SketchInvertedBlurKernel(const FilterTarget& target, const WorkImage& grey, const WorkImage& inverted,
                              const float* weights, int32_t radius) {
    if (radius < 0) return;
    const CellSpan& cell = target.cell;
    ForEachClipPixel(WholeCell(target), false, [&](int32_t x, int32_t y, uint8_t*) {
        const float blurred = WeightedAverageOfFirstByte(
            grey.At(x, y), 3, StepOffsets(x, cell.cellLeft, cell.cellRight, radius, 1), weights + radius);
        *inverted.At(x, y) = static_cast<uint8_t>(255 - static_cast<int32_t>(blurred));
    });
}

void SketchDodgeKernel(const FilterTarget& target, const WorkImage& grey, const WorkImage& inverted,
                       const float* weights, int32_t radius, const float tint[3]) {
    if (radius < 0) return;
    const float s = target.strength;
    ForEachOpenClipPixel(target, [&](int32_t x, int32_t y, uint8_t* pixel) {
        const float i = WeightedAverageOfFirstByte(
            inverted.At(x, y), inverted.stride, StepOffsets(y, 0, target.cell.height - 1, radius, 1), weights + radius);
        const float g = *grey.At(x, y);
        // The divisor runs from 1 to 256 and so never reaches zero. On flat grey 100 the inverted
        // blur is 155 and the dodge about 253, nearly white; a line of 50 amid 200 has a blur near
        // 55 and stays dark at about 64.
        const float dodge = std::clamp(g * 256.0f / (255.0f - i + 1.0f), 0.0f, 255.0f);
        for (int c = 0; c < 3; ++c) {
            const float v = pixel[c];
            // Where dodge is 0 this leaves 255 x (1 - tint), the stroke colour itself, and where
            // it is 255 the paper stays white whatever the tint; the result is then mixed with the
            // old level by strength.
            pixel[c] = TruncToByte(std::fma(255.0f - (255.0f - dodge) * tint[c], s, std::fma(-s, v, v)));
        }
    });
}

}  // namespace zent::kernels
