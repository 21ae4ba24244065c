#pragma once
#include <cstdint>

namespace zent {

// Transition numbers of effect arguments, `effect` definitions and `windoweffect`.
enum EffectType : int32_t {
    kEffectUndefined = -1,  // a numbered effect the script never defined
    kEffectNone = 0,
    kEffectInstant = 1,
    kEffectBlindsRight = 2,  // 1-pixel columns, every 16th, from the left
    kEffectBlindsLeft = 3,
    kEffectBlindsDown = 4,
    kEffectBlindsUp = 5,
    kEffectSweepRight = 6,
    kEffectSweepLeft = 7,
    kEffectSweepDown = 8,
    kEffectSweepUp = 9,
    kEffectCrossFade = 10,
    kEffectScrollRight = 11,
    kEffectScrollLeft = 12,
    kEffectScrollDown = 13,
    kEffectScrollUp = 14,
    kEffectRuleHard = 15,
    kEffectMosaicOut = 16,
    kEffectMosaicIn = 17,
    kEffectRuleSoft = 18,
    kEffectHold = 90,
    kEffectDll = 99,
};

bool IsKnownEffectType(int32_t type);

// What the setting commands change about every transition.
struct TransitionSettings {
    int32_t effectSpeed = 0;    // `seteffectspeed`: 1 halves durations, 2 makes them instant
    bool effectSkip = false;    // `effectskip`: a click ends a transition; skipping shortens it
    bool effectCut = false;     // `effectcut`: with effect skip, skipping makes it instant
    int32_t effectBlankMs = 0;  // `effectblank`: pause after every transition but type 1
    bool trapArmed = false;     // `trap`/`resume`: a click that ended a transition stays pending
};

TransitionSettings& Transitions();

}  // namespace zent
