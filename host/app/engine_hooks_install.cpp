/*
 * Calls one installer per layer in a fixed sequence, graphics first, and the main window's end
 * steps last.
 */
#include "host/app/engine_hooks_install.h"

#include "host/app/startup.h"
#include "host/bridge/bridge_hooks.h"
#include "host/commands/commands_hooks.h"
#include "host/graphics/graphics_hooks.h"
#include "host/menus/menus_hooks.h"
#include "host/saves/saves_hooks.h"
#include "host/sound/sound_hooks.h"

namespace zent {

// `main` calls this before parsing options or opening the display, so no installer may depend on
// either.
void InstallEngineHooks() {
    InstallGraphicsHooks();
    InstallSoundHooks();
    InstallSavesHooks();
    InstallMenusHooks();
    InstallCommandsHooks();
    InstallBridgeHooks();
    InstallMainWindowEndSteps();
}

}  // namespace zent
