// Commands that end the definition block, end the program or restart it.
#include "host/bridge/layer_plugins.h"
#include "host/interpreter/command_families.h"
#include "host/interpreter/dispatcher.h"
#include "host/interpreter/script_text.h"
#include "host/interpreter/startup.h"
#include "host/sound/sound_services.h"

namespace zent {
namespace {

int CommandGame() {
    // Only raises a flag and returns normally; installing a script text lowers it again.
    Script().leaveDefinition = true;
    return 0;
}

int CommandEnd() {
    // Must come first: EndWithWindow destroys the window and ends the program, so nothing after it
    // runs.
    FinalizeLayerPlugins();
    EndWithWindow(0);
}

int CommandDefineReset() {
    StopAllSound(true);
    // Sound stops at once, but the restart is only requested here through the flag.
    Engine().restart = true;
    return 0;
}

constexpr CommandRow kCommonRows[] = {
    {"end", CommandEnd},
    {"definereset", CommandDefineReset},
};

constexpr CommandRow kDefineRows[] = {
    {"game", CommandGame},
};

}  // namespace

void RegisterProgramCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows);
    RegisterCommands(CommandGroup::Define, kDefineRows);
}

}  // namespace zent
