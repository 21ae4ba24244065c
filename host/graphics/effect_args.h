#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zent {

// Slots 2..255 are filled by the `effect` definition command; 0 means "no screen update" and
// 1 the instant copy. A slot the script never defined runs as an undefined transition.
constexpr int kEffectSlotCount = 256;
constexpr int kFirstDefinableEffectSlot = 2;

struct DefinedEffect {
    int32_t type = -1;  // an EffectType; -1 until defined
    int32_t duration = 0;
    std::string image;  // rule image of types 15 and 18, effect text of type 99
};

struct EffectSlots {
    std::array<DefinedEffect, kEffectSlotCount> slots;
    EffectSlots();
};

EffectSlots& DefinedEffects();

// The effect a number names; a number outside the table is an effect the script cannot have
// defined.
DefinedEffect EffectOfSlot(int32_t number);

// Composes the whole screen and brings it on with the effect's transition.
void ShowWithEffect(const DefinedEffect& effect);

}  // namespace zent
