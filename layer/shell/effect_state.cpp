/*
 * Keeps the recorded effect lists as fixed arrays with a fill count, inside one shared record
 * built on first use.
 */
#include "layer/shell/effect_state.h"

#include <utility>

namespace zent::morrow {

bool SpriteEffectState::Reset() {
    const bool held = usedCount > 0;
    effectText.clear();
    ClearSlots();
    return held;
}

void SpriteEffectState::ClearSlots() {
    // Later slots keep their old contents until Append overwrites them; usedCount marks what
    // counts.
    slots[0] = EffectSlot{};
    usedCount = 0;
}

bool SpriteEffectState::Append(EffectSlot slot) {
    if (usedCount >= kMaxRecordedSlots) return false;
    slots[usedCount++] = std::move(slot);
    return true;
}

EffectStates& EffectStateRecord() {
    static EffectStates record;
    return record;
}

SpriteEffectState& AppendEffectState() { return EffectStateRecord().states.emplace_back(); }

}  // namespace zent::morrow
