#pragma once
#include <cstdint>

#include "host/core/engine/engine_state.h"
#include "host/core/state/menu_commands.h"
#include "platform/window/window.h"

namespace zent {

// Start-up passes and the game loop; ends only by ending the program.
[[noreturn]] void RunEngine();
void ReadConfigFile();

intptr_t MainWndProc(const platform::Message& message);
// The end steps the main window owns: the script's end callback, the outside libraries, the menu.
void InstallMainWindowEndSteps();

}  // namespace zent
