#include "host/graphics/layer_plugins.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "host/core/engine/engine_hooks.h"
#include "host/graphics/graphics_hooks.h"

namespace zent {

std::array<LayerPluginRecord, kLayerPluginSlotCount>& LayerPlugins() {
    static std::array<LayerPluginRecord, kLayerPluginSlotCount> slots;
    return slots;
}

std::optional<int> LayerSlotOfTag(std::string_view tag) {
    if (tag.empty() || tag.front() != '*') return std::nullopt;
    // Scripts wrote "*3"; a tag without digits after the '*' is layer 0, as it always read.
    int slot = 0;
    const std::from_chars_result read = std::from_chars(tag.data() + 1, tag.data() + tag.size(), slot);
    if (read.ec == std::errc::result_out_of_range || slot < 0 || slot >= kLayerPluginSlotCount) return std::nullopt;
    return slot;
}

void FinalizeLayerPlugins() {
    // The hook is taken out before the call: a Finalize that ends in a fatal error comes back
    // here through the error reporter and must not run again.
    for (LayerPluginRecord& slot : LayerPlugins())
        if (LayerFinalizeEntry finalize = std::exchange(slot.finalize, nullptr)) finalize();
}

void InstallGraphicsHooks() { InstallEndStep(EndStep::FinishLayerPlugins, FinalizeLayerPlugins); }

}  // namespace zent
