/*
 * Holds the table of numbered effects and brings the composed screen on through one of them.
 * EffectOfSlot hands out a copy of an entry, and ShowWithEffect composes first and then runs the
 * transition, with the shared transitionRunning flag set across both steps.
 */
#include "host/graphics/effect_args.h"

#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/transitions.h"

namespace zent {
namespace {

// Composition skips layer sprites that ask not to be drawn while a transition runs.
class TransitionRunningScope {
public:
    TransitionRunningScope() { Composition().transitionRunning = true; }
    ~TransitionRunningScope() { Composition().transitionRunning = false; }
    TransitionRunningScope(const TransitionRunningScope&) = delete;
    TransitionRunningScope& operator=(const TransitionRunningScope&) = delete;
};

}  // namespace

EffectSlots::EffectSlots() { slots[kEffectInstant].type = kEffectInstant; }

EffectSlots& DefinedEffects() {
    static EffectSlots table;
    return table;
}

DefinedEffect EffectOfSlot(int32_t number) {
    // Numbers such as -1 or 256 give a default effect, of type -1 and duration 0, rather than an
    // index outside the table.
    if (number < 0 || number >= kEffectSlotCount) return DefinedEffect{};
    return DefinedEffects().slots[static_cast<size_t>(number)];
}

void ShowWithEffect(const DefinedEffect& effect) {
    TransitionRunningScope running;
    {
        // The inner block ends this object's life before RunTransition starts, so it spans the
        // composition alone.
        const ScreenFollowsRedraw follow(ShowsAtOnce(effect.image, effect.type));
        ComposeScreen(nullptr);
    }
    RunTransition(effect.image, effect.type, effect.duration, nullptr);
}

}  // namespace zent
