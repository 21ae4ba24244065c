// Kernels on 3 x 3 neighbourhoods and gradients: Sobel edges, ink outlines, edge smoothing,
// fixed convolutions, relief lighting and the pencil sketch. Neighbours are read from a copy
// (a full copy laid out like the target unless stated), never from pixels being written.
#pragma once

#include <array>
#include <cstdint>

#include "layer/effects/kernels/filter_frame.h"

namespace zent::kernels {

using Matrix3 = std::array<float, 9>;  // [dy + 1][dx + 1], row index first

Matrix3 EmbossMatrix();
Matrix3 SharpMatrix(float amount);
Matrix3 UnsharpMatrix(float amount);

void EdgeKernel(const FilterTarget& target, const WorkImage& fullCopy);

// Darkens strong edges by strongFactor and medium ones (above 3/4 of the threshold) by
// mediumFactor; the interpreter passes 192, the strength and 0.8 x the strength.
void ComicKernel(const FilterTarget& target, const WorkImage& fullCopy, int32_t threshold, float strongFactor,
                 float mediumFactor);

void FxaaKernel(const FilterTarget& target, const WorkImage& fullCopy);

// "emboss", "sharp", "unsharp": no division by the matrix sum.
void ConvolutionKernel(const FilterTarget& target, const WorkImage& fullCopy, const Matrix3& matrix);

// "bump": the target is smoothed into a height map (a full copy H and the compact cell copy C
// serve as the two halves of the separable pass), then lit from the angle.
void BumpSmoothHorizontal(const FilterTarget& target, const WorkImage& heights, const WorkImage& cellCopy,
                          const float* weights, int32_t radius);
void BumpSmoothVertical(const FilterTarget& target, const WorkImage& heights, const WorkImage& cellCopy,
                        const float* weights, int32_t radius);
struct BumpLight {
    float cosA;
    float sinA;
    float norm;       // the interpreter skips the effect unless it is above 0
    float highlight;  // both already scaled by the strength
    float shadow;
};
void BumpLightKernel(const FilterTarget& target, const WorkImage& heights, const BumpLight& light);

// "sketch": a grey image, its inverted horizontal blur, then the vertical blur and a colour
// dodge. The first two fill their buffers (laid out like the target) over the whole cell,
// locked pixels included, so that the blurs never sample an unwritten byte.
void SketchGreyKernel(const FilterTarget& target, const WorkImage& grey);
void SketchInvertedBlurKernel(const FilterTarget& target, const WorkImage& grey, const WorkImage& inverted,
                              const float* weights, int32_t radius);
// tint in B, G, R order: 1 - colour / 255 per channel, 1.0 for plain black strokes.
void SketchDodgeKernel(const FilterTarget& target, const WorkImage& grey, const WorkImage& inverted,
                       const float* weights, int32_t radius, const float tint[3]);

}  // namespace zent::kernels
