// Commands that end the program or restart it.
#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/engine_state.h"
#include "host/graphics/layer_plugins.h"
#include "host/sound/sound_services.h"

namespace zent {
namespace {

// Finalizes the layer plug-ins before ending, since EndWithWindow does not come back. A definition
// reset instead stops the sound, sets the engine's restart flag and returns normally, leaving the
// restart to whoever reads the flag.
int CommandEnd() {
    FinalizeLayerPlugins();
    EndWithWindow(0);
}

int CommandDefineReset() {
    StopAllSound(true);
    Engine().restart = true;
    return 0;
}

constexpr CommandRow kCommonRows[] = {
    {"end", CommandEnd},
    {"definereset", CommandDefineReset},
};

}  // namespace

void RegisterProgramCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows);
}

}  // namespace zent
