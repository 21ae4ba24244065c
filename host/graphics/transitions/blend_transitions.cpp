// Transitions whose progress follows the clock: the cross-fade and the two rule images.
#include <algorithm>
#include <array>
#include <cstdint>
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

// The pixels of an area in the order of their rule levels, each level's run found through
// `first`: a frame copies just the pixels its threshold has newly reached, without looking at
// the others. Each pixel is its row and column in the area, packed in 16 bits each (a screen
// is at most 8192 pixels on a side).
struct PixelsByLevel {
    std::vector<uint32_t> pixels;
    std::array<uint32_t, kFullLevel + 2> first{};  // level L's pixels: first[L] .. first[L + 1]
};

PixelsByLevel SortByLevel(const std::vector<uint16_t>& levels, const ScreenRect& area) {
    PixelsByLevel sorted;
    for (uint16_t level : levels) ++sorted.first[level + 1u];
    for (size_t level = 1; level < sorted.first.size(); ++level) sorted.first[level] += sorted.first[level - 1];
    std::array<uint32_t, kFullLevel + 1> next{};
    std::copy_n(sorted.first.begin(), next.size(), next.begin());
    sorted.pixels.resize(levels.size());
    const uint32_t width = static_cast<uint32_t>(AreaWidth(area));
    for (uint32_t i = 0; i < levels.size(); ++i) sorted.pixels[next[levels[i]]++] = (i / width) << 16 | i % width;
    return sorted;
}

// Copies the pixels whose level lies in `from` .. `to` from the new picture onto the screen.
void ApplyHardRule(const PixelsByLevel& sorted, const ScreenRect& area, int from, int to) {
    ScreenSurfaces& s = Screens();
    const uint32_t* pixel = sorted.pixels.data() + sorted.first[static_cast<size_t>(from)];
    const uint32_t* end = sorted.pixels.data() + sorted.first[static_cast<size_t>(to) + 1];
    for (; pixel != end; ++pixel) {
        const int y = area.top + static_cast<int>(*pixel >> 16);
        const size_t x = 3 * static_cast<size_t>(area.left + static_cast<int>(*pixel & 0xFFFF));
        std::copy_n(RowPixels(s.newPicture, y) + x, 3, WritableRow(s.screen, y) + x);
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
    const PixelsByLevel sorted = SortByLevel(levels, area);
    levels = {};
    for (int reached = -1, threshold = 1; threshold <= kHardRuleLast;) {
        const uint32_t start = platform::TickCount();
        ApplyHardRule(sorted, area, reached + 1, threshold);
        reached = threshold;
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
