#include "host/graphics/transitions/transitions.h"

#include <algorithm>
#include <string>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/state/input_state.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/transition_kinds.h"
#include "host/graphics/transitions/window_picture.h"
#include "include/zent/effect_plugin.h"
#include "platform/system/clock.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr int32_t kSpeedHalf = 1;
constexpr int32_t kSpeedInstant = 2;

bool IsSkipping() { return Interpreter().skipMode || IsSkipKeyDown(); }

ScreenRect ClipToScreen(const ScreenRect& area) {
    return {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, ScreenWidth() - 1),
            std::min(area.bottom, ScreenHeight() - 1)};
}

bool IsEmptyArea(const ScreenRect& area) { return area.right < area.left || area.bottom < area.top; }

// A plug-in's transition runs unless the player asked for instant effects or a skip cuts them.
bool PluginRunsTransition(bool skipping) {
    const TransitionSettings& settings = Transitions();
    return settings.effectSpeed != kSpeedInstant && !(settings.effectCut && skipping);
}

bool LacksRuleImage(int32_t type, std::string_view image) {
    return (type == kEffectRuleHard || type == kEffectRuleSoft) && image.empty();
}

[[noreturn]] void EffectError(std::string_view message) { FatalScriptError(SJ("エラー"), SJ(message)); }

void EffectBlankPause() {
    if (Transitions().effectBlankMs > 0) platform::SleepMs(static_cast<uint32_t>(Transitions().effectBlankMs));
}

void RunAnimation(int32_t type, std::string_view image, const ScreenRect& area, uint32_t ms) {
    switch (type) {
    case kEffectBlindsRight:
    case kEffectBlindsLeft:
    case kEffectBlindsDown:
    case kEffectBlindsUp: RunBlinds(type, area, ms); break;
    case kEffectSweepRight:
    case kEffectSweepLeft:
    case kEffectSweepDown:
    case kEffectSweepUp: RunSweep(type, area, ms); break;
    case kEffectCrossFade: RunCrossFade(area, ms); break;
    case kEffectScrollRight:
    case kEffectScrollLeft:
    case kEffectScrollDown:
    case kEffectScrollUp: RunScroll(type, ms); break;
    case kEffectRuleHard: RunHardRule(image, area, ms); break;
    case kEffectMosaicOut:
    case kEffectMosaicIn: RunMosaicTransition(type, area, ms); break;
    case kEffectRuleSoft: RunSoftRule(image, area, ms); break;
    case kEffectHold: RunHold(ms); break;
    default: break;  // instant: the final copy is all
    }
}

// The whole new picture is shown without a copy until the screen or the picture is drawn on
// next; a part of it is copied.
void ShowNewPicture(const ScreenRect& area) {
    ScreenSurfaces& s = Screens();
    const bool whole =
        area.left == 0 && area.top == 0 && AreaWidth(area) == ScreenWidth() && AreaHeight(area) == ScreenHeight();
    if (whole && IsScreenPicture(s.screen) && ShowPixelsOf(s.screen.desc, s.newPicture.desc)) return;
    CopyArea(s.screen, s.newPicture, area);
}

// Types that build their frames in the window picture rather than in the screen surface.
bool DrawsInWindowFrame(int32_t type) { return type >= kEffectBlindsRight && type <= kEffectScrollUp; }

// The window's part of the final copy: the frame of a transition still running around this
// one takes the area as well, so that its next frame does not hide it.
void ShowFinalArea(const ScreenRect& area) {
    if (!WindowShowsFrame()) {
        ShowScreenSurface();
        return;
    }
    CopyArea(WindowFrame(), Screens().newPicture, area);
    PresentPicture(WindowFrame());
}

// Mosaic out and the hold leave the new picture to the next refresh.
bool EndsWithRefresh(int32_t type) { return type == kEffectMosaicOut || type == kEffectHold; }

void FinishTransition(int32_t type, const ScreenRect& area) {
    if (EndsWithRefresh(type)) {
        EffectBlankPause();
        AddDirtyRect(0, ScreenWidth() - 1, 0, ScreenHeight() - 1);
        return;
    }
    if (!Transitions().trapArmed) Clicks().leftClick = 0;
    ShowNewPicture(area);
    ShowFinalArea(area);
    if (type != kEffectInstant) EffectBlankPause();
}

}  // namespace

bool IsKnownEffectType(int32_t type) {
    return (type >= kEffectNone && type <= kEffectRuleSoft) || type == kEffectHold || type == kEffectDll;
}

TransitionSettings& Transitions() {
    static TransitionSettings settings;
    return settings;
}

void RunTransition(std::string_view image, int32_t type, int32_t ms, const ScreenRect* area) {
    const TransitionSettings& settings = Transitions();
    const bool skipping = IsSkipping();
    if (type == kEffectDll) {
        if (PluginRunsTransition(skipping)) {
            CallEffectDLL(image, area, ms);
            return;
        }
        type = kEffectInstant;  // a plug-in's transition has no built-in stand-in
    }
    if (type == kEffectUndefined) EffectError("未定義のエフェクトを使いました");
    if (type == kEffectNone) return;
    if (!IsKnownEffectType(type)) EffectError("不正なエフェクト番号です。EFFECT命令をチェックしてください。");

    const ScreenRect clipped = ClipToScreen(area ? *area : WholeScreen());
    Dirty().area = ScreenRect{};
    uint32_t duration = static_cast<uint32_t>(std::max(ms, 0));
    if (settings.effectSpeed == kSpeedHalf) duration /= 2;
    if (settings.effectSpeed == kSpeedInstant) type = kEffectInstant;
    if (LacksRuleImage(type, image)) EffectError("エフェクトの三番目の画像指定がありません。");
    if (settings.effectSkip && skipping) {
        if (settings.effectCut) type = kEffectInstant;
        else duration /= 8;
    }
    if (IsEmptyArea(clipped)) return;

    Clicks().leftClick = 0;
    // Without screen-sized pictures there is nothing to animate; the final copy still clips.
    if (PicturesFitScreen()) {
        const WindowFrameScope frameScope(DrawsInWindowFrame(type));
        RunAnimation(type, image, clipped, duration);
    }
    FinishTransition(type, clipped);
}

bool ShowsAtOnce(std::string_view image, int32_t type) {
    const TransitionSettings& settings = Transitions();
    const bool skipping = IsSkipping();
    if (type == kEffectDll) return !PluginRunsTransition(skipping);
    if (!IsKnownEffectType(type) || type == kEffectNone) return false;
    if (type == kEffectInstant || settings.effectSpeed == kSpeedInstant) return true;
    return !LacksRuleImage(type, image) && settings.effectSkip && skipping && settings.effectCut;
}

void CallEffectDLL(std::string_view effectText, const ScreenRect* area, int32_t ms) {
    const size_t slash = effectText.find('/');
    const std::string_view dllName = effectText.substr(0, slash);
    const std::string parameter(slash == std::string_view::npos ? std::string_view{} : effectText.substr(slash + 1));
    auto effect = reinterpret_cast<EffectProc>(GetDllProc(dllName, "Effect"));
    if (!effect) EffectError("エフェクトに指定したDLLが不正です");

    const ScreenRect clipped = ClipToScreen(area ? *area : WholeScreen());
    const EffectRect rect{clipped.left, clipped.top, clipped.right, clipped.bottom};
    ScreenSurfaces& s = Screens();
    effect(s.screen.dc, s.screen.dc, s.newPicture.dc, WritableBits(s.screen.desc), WritableBits(s.newPicture.desc), &rect,
           parameter.c_str(), std::max(ms, 0));
}

}  // namespace zent
