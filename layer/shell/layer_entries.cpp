// The layer hooks the host binds by name when a script puts the plug-in into a layer slot.
#include "include/zent/plugin_entries.h"
#include "layer/effects/chain.h"
#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"

// The argument text of the slot means nothing to the plug-in.
extern "C" void Initialize(const char*) { zent::morrow::InitializePlugin(); }

extern "C" void Finalize() { zent::kernels::ReleaseKernelThreads(); }

// Runs the next active layer state over the composed picture; nothing happens until a
// message has recorded effects.
extern "C" void Draw(void* sourceBits, DrawArea* area) {
    zent::morrow::ApplyEffectChain(static_cast<uint8_t*>(sourceBits), area, nullptr);
}
