#include "host/core/engine/engine_hooks.h"

namespace zent {

namespace detail {
// Constant-initialised, so that the hooks hold their defaults before any code runs; the higher
// layers install theirs through InstallEngineHooks at start-up.
constinit EngineHooks gEngineHooks;
}  // namespace detail

void RunEndStepsThrough(EndStep last, bool fatalError) {
    EngineHooks& hooks = Hooks();
    // Taken before it runs: a step that ends in a fatal error comes back here and must not run again.
    while (hooks.endStepsTaken <= static_cast<size_t>(last)) {
        const auto step = static_cast<EndStep>(hooks.endStepsTaken++);
        if (step == EndStep::SaveForError && !fatalError) continue;
        if (void (*run)() = hooks.endSteps[static_cast<size_t>(step)]) run();
    }
}

}  // namespace zent
