// Transitions whose progress follows the clock: the cross-fade and the two rule images.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/transitions/frame_steps.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/transition_kinds.h"
#include "host/graphics/transitions/window_picture.h"
#include "platform/system/clock.h"

namespace zent {
namespace {

constexpr int kFullLevel = 255;
constexpr uint16_t kPixelDone = 0xFFFF;  // above every threshold, so never drawn again
constexpr int kHardRuleLast = 254;
constexpr int kSoftRuleLast = 511;
constexpr int kSoftEdge = 254;  // a pixel this far behind the threshold is fully new

struct RuleImageState {
    DIBSurface image;       // as loaded; kept so the next transition with the same tag is cheap
    DIBSurface truecolour;  // the same at 24 bits, so that palettes need no special case
};

RuleImageState& RuleImage() {
    static RuleImageState state;
    return state;
}

// Grey level of every pixel of `area`, row by row from its top-left corner. The rule image
// lies on the screen from its top-left corner; a smaller one repeats across the area. Empty
// when the image did not load.
std::vector<uint16_t> RuleLevels(std::string_view tag, const ScreenRect& area) {
    RuleImageState& rule = RuleImage();
    LoadImageTag(rule.image, tag);
    if (!SurfaceIsLoaded(rule.image)) return {};
    const int w = SurfaceCellWidth(rule.image), h = rule.image.desc.height;
    if (w < 1 || !SurfaceCreateBlank(rule.truecolour, w, h)) return {};
    SurfaceBltFrom(rule.truecolour, 0, 0, w, h, rule.image, 0, 0);

    std::vector<uint16_t> levels;
    levels.reserve(static_cast<size_t>(AreaWidth(area)) * AreaHeight(area));
    for (int y = area.top; y <= area.bottom; ++y) {
        const uint8_t* row = RowPixels(rule.truecolour, y % h);
        for (int x = area.left; x <= area.right; ++x) {
            const uint8_t* p = row + 3 * (x % w);
            levels.push_back(static_cast<uint16_t>((p[0] + p[1] + p[2]) / 3));
        }
    }
    return levels;
}

// How far a level or threshold moves after a frame: the frame's time already scaled to
// levels, at least 1; a frame that earned no level is padded to `unitMs`.
uint32_t ProgressStep(uint32_t frameStart, uint64_t scaledElapsed, uint32_t unitMs) {
    if (scaledElapsed > 0) return static_cast<uint32_t>(std::min<uint64_t>(scaledElapsed, kSoftRuleLast + 1));
    SleepRestOfStep(frameStart, unitMs);
    return 1;
}

// Whether any of the four levels packed in `group` is at most the threshold. Levels are 0 ..
// 255 or kPixelDone: with each lane's top bit set first, taking threshold + 1 off a level
// below it clears that bit and borrows from no other lane.
bool AnyLevelReached(uint64_t group, int threshold) {
    constexpr uint64_t kTopBits = 0x8000800080008000;
    const uint64_t thresholds = static_cast<uint64_t>(threshold + 1) * 0x0001000100010001;
    return (((group | kTopBits) - thresholds) & kTopBits) != kTopBits;
}

// Each frame takes only the few pixels whose level the threshold has just reached: most
// groups of four are passed over with one test, which keeps the frame near the cost of
// reading the levels.
void ApplyHardRule(std::vector<uint16_t>& levels, const ScreenRect& area, int threshold) {
    ScreenSurfaces& s = Screens();
    size_t i = 0;
    const int width = AreaWidth(area);
    for (int y = area.top; y <= area.bottom; ++y) {
        uint8_t* out = WritableRow(s.screen, y) + 3 * area.left;
        const uint8_t* in = RowPixels(s.newPicture, y) + 3 * area.left;
        uint16_t* rowLevels = levels.data() + i;
        for (int x = 0; x < width; x += 4) {
            const int groupEnd = std::min(x + 4, width);
            if (groupEnd - x == 4) {
                uint64_t group;
                std::memcpy(&group, rowLevels + x, sizeof group);
                if (!AnyLevelReached(group, threshold)) continue;
            }
            for (int k = x; k < groupEnd; ++k) {
                if (rowLevels[k] > threshold) continue;
                std::copy_n(in + 3 * k, 3, out + 3 * k);
                rowLevels[k] = kPixelDone;
            }
        }
        i += static_cast<size_t>(width);
    }
}

void ApplySoftRule(std::vector<uint16_t>& levels, const ScreenRect& area, int threshold) {
    ScreenSurfaces& s = Screens();
    const AlphaTable& t = Alpha();
    size_t i = 0;
    for (int y = area.top; y <= area.bottom; ++y) {
        uint8_t* out = WritableRow(s.screen, y);
        const uint8_t* newRow = RowPixels(s.newPicture, y);
        const uint8_t* oldRow = RowPixels(s.effect, y);
        for (int x = area.left; x <= area.right; ++x, ++i) {
            const int d = threshold - levels[i];
            if (d <= 0) continue;
            uint8_t* o = out + 3 * x;
            const uint8_t* n = newRow + 3 * x;
            if (d > kSoftEdge) {
                std::copy_n(n, 3, o);
                levels[i] = kPixelDone;
                continue;
            }
            const uint8_t* old = oldRow + 3 * x;
            for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(t[n[c]][d] + t[old[c]][kFullLevel - d]);
        }
    }
}

}  // namespace

void RunCrossFade(const ScreenRect& area, uint32_t ms) {
    if (ms == 0) return;  // nothing to spread over time: the final copy shows the new picture
    ScreenSurfaces& s = Screens();
    // Each frame recomputes only half the bytes; the others start from the old picture.
    CopyArea(s.effect, s.screen, area);
    DIBSurface& frame = WindowFrameFromScreen();
    for (int level = 1, parity = 0;; parity ^= 1) {
        const uint32_t start = platform::TickCount();
        CrossFadeBytes(s.effect, s.screen, s.newPicture, area, level, parity);
        CopyArea(frame, s.effect, area);
        PresentPicture(frame);
        if (TransitionFrameEnds() || level == kFullLevel) return;
        const uint64_t elapsed = platform::TickCount() - start;
        level = std::min<int>(kFullLevel, level + static_cast<int>(ProgressStep(start, elapsed * 256 / ms, ms / 256)));
    }
}

void RunHardRule(std::string_view image, const ScreenRect& area, uint32_t ms) {
    const uint32_t unit = ms / 256;
    if (unit == 0) return;  // too short to show a single level: the final copy ends it
    std::vector<uint16_t> levels = RuleLevels(image, area);
    if (levels.empty()) return;
    for (int threshold = 1; threshold <= kHardRuleLast;) {
        const uint32_t start = platform::TickCount();
        ApplyHardRule(levels, area, threshold);
        PresentPicture(Screens().screen);
        if (TransitionFrameEnds()) return;
        threshold += static_cast<int>(ProgressStep(start, (platform::TickCount() - start) / unit, unit));
    }
}

void RunSoftRule(std::string_view image, const ScreenRect& area, uint32_t ms) {
    if (ms == 0) return;
    std::vector<uint16_t> levels = RuleLevels(image, area);
    if (levels.empty()) return;
    ScreenSurfaces& s = Screens();
    PlaceWhole(s.effect, s.screen, 0, 0);
    for (int threshold = 1; threshold <= kSoftRuleLast;) {
        const uint32_t start = platform::TickCount();
        ApplySoftRule(levels, area, threshold);
        PresentPicture(s.screen);
        if (TransitionFrameEnds()) return;
        const uint64_t elapsed = platform::TickCount() - start;
        threshold += static_cast<int>(ProgressStep(start, elapsed * 512 / ms, ms / 512));
    }
}

}  // namespace zent
