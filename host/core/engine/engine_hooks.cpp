#include "host/core/engine/engine_hooks.h"

namespace zent {

namespace detail {
// Constant-initialised, so that the hooks hold their defaults before any code runs; the higher
// layers install theirs through InstallEngineHooks at start-up.
constinit EngineHooks gEngineHooks;
}  // namespace detail

namespace {

void RunEndStep(EndStep step) {
    if (void (*run)() = Hooks().endSteps[static_cast<size_t>(step)]) run();
}
}  // namespace

void RunEndStepAlone(EndStep step) { RunEndStep(step); }

void RunEndStepsThrough(EndStep last, bool fatalError) {
    EngineHooks& hooks = Hooks();
    // A plain end passed the error save by; a fatal error met later in it (the ":end" callback
    // failing while the window closes) still saves the game for the player to resume.
    if (fatalError && hooks.errorSavePassed) {
        hooks.errorSavePassed = false;
        RunEndStep(EndStep::SaveForError);
    }
    // Taken before it runs: a step that ends in a fatal error comes back here and must not run again.
    while (hooks.endStepsTaken <= static_cast<size_t>(last)) {
        const auto step = static_cast<EndStep>(hooks.endStepsTaken++);
        if (step == EndStep::SaveForError && !fatalError) {
            hooks.errorSavePassed = true;
            continue;
        }
        RunEndStep(step);
    }
}

}  // namespace zent
