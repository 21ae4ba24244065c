#include "fennick/plugin_state.h"

#include <dlfcn.h>

#include "platform/system/dynamic_library.h"
#include "platform/window/message_box.h"

namespace fennick {
namespace {

template <typename Function>
void Bind(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(platform::LibrarySymbol(library, name));
}

// The host's exports live in the running program itself, which stays loaded.
void BindHost(UtilityPluginState& s) {
    void* host = ::dlopen(nullptr, RTLD_LAZY);
    if (!host) return;
    Bind(host, "ZentGetWindowSize", s.zentGetWindowSize);
    Bind(host, "ZentGetWindow", s.zentGetWindow);
    Bind(host, "ZentExecWord", s.zentExecWord);
    Bind(host, "ZentDoEvents", s.zentDoEvents);
    Bind(host, "ZentRefreshWindow", s.zentRefreshWindow);
    Bind(host, "GetSpriteDIB", s.getSpriteDIB);
    Bind(host, "ZentSystemCall", s.zentSystemCall);
    ::dlclose(host);
}

// Like the host, only a game that ships the bridge has Lua: ours beside the engine is there
// for every game. The handle is kept, as releasing it could unmap the operations just bound.
bool BindLuaBridge(UtilityPluginState& s) {
    void* bridge = nullptr;
    for (const char* name : {"ztlua.dll", "dll\\ztlua.dll"}) {
        if (platform::GameShipsLibrary(name) && (bridge = platform::LoadLibrary(name))) break;
    }
    if (!bridge) return false;
    Bind(bridge, "ZL_pushinteger", s.zlPushInteger);
    Bind(bridge, "ZL_pushstring", s.zlPushString);
    Bind(bridge, "ZL_pushboolean", s.zlPushBoolean);
    Bind(bridge, "ZL_tointeger", s.zlToInteger);
    Bind(bridge, "ZL_tostring", s.zlToString);
    Bind(bridge, "ZL_toboolean", s.zlToBoolean);
    Bind(bridge, "ZL_dostring", s.zlDoString);
    Bind(bridge, "ZL_isnil", s.zlIsNil);
    Bind(bridge, "ZL_pop", s.zlPop);
    Bind(bridge, "ZL_gettop", s.zlGetTop);
    Bind(bridge, "ZL_error", s.zlError);
    return true;
}

}  // namespace

UtilityPluginState& State() {
    static UtilityPluginState state;
    return state;
}

int Initialize() {
    UtilityPluginState& s = State();
    BindHost(s);
    // The window commands need the picture's size whether or not the game ships Lua.
    if (s.zentGetWindowSize) s.zentGetWindowSize(&s.screenWidth, &s.screenHeight);
    if (!BindLuaBridge(s)) return 0;
    s.bound = true;
    return 1;
}

void EnsureBound() {
    if (!State().bound) Initialize();
}

void ShowPluginMessage(std::string_view cp932Text) { platform::ShowMessageBox(cp932Text, ""); }

void RunLua(const std::string& chunk) {
    if (State().zlDoString) State().zlDoString(chunk.c_str());
}

}  // namespace fennick
