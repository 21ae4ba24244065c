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

// Reads the effect argument at the read position: "number" names a defined effect, while
// "type,duration[,image]" gives one directly. Composes the whole screen and brings it on with
// that transition; the number 0 alone leaves the screen as it is.
int ApplyEffectArg();

}  // namespace zent
