#include "host/graphics/transitions/screen_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/transitions/frame_steps.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/window_picture.h"
#include "platform/system/random.h"

namespace zent {
namespace {

// A swing wider than this is black from edge to edge anyway; the bound keeps the step count
// (16 per unit of amplitude) and the offsets well inside 32 bits.
constexpr int32_t kMaxQuakeAmplitude = 1024;
constexpr int kSwingSteps = 16;  // frames of one swing: down to the limit, back, up, back
constexpr uint32_t kQuakeStepMs = 100;
constexpr int kFlushFirst = 4;
constexpr int kFlushLast = 31;
constexpr uint32_t kFlushStepsPerDuration = 27;

uint32_t Milliseconds(int32_t ms) { return static_cast<uint32_t>(std::max(ms, 0)); }

// largest x k / steps, at least one pixel and at most the screen.
int BlockSize(int32_t largest, int64_t k, int32_t steps) {
    const int64_t size = static_cast<int64_t>(largest) * k / steps;
    return static_cast<int>(std::clamp<int64_t>(size, 1, std::max(ScreenWidth(), ScreenHeight())));
}

uint32_t GreyOf(const BlockColour& c) { return (c.red + c.green + c.blue) / 3; }

// Each channel (toward x grey-tinted + (weight - toward) x average) / weight.
BlockColour TowardTintedGrey(const BlockColour& average, Tint tint, uint32_t toward, uint32_t weight) {
    const AlphaTable& t = Alpha();
    const uint32_t grey = GreyOf(average);
    const uint32_t away = weight - toward;
    return {(toward * t[tint.blue][grey] + away * average.blue) / weight,
            (toward * t[tint.green][grey] + away * average.green) / weight,
            (toward * t[tint.red][grey] + away * average.red) / weight};
}

void ShowScreenMosaic(int block, const BlockTone& tone) {
    ScreenSurfaces& s = Screens();
    MosaicAverage(s.screen, s.newPicture, block, tone);
    PresentPicture(s.screen);
}

BlockColour Unchanged(const BlockColour& average) { return average; }

// Offset of frame j of a swing of `step` pixels: 0, 1, 2, 3 steps, back from 4 to 1, then the
// same on the other side.
int SwingOffset(int j, int step) {
    constexpr int quarter = kSwingSteps / 4;
    const int phase = j / quarter, i = j % quarter;
    const int steps = phase % 2 == 0 ? i : quarter - i;
    return (phase < 2 ? 1 : -1) * steps * step;
}

void ShowShifted(int dx, int dy) {
    DIBSurface& frame = WindowFrameFromScreen();
    DrawShifted(frame, Screens().screen, dx, dy);
    PresentPicture(frame);
}

// Cycles of a dying swing: cycle k moves in steps of unit x (amplitude - k).
void DyingSwing(int32_t amplitude, int32_t ms, int unit, bool vertical) {
    const int a = std::min(amplitude, kMaxQuakeAmplitude);
    if (a > 0 && IsScreenPicture(Screens().screen)) {
        RunEffectSteps(kSwingSteps * a, Milliseconds(ms) / (kSwingSteps * a), [&](int step) {
            const int offset = SwingOffset(step % kSwingSteps, unit * (a - step / kSwingSteps));
            ShowShifted(vertical ? 0 : offset, vertical ? offset : 0);
        });
    }
    PresentPicture(Screens().screen);
}

// The centre region 3W/i x 3H/i of the screen, stretched over the whole work surface and
// brightened by 8i, then laid over the new picture at alpha 8i.
void FlushStep(int i, const std::vector<int>& columns, const std::vector<int>& rows) {
    ScreenSurfaces& s = Screens();
    for (int y = 0; y < ScreenHeight(); ++y) {
        const uint8_t* in = RowPixels(s.screen, rows[y]);
        uint8_t* work = WritableRow(s.effect, y);
        for (int x = 0; x < ScreenWidth(); ++x) {
            for (int c = 0; c < 3; ++c) work[3 * x + c] = static_cast<uint8_t>(std::min(255, in[3 * columns[x] + c] + 8 * i));
        }
    }
    DIBSurface& work = s.effect;
    work.transMode = kTransOpaque;
    work.alpha = 8 * i;
    BlitSpriteCell(nullptr, work, 0, 0, s.newPicture);
    work.alpha = -1;
}

// Source positions of a nearest-pixel stretch of `length` pixels from `first` over `extent`.
std::vector<int> StretchMap(int first, int length, int extent) {
    std::vector<int> map(static_cast<size_t>(extent));
    for (int i = 0; i < extent; ++i) map[i] = first + static_cast<int>(static_cast<int64_t>(i) * length / extent);
    return map;
}

// Rows first..last of column x stretched over the whole column, interpolating between rows.
void StretchColumn(DIBSurface& picture, int x, int first, int last, std::vector<uint8_t>& column) {
    const int height = ScreenHeight();
    column.resize(static_cast<size_t>(3 * height));
    for (int y = 0; y < height; ++y) std::copy_n(RowPixels(picture, y) + 3 * x, 3, &column[3 * y]);
    const int64_t span = static_cast<int64_t>(last - first) << 16;
    for (int y = 0; y < height; ++y) {
        const int64_t position = (static_cast<int64_t>(first) << 16) + (height > 1 ? span * y / (height - 1) : 0);
        const int below = static_cast<int>(position >> 16);
        const int above = std::min(below + 1, last);
        const int64_t f = position & 0xFFFF;
        uint8_t* out = WritableRow(picture, y) + 3 * x;
        for (int c = 0; c < 3; ++c) {
            out[c] = static_cast<uint8_t>((column[3 * below + c] * (65536 - f) + column[3 * above + c] * f) >> 16);
        }
    }
}

}  // namespace

void MosaicIn(int32_t ms, int32_t largestBlock, int32_t steps) {
    if (steps <= 0 || !PicturesFitScreen()) return;
    RunEffectSteps(steps, Milliseconds(ms) / (steps + 1u), [&](int step) {
        ShowScreenMosaic(BlockSize(largestBlock, steps - step, steps), Unchanged);
    });
}

void MosaicOut(int32_t ms, int32_t largestBlock, int32_t steps) {
    if (steps <= 0 || !PicturesFitScreen()) return;
    RunEffectSteps(steps, Milliseconds(ms) / steps, [&](int step) {
        ShowScreenMosaic(BlockSize(largestBlock, step + 1, steps), Unchanged);
    });
}

void MosaicInMonochrome(int32_t largestBlock, int32_t ms, int32_t steps, Tint tint) {
    ComposeScreen(nullptr);
    if (!PicturesFitScreen()) return;
    if (steps <= 0) {  // no steps to go through: the picture itself at once
        PlaceWhole(Screens().screen, Screens().newPicture, 0, 0);
        PresentPicture(Screens().screen);
        return;
    }
    const auto n = static_cast<uint32_t>(steps);
    RunEffectSteps(steps + 1, Milliseconds(ms) / (n + 1), [&](int step) {
        const uint32_t k = n - static_cast<uint32_t>(step);
        ShowScreenMosaic(BlockSize(largestBlock, k, steps),
                         [&](const BlockColour& average) { return TowardTintedGrey(average, tint, k, n); });
    });
}

void MosaicOutMonochrome(int32_t ms, int32_t largestBlock, int32_t steps, Tint tint) {
    if (steps > 0 && PicturesFitScreen()) {
        const auto n = static_cast<uint32_t>(steps);
        RunEffectSteps(steps, Milliseconds(ms) / n, [&](int step) {
            const auto i = static_cast<uint32_t>(step);
            // A single step has no way between the two: it shows the tinted grey at once.
            const uint32_t weight = n == 1 ? 1 : n - 1;
            const uint32_t toward = n == 1 ? 1 : i;
            ShowScreenMosaic(BlockSize(largestBlock, step + 1, steps),
                             [&](const BlockColour& average) { return TowardTintedGrey(average, tint, toward, weight); });
        });
    }
    CompositionState& c = Composition();
    c.tintRed = tint.red, c.tintGreen = tint.green, c.tintBlue = tint.blue;
}

void QuakeY(int32_t amplitude, int32_t ms) { DyingSwing(amplitude, ms, 3, true); }

void QuakeX(int32_t amplitude, int32_t ms) { DyingSwing(amplitude, ms, 4, false); }

void Quake(int32_t amplitude, int32_t ms) {
    const int a = std::min(amplitude, kMaxQuakeAmplitude);
    if (IsScreenPicture(Screens().screen)) {
        RunEffectSteps(static_cast<int>(Milliseconds(ms) / kQuakeStepMs), kQuakeStepMs, [&](int) {
            const int dx = a * (platform::NextRandom() % 7 - 3);
            const int dy = a * (platform::NextRandom() % 7 - 3);
            ShowShifted(dx, dy);
        });
    }
    PresentPicture(Screens().screen);
}

void FlushOut(int32_t ms) {
    // The window shows the screen surface between commands, so it already holds the picture
    // the zoom starts from.
    if (!PicturesFitScreen()) return;
    const int width = ScreenWidth(), height = ScreenHeight();
    RunEffectSteps(kFlushLast - kFlushFirst + 1, Milliseconds(ms) / kFlushStepsPerDuration, [&](int step) {
        const int i = kFlushFirst + step;
        const int w = 3 * width / i, h = 3 * height / i;
        FlushStep(i, StretchMap(width / 2 - w / 2, w, width), StretchMap(height / 2 - h / 2, h, height));
        PresentPicture(Screens().newPicture);
    });
}

void PanoramaTest() {
    ComposeScreen(nullptr);
    DIBSurface& picture = Screens().newPicture;
    if (!IsScreenPicture(picture)) return;
    const int width = ScreenWidth(), height = ScreenHeight();
    std::vector<uint8_t> column;
    for (int x = 0; x < width; ++x) {
        const double bend = (1.0 - std::cos((x - width / 2) * 3.14 / width)) * width / 24;
        // A screen much wider than high would bend past its middle row; keep one row at least.
        const int cut = std::min(static_cast<int>(std::fabs(bend)), (height - 1) / 2);
        StretchColumn(picture, x, cut, height - cut - 1, column);
    }
    PresentPicture(picture);
}

}  // namespace zent
