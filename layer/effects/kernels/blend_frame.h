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

// A run of unlocked pixels side by side: target byte p and source byte q of the first one.
struct PixelRun {
    std::ptrdiff_t p;
    std::ptrdiff_t q;
    int32_t pixels;
};

// Rows of the clip rectangle are the parallel loop, so that one "ble" placement shares out as
// well as a tiled "pat": a row meets at most one tile row, and tiles never overlap, so each
// pixel belongs to exactly one iteration and the walk order changes no result.
template <class RunFn>
void ForEachBlendRun(const BlendJob& job, RunFn&& fn) {
    const ClipRect& clip = job.clip;
    if (clip.IsEmpty() || job.tileWidth < 1 || job.tileHeight < 1) return;
    if (job.originRow >= job.endRow || job.originColumn >= job.endColumn) return;
    const int64_t tileRows = (static_cast<int64_t>(job.endRow) - job.originRow - 1) / job.tileHeight + 1;
    const int64_t tileColumns = (static_cast<int64_t>(job.endColumn) - job.originColumn - 1) / job.tileWidth + 1;
    const int64_t firstRow = std::max<int64_t>(clip.firstRow, job.originRow);
    const int64_t lastRow = std::min<int64_t>(clip.lastRow, job.originRow + tileRows * job.tileHeight - 1);
    if (firstRow > lastRow) return;
    const int64_t rowBytes = (static_cast<int64_t>(clip.lastColumn) - clip.firstColumn + 1) * 3;
    ParallelForWhenWorthIt(static_cast<int32_t>(firstRow), static_cast<int32_t>(lastRow), rowBytes, [&](int32_t y) {
        const auto j = static_cast<int32_t>((y - static_cast<int64_t>(job.originRow)) % job.tileHeight);
        for (int64_t tileColumn = 0; tileColumn < tileColumns; ++tileColumn) {
            const int64_t tx = job.originColumn + tileColumn * job.tileWidth;
            const int64_t iFirst = std::max<int64_t>(0, clip.firstColumn - tx);
            const int64_t iLast = std::min<int64_t>(job.tileWidth - 1, clip.lastColumn - tx);
            auto locked = [&](int64_t i) {
                return IsAreaLocked(job.areaMask, PixelOffset(static_cast<int32_t>(tx + i), y, job.targetStride));
            };
            for (int64_t i = iFirst; i <= iLast;) {
                while (i <= iLast && locked(i)) ++i;
                const int64_t runFirst = i;
                while (i <= iLast && !locked(i)) ++i;
                if (runFirst == i) continue;
                fn(PixelRun{PixelOffset(static_cast<int32_t>(tx + runFirst), y, job.targetStride),
                            PixelOffset(static_cast<int32_t>(job.sourceCellColumn + runFirst), j, job.sourceStride),
                            static_cast<int32_t>(i - runFirst)});
            }
        }
    });
}

template <class PixelFn>
void ForEachBlendPixel(const BlendJob& job, PixelFn&& fn) {
    ForEachBlendRun(job, [&](const PixelRun& run) {
        for (int32_t i = 0; i < run.pixels; ++i) fn(PixelPair{run.p + 3 * i, run.q + 3 * i});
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
