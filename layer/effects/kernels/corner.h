// "round" (corners cut to quarter circles in the mask) and "shadow" (an outline or offset
// shadow painted around the opaque part of a sprite with a mask).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "layer/effects/kernels/filter_frame.h"

namespace zent::kernels {

// Radii of the corners as seen: top-left, top-right, bottom-right, bottom-left. "Top" is the
// clip rectangle's last row. Runs the corners one after the other.
void RoundCornersKernel(const FilterTarget& target, const std::array<double, 4>& radii);

struct OutlineShadow {
    uint8_t b = 0, g = 0, r = 0;  // shadow colour
    int32_t size = 1024;          // thousandths of a pixel
    bool offsetMode = false;      // true: grows only toward lower columns and higher rows
    int32_t threshold = 255;      // outline mode: pixels more opaque than this end fully opaque
};

// The per-run tables: the edge weakening of the outermost ring and the opacity fractions.
struct ShadowTables {
    std::array<int32_t, 256> edge{};
    std::array<float, 256> alpha{};
};
void OutlineShadowTablesKernel(const OutlineShadow& shadow, ShadowTables& tables);

// The mask copy holds cellWidth x 3 bytes per row, height rows; column x at x - cellLeft.
void OutlineShadowMaskCopyKernel(const FilterTarget& target, const OutlineShadow& shadow, const WorkImage& maskCopy);
// Paints every pixel of the clip rectangle: the outline is drawn over locked pixels too.
void OutlineShadowKernel(const FilterTarget& target, const OutlineShadow& shadow, const WorkImage& maskCopy,
                         const ShadowTables& tables);

}  // namespace zent::kernels
