#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "include/zent/plugin_entries.h"

namespace zent {

constexpr int kLayerPluginSlotCount = 32;

// The plug-in conventions under the names the engine's call sites use.
using LayerDrawArea = ::DrawArea;
using LayerInitializeEntry = ::LayerInitializeProc;
using LayerFinalizeEntry = ::LayerFinalizeProc;
using LayerTimerEntry = ::LayerTimerProc;
using LayerDrawEntry = ::LayerDrawProc;
using LayerMessageEntry = ::LayerMessageProc;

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

// Calls the Finalize hook of every slot that has one, slot 0 first. Each hook runs at most
// once per binding, so a fatal error raised while the program ends cannot finalize twice.
void FinalizeLayerPlugins();

}  // namespace zent
