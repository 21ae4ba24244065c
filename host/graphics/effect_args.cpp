#include "host/graphics/effect_args.h"

#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/transitions.h"
#include "host/core/command_arguments.h"
#include "host/core/readers.h"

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

// A number outside the table is an effect the script cannot have defined.
DefinedEffect EffectOfSlot(int32_t number) {
    if (number < 0 || number >= kEffectSlotCount) return DefinedEffect{};
    return DefinedEffects().slots[static_cast<size_t>(number)];
}

}  // namespace

EffectSlots::EffectSlots() { slots[kEffectInstant].type = kEffectInstant; }

EffectSlots& DefinedEffects() {
    static EffectSlots table;
    return table;
}

int ApplyEffectArg() {
    TransitionRunningScope running;
    const int32_t number = ReadIntExpr();
    DefinedEffect effect;
    if (StepOverListComma()) {
        effect.type = number;
        effect.duration = ReadIntExpr();
        if (StepOverListComma()) effect.image = ReadStrExpr();
    } else {
        if (number == kEffectNone) return 0;
        effect = EffectOfSlot(number);
    }
    {
        const ScreenFollowsRedraw follow(ShowsAtOnce(effect.image, effect.type));
        ComposeScreen(nullptr);
    }
    RunTransition(effect.image, effect.type, effect.duration, nullptr);
    return 0;
}

}  // namespace zent
