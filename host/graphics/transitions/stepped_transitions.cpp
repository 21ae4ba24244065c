// Transitions that move in a fixed number of steps of fixed length: blinds, sweeps, scrolls,
// the mosaic pair and the hold.
#include <algorithm>

#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/frame_steps.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/transition_kinds.h"
#include "host/graphics/transitions/window_picture.h"

namespace zent {
namespace {

constexpr int kBlindSteps = 16;
constexpr int kSweepLines = 24;  // lines one sweep step copies, each 23 behind the last
constexpr int kSweepLineGap = 23;
constexpr int kSweepLeadStep = 24;

uint32_t StepLength(uint32_t ms, int64_t times, int64_t per) {
    return static_cast<uint32_t>(static_cast<int64_t>(ms) * times / per);
}

bool IsColumnwise(int32_t type) {
    return type == kEffectBlindsRight || type == kEffectBlindsLeft || type == kEffectSweepRight ||
           type == kEffectSweepLeft;
}

bool RunsBackwards(int32_t type) {
    return type == kEffectBlindsLeft || type == kEffectBlindsUp || type == kEffectSweepLeft || type == kEffectSweepUp;
}

// Copies one column (or row) of the new picture inside `area` into the window frame.
void CopyLine(DIBSurface& frame, bool column, int position, const ScreenRect& area) {
    if (column && position >= area.left && position <= area.right) {
        SurfaceBltFrom(frame, position, area.top, 1, AreaHeight(area), Screens().newPicture, position, area.top);
    } else if (!column && position >= area.top && position <= area.bottom) {
        SurfaceBltFrom(frame, area.left, position, AreaWidth(area), 1, Screens().newPicture, area.left, position);
    }
}

}  // namespace

void RunBlinds(int32_t type, const ScreenRect& area, uint32_t ms) {
    const bool column = IsColumnwise(type);
    const int first = column ? area.left : area.top;
    const int last = column ? area.right : area.bottom;
    DIBSurface& frame = WindowFrameFromScreen();
    RunTransitionSteps(kBlindSteps, ms / kBlindSteps, [&](int step) {
        const int k = RunsBackwards(type) ? kBlindSteps - 1 - step : step;
        for (int p = first + k; p <= last; p += kBlindSteps) CopyLine(frame, column, p, area);
        PresentPicture(frame);
    });
}

void RunSweep(int32_t type, const ScreenRect& area, uint32_t ms) {
    const bool column = IsColumnwise(type);
    // The lead runs past the far edge far enough for the last trailing line to cover it.
    const int leadEnd = column ? ScreenWidth() * 1170 / 640 - 1 : ScreenHeight() * 1010 / 480 - 1;
    const uint32_t length = column ? StepLength(ms, ScreenWidth(), 30720) : StepLength(ms, ScreenHeight(), 20160);
    DIBSurface& frame = WindowFrameFromScreen();
    RunTransitionSteps(leadEnd / kSweepLeadStep + 1, length, [&](int step) {
        const int lead = RunsBackwards(type) ? leadEnd - kSweepLeadStep * step : kSweepLeadStep * step;
        for (int j = 0; j < kSweepLines; ++j) CopyLine(frame, column, lead - kSweepLineGap * j, area);
        PresentPicture(frame);
    });
}

// After d pixels of scrolling the old picture sits d pixels along the direction of travel and
// the new one right behind it.
void RunScroll(int32_t type, uint32_t ms) {
    const int width = ScreenWidth(), height = ScreenHeight();
    const bool horizontal = type == kEffectScrollRight || type == kEffectScrollLeft;
    const int sign = type == kEffectScrollRight || type == kEffectScrollDown ? 1 : -1;
    const int stride = horizontal ? 8 : 6;
    const int extent = horizontal ? width : height;
    const uint32_t length = horizontal ? StepLength(ms, width, 51200) : StepLength(ms, height, 38400);
    DIBSurface& frame = WindowFrameFromScreen();
    RunTransitionSteps(extent / stride, length, [&](int step) {
        const int moved = sign * stride * (step + 1);
        const int behind = moved - sign * extent;
        PlaceWhole(frame, Screens().screen, horizontal ? moved : 0, horizontal ? 0 : moved);
        PlaceWhole(frame, Screens().newPicture, horizontal ? behind : 0, horizontal ? 0 : behind);
        PresentPicture(frame);
    });
}

// Blocks of 5, 10, 20, 40, 80 and 160 pixels (80 at most on a screen narrower than 640).
void RunMosaicTransition(int32_t type, const ScreenRect& area, uint32_t ms) {
    const bool narrow = ScreenWidth() < 640;
    const int count = narrow ? 5 : 6;
    ScreenSurfaces& s = Screens();
    // Mosaic out breaks up the picture the window showed; the screen surface becomes its canvas.
    if (type == kEffectMosaicOut) PlaceWhole(s.effect, s.screen, 0, 0);
    const DIBSurface& picture = type == kEffectMosaicOut ? s.effect : s.newPicture;
    RunTransitionSteps(count, narrow ? ms / 5 : ms / 10, [&](int step) {
        const int power = type == kEffectMosaicOut ? step : count - 1 - step;
        MosaicFromBottomLeft(s.screen, picture, 5 << power, area);
        PresentPicture(s.screen);
    });
}

void RunHold(uint32_t ms) {
    ScreenSurfaces& s = Screens();
    RunTransitionSteps(10, ms / 10, [&](int) {
        // Keeps the window answering through the hold without spinning on an empty queue.
        DrainMessages(ScreenHeight());
        PresentPicture(s.screen);
        PlaceWhole(s.effect, s.screen, 0, 0);
    });
}

}  // namespace zent
