/*
 * Fades an area towards a colour along its chosen sides. ApplySideFades snapshots the buffer into
 * a copy, and the passes write only to that copy, so the frame's pixels keep their original values
 * until the final write-back. Column passes run before row passes, and each pass starts from what
 * the earlier ones left in the copy. FadePixel does the arithmetic for all four sides, which
 * differ only in their range, distance and blend base.
 */
#include "layer/effects/kernels/side_fades.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zent::kernels {
namespace {

// Only the value 1 locks here; the area effects write nothing else.
bool IsFadeLocked(const uint8_t* areaMask, std::ptrdiff_t offset) {
    // Without an area mask nothing is locked.
    return areaMask != nullptr && areaMask[offset] == 1;
}

// Where each side takes the value it blends from: the pixel buffer for columns, the copy for
// rows, so corners already faded by the column passes fade again.
enum class BlendBase { Buffer, Copy };

void FadePixel(const KernelFrame& frame, const FadeBand& band, float inverseBand, int32_t x, int32_t y,
               int32_t distance, BlendBase base) {
    const std::ptrdiff_t offset = PixelOffset(x, y, frame.stride);
    if (IsFadeLocked(frame.areaMask, offset)) return;
    const float s = frame.strength;
    const float colour[3] = {band.colour.blue, band.colour.green, band.colour.red};
    uint8_t* working = band.copy + offset;
    // At partial strength this choice shows: a column pass mixes its result with the original
    // pixel, a row pass with the value the copy already holds.
    const uint8_t* before = base == BlendBase::Buffer ? frame.pixels + offset : working;
    for (int32_t channel = 0; channel < 3; ++channel) {
        const float towards =
            (static_cast<float>(working[channel]) - colour[channel]) * static_cast<float>(distance);
        // Distance 0 gives the pure colour and distance equal to the band width gives the working
        // value back. With level 100, colour 255, width 10 and distance 4 this is -155 * 4 / 10 +
        // 255 = 193.
        const float v = std::round(std::fma(towards, inverseBand, colour[channel]));
        working[channel] = TruncToByte(ClampLevel(FusedBlend(s, v, static_cast<float>(before[channel]))));
    }
}

template <class DistanceFn>
void FadeColumns(const KernelFrame& frame, const FadeBand& band, int32_t first, int32_t last,
                 DistanceFn&& distance) {
    // IsIdle has already turned away widths below 1, so this cannot divide by zero.
    const float inverseBand = 1.0f / static_cast<float>(band.width);
    const int64_t columnBytes = (int64_t{frame.clip.lastRow} - frame.clip.firstRow + 1) * 3;
    // A column writes only its own pixels, so columns can run in parallel without sharing a byte.
    ParallelForWhenWorthIt(first, last, columnBytes * kPixelKernelWeight, [&](int32_t x) {
        for (int32_t y = frame.clip.firstRow; y <= frame.clip.lastRow; ++y) {
            FadePixel(frame, band, inverseBand, x, y, distance(x), BlendBase::Buffer);
        }
    });
}

template <class DistanceFn>
void FadeRows(const KernelFrame& frame, const FadeBand& band, int32_t first, int32_t last,
              DistanceFn&& distance) {
    const float inverseBand = 1.0f / static_cast<float>(band.width);
    const int64_t rowBytes = (int64_t{frame.clip.lastColumn} - frame.clip.firstColumn + 1) * 3;
    ParallelForWhenWorthIt(first, last, rowBytes * kPixelKernelWeight, [&](int32_t y) {
        for (int32_t x = frame.clip.firstColumn; x <= frame.clip.lastColumn; ++x) {
            FadePixel(frame, band, inverseBand, x, y, distance(y), BlendBase::Copy);
        }
    });
}

// A negative amount gives bands of no width, which fade nothing (and must not divide by 0).
bool IsIdle(const KernelFrame& frame, const FadeBand& band) { return frame.clip.IsEmpty() || band.width < 1; }

bool HasSide(std::string_view sides, char side) {
    return sides.empty() || sides.find(side) != std::string_view::npos;
}

}  // namespace

void FadeLeftKernel(const KernelFrame& frame, const FadeBand& band) {
    if (IsIdle(frame, band)) return;
    // The loop begins at the clip but the distance counts from the band's edge, so a clip starting
    // inside the area picks the fade up part way. The column at edge + width has the full
    // distance, where the colour no longer contributes.
    FadeColumns(frame, band, frame.clip.firstColumn, std::min(band.edge + band.width, frame.clip.lastColumn),
                [&](int32_t x) { return x - band.edge; });
}

void FadeRightKernel(const KernelFrame& frame, const FadeBand& band) {
    if (IsIdle(frame, band)) return;
    // This range holds one column fewer than the left one: its innermost distance is width - 1.
    FadeColumns(frame, band, std::max(band.edge - band.width + 1, frame.clip.firstColumn),
                frame.clip.lastColumn, [&](int32_t x) { return band.edge - x; });
}

void FadeFirstRowsKernel(const KernelFrame& frame, const FadeBand& band) {
    if (IsIdle(frame, band)) return;
    FadeRows(frame, band, frame.clip.firstRow, std::min(band.edge + band.width, frame.clip.lastRow),
             [&](int32_t y) { return y - band.edge; });
}

void FadeLastRowsKernel(const KernelFrame& frame, const FadeBand& band) {
    if (IsIdle(frame, band)) return;
    FadeRows(frame, band, std::max(band.edge - band.width + 1, frame.clip.firstRow), frame.clip.lastRow,
             [&](int32_t y) { return band.edge - y; });
}

void ApplySideFades(const KernelFrame& frame, const SideFadeSettings& settings) {
    const std::size_t bytes = static_cast<std::size_t>(frame.stride) * frame.height;
    if (frame.pixels == nullptr || bytes == 0) return;
    // Integer steps: an amount of 100 gives 50 percent, and an area 200 wide gets a band of 1 +
    // 100 / 2 = 51 columns. An amount of 0 still leaves a band of 1, as does -1, which truncates
    // to 0; -100 gives -49 and fades nothing.
    const int32_t percent = settings.amount * 50 / 100;
    const int32_t areaWidth = frame.area.lastColumn - frame.area.firstColumn + 1;
    const int32_t areaHeight = frame.area.lastRow - frame.area.firstRow + 1;
    const int32_t bandX = 1 + (areaWidth * percent / 100) / 2;
    const int32_t bandY = 1 + (areaHeight * percent / 100) / 2;
    std::vector<uint8_t> copy(frame.pixels, frame.pixels + bytes);
    auto band = [&](int32_t width, int32_t edge) {
        return FadeBand{copy.data(), width, edge, settings.colour};
    };
    if (HasSide(settings.sides, 'l')) FadeLeftKernel(frame, band(bandX, frame.area.firstColumn));
    if (HasSide(settings.sides, 'r')) FadeRightKernel(frame, band(bandX, frame.area.lastColumn));
    if (HasSide(settings.sides, 't')) FadeFirstRowsKernel(frame, band(bandY, frame.area.firstRow));
    if (HasSide(settings.sides, 'b')) FadeLastRowsKernel(frame, band(bandY, frame.area.lastRow));
    // Writing back any earlier would take the original values away from the column passes.
    std::memcpy(frame.pixels, copy.data(), bytes);
}

}  // namespace zent::kernels
