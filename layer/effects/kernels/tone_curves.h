// Per-channel tone curves and the HDR remap.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

using ToneTable = std::array<int32_t, 256>;

// Output level per input level; entries may lie outside 0..255, the kernel clamps after mixing.
struct ToneTables {
    ToneTable blue{};
    ToneTable green{};
    ToneTable red{};
};

ToneTable IdentityToneTable();

// A curve through (input, output) points: (0, 0) and (255, 255) are added when the ends are
// missing, a single inner point is doubled, and a spline through the outputs fills the table
// segment by segment. False when fewer than two points remain. Segments reaching outside 0..255
// or running backwards write nothing outside the table.
bool BuildToneTable(std::vector<std::pair<int32_t, int32_t>> points, ToneTable& table);

// One curve for all channels: green and blue take the red table.
void ToneCopyKernel(ToneTables& tables);
void ToneKernel(const KernelFrame& frame, const ToneTables& tables);

struct HdrSettings {
    float darkWeight = 0.3f;
    float brightWeight = 0.4f;
    float blueFactor = 1.0f;
    float greenFactor = 1.0f;
    float redFactor = 1.0f;
};

void HdrKernel(const KernelFrame& frame, const HdrSettings& settings);

}  // namespace zent::kernels
