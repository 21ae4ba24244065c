// The tile walk shared by every blend kernel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "layer/effects/kernels/blend_modes.h"
#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels::blend {

// Offsets of one pixel pair: target byte p, source byte q.
struct PixelPair {
  std::ptrdiff_t p;
  std::ptrdiff_t q;
};

// Tile rows are the parallel loop; one "ble" placement is a single tile row. Tiles never
// overlap, so the walk order inside a tile does not change any result.
template <class PixelFn>
void ForEachBlendPixel(const BlendJob& job, PixelFn&& fn) {
  const ClipRect& clip = job.clip;
  if (clip.IsEmpty() || job.tileWidth < 1 || job.tileHeight < 1) return;
  if (job.originRow >= job.endRow || job.originColumn >= job.endColumn) return;
  const int64_t tileRows =
      (static_cast<int64_t>(job.endRow) - job.originRow - 1) / job.tileHeight + 1;
  const int64_t tileColumns =
      (static_cast<int64_t>(job.endColumn) - job.originColumn - 1) / job.tileWidth + 1;
  ParallelFor(0, static_cast<int32_t>(std::min<int64_t>(tileRows, INT32_MAX)) - 1,
              [&](int32_t tileRow) {
    const int64_t ty = job.originRow + static_cast<int64_t>(tileRow) * job.tileHeight;
    const int64_t jFirst = std::max<int64_t>(0, clip.firstRow - ty);
    const int64_t jLast = std::min<int64_t>(job.tileHeight - 1, clip.lastRow - ty);
    if (jFirst > jLast) return;
    for (int64_t tileColumn = 0; tileColumn < tileColumns; ++tileColumn) {
      const int64_t tx = job.originColumn + tileColumn * job.tileWidth;
      const int64_t iFirst = std::max<int64_t>(0, clip.firstColumn - tx);
      const int64_t iLast = std::min<int64_t>(job.tileWidth - 1, clip.lastColumn - tx);
      for (int64_t j = jFirst; j <= jLast; ++j) {
        for (int64_t i = iFirst; i <= iLast; ++i) {
          const PixelPair pair{
              PixelOffset(static_cast<int32_t>(tx + i), static_cast<int32_t>(ty + j),
                          job.targetStride),
              PixelOffset(static_cast<int32_t>(job.sourceCellColumn + i),
                          static_cast<int32_t>(j), job.sourceStride)};
          if (!IsAreaLocked(job.areaMask, pair.p)) fn(pair);
        }
      }
    }
  });
}

// The source's mask value sits tileWidth pixels right of the source pixel.
inline uint8_t SourceMaskValue(const BlendJob& job, std::ptrdiff_t q) {
  return job.source[q + MaskOffset(job.tileWidth)];
}

// The layer weight: strength, scaled by the source pixel's opacity when asked for.
inline float LayerWeight(const BlendJob& job, std::ptrdiff_t q) {
  return job.useMask == 1 ? MaskedStrength(job.strength, SourceMaskValue(job, q)) : job.strength;
}

}  // namespace zent::kernels::blend
