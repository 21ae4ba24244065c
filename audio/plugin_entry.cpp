// The command entry the host's `exec_dll` calls: PLAYEX|bgm|music/bgm01.ogg|1|8000|0|2000.
#include <memory>
#include <string>

#include "audio/command_language.h"
#include "include/zent/plugin_entries.h"

namespace zentrel {
namespace {

// Everything the plug-in keeps between calls. Built on the first command; torn down when
// the library is unloaded or the program ends, which joins the worker and refill threads
// before the code they run goes away.
struct PluginState {
    HostModule host;
    std::unique_ptr<CResourceManagerZentrelExtension> manager;
};

PluginState& Plugin() {
    static PluginState state;
    return state;
}

CResourceManager& Manager() {
    PluginState& state = Plugin();
    if (!state.manager) {
        state.host.Bind();
        state.manager = std::make_unique<CResourceManagerZentrelExtension>(state.host);
    }
    return *state.manager;
}

}  // namespace
}  // namespace zentrel

extern "C" __attribute__((visibility("default"))) int ZentPlugInMain(void*, void*, char* command, int* result, char* text) {
    zentrel::CommandContext context{zentrel::Manager(), zentrel::Plugin().host.doEvents, text};
    const int answer = zentrel::ExecuteCommand(context, command ? command : "");
    if (result) *result = answer;
    return 1;
}
