// Inner loops of the busiest kernels over runs of bytes, each in two builds: a plain loop,
// and one for processors with AVX2 and fused multiply-add, chosen once at run time; the
// weighted line has a third for processors with AVX-512. Each lane of the vector builds runs
// the plain loop's float operations in the same order, so all give the same bytes; the tests
// hold them to that.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels {

// One run of a separable weighted blur, byte by byte (channels never mix): out[j] = filter mix
// of before[j] and (sum of weights[t] x taps[t][j] over t = 0 .. tapCount - 1 in that order,
// fused) x scale.
struct WeightedLine {
    const uint8_t* const* taps = nullptr;  // each tap's samples, from the line's first byte on
    const float* weights = nullptr;        // each tap's weight
    int32_t tapCount = 0;
    float scale = 1.0f;  // 1 / the sum of the weights
    const uint8_t* before = nullptr;
    uint8_t* out = nullptr;
    int32_t count = 0;  // bytes
    float strength = 1.0f;
};

void WeightedLinePlain(const WeightedLine& line);
void WeightedLineVector(const WeightedLine& line);  // only where VectorLinesAvailable()
void WeightedLineWide(const WeightedLine& line);    // only where WideLinesAvailable()
void WeightedLineRun(const WeightedLine& line);     // the build that suits the processor

// Soft light as the lower layer b and the upper u combine it, before the strength mix.
inline int32_t SoftLightChannel(int32_t b, int32_t u) {
    return std::clamp(((255 - 2 * u) * b * b) / 65025 + (2 * b * u) / 255, 0, 255);
}

// One run of a soft-light blend at a fixed layer weight:
// out[j] = strength mix of lower[j] and SoftLightChannel(lower[j], upper[j]).
struct BlendLine {
    const uint8_t* lower = nullptr;
    const uint8_t* upper = nullptr;
    uint8_t* out = nullptr;  // may be lower or upper itself
    int32_t count = 0;       // bytes
    float strength = 1.0f;
};

void SoftLightLinePlain(const BlendLine& line);
void SoftLightLineVector(const BlendLine& line);  // only where VectorLinesAvailable()
void SoftLightLineRun(const BlendLine& line);

bool VectorLinesAvailable();
bool WideLinesAvailable();  // AVX-512 as well: sixteen floats a step

}  // namespace zent::kernels
