// The utility plug-in's exports, called by the host's `exec_dll` and bound into Lua.
#include <type_traits>

#include "fennick/command_entry.h"
#include "fennick/plugin_state.h"
#include "include/zent/plugin_entries.h"

extern "C" __attribute__((visibility("default"))) int ZentPlugInMain(void* hostInstance, void* mainWindow,
                                                                      char* commandText, int* returnValue,
                                                                      char* returnText) {
    (void)hostInstance;
    (void)mainWindow;  // the game window is the one window there is; the platform layer holds it
    return fennick::RunCommand(commandText, returnValue, returnText);
}

extern "C" __attribute__((visibility("default"))) int Initialize(const char* text) {
    (void)text;
    return fennick::Initialize();
}

static_assert(std::is_same_v<decltype(&ZentPlugInMain), ZentPlugInMainProc>);
