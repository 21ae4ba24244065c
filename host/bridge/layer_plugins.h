#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zent {

constexpr int kLayerPluginSlotCount = 32;

// The composition rectangle a layer's Draw hook receives: left, top, right + 1, bottom + 1.
struct LayerDrawArea {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Entry points of a layer plug-in, bound by name from the DLL `setlayer` names.
using LayerInitializeEntry = void (*)(const char* argText);
using LayerFinalizeEntry = void (*)();
using LayerTimerEntry = int (*)();
using LayerDrawEntry = void (*)(void* sourceBits, LayerDrawArea* area);
using LayerMessageEntry = int (*)(const char* text, int* returnValue, char* returnText);

// One layer slot; a null hook is skipped wherever the host would call it.
struct LayerPluginRecord {
    int32_t interval = 0;      // timer interval in ms; 0 = no timer
    uint32_t lastTick = 0;     // clock of the last Timer call
    int32_t drawSuppress = 0;  // set: no Draw while an effect argument's transition runs
    LayerInitializeEntry initialize = nullptr;
    LayerFinalizeEntry finalize = nullptr;
    LayerDrawEntry draw = nullptr;
    LayerTimerEntry timer = nullptr;
    LayerMessageEntry message = nullptr;
    std::string argText;
};

std::array<LayerPluginRecord, kLayerPluginSlotCount>& LayerPlugins();

// The slot a sprite tag "*n" names; nothing for other tags and for numbers without a slot.
std::optional<int> LayerSlotOfTag(std::string_view tag);

// Calls the Finalize hook of every slot that has one, slot 0 first.
void FinalizeLayerPlugins();

}  // namespace zent
