// The list-table plug-in's one export, called by the host's `exec_dll`.
#include <exception>
#include <type_traits>

#include "grillo/grillo_commands.h"
#include "include/zent/plugin_entries.h"

extern "C" __attribute__((visibility("default"))) int ZentPlugInMain(void* hostInstance, void* mainWindow,
                                                                      char* commandText, int* returnValue,
                                                                      char* returnText) {
    (void)hostInstance;
    (void)mainWindow;  // every table lies on the game picture, the one window there is
    try {
        return grillo::RunCommand(commandText, returnValue, returnText);
    } catch (const std::exception&) {
        return 0;  // nothing may unwind into the host; the command is simply not carried out
    }
}

static_assert(std::is_same_v<decltype(&ZentPlugInMain), ZentPlugInMainProc>);

// The host unloads its plug-ins before it ends, while the widget layer the tables belong to
// still stands; after that nothing could reach them any more.
__attribute__((destructor)) static void ReleaseTablesOnUnload() { grillo::ReleaseState(); }
