#include "host/bridge/lua_bridge.h"

#include "platform/system/files.h"

namespace zent {
namespace {

struct LuaBridgeState {
    bool bound = false;
    bool startScriptRan = false;
};

LuaBridgeState& Bridge() {
    static LuaBridgeState state;
    return state;
}

}  // namespace

void BindLuaBridge() {
    // The outside Lua library is not part of this build yet, so the bridge stays unbound and
    // games run without their Lua callbacks.
    Bridge().bound = false;
}

bool IsLuaBound() { return Bridge().bound; }

std::optional<std::string> LuaCallbackFor(std::string_view) { return std::nullopt; }

std::optional<std::string> ReadLuaStartScript() { return platform::ReadWholeFile("system.lua"); }

bool RunLuaStartScriptOnce() {
    if (!Bridge().bound || Bridge().startScriptRan) return true;
    Bridge().startScriptRan = true;
    return true;
}

bool CallLuaFunction(std::string_view) { return false; }

bool CallLuaFunctionWithString(std::string_view, const std::string&) { return false; }

bool CallLuaCommand(const std::string&) { return false; }

void FinalizeLayerPlugins() {}

}  // namespace zent
