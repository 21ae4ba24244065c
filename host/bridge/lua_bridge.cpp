#include "host/bridge/lua_bridge.h"

#include "host/bridge/lua_maps.h"
#include "host/graphics/archives/archives.h"
#include "platform/system/files.h"
#include "platform/system/program_exit.h"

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

std::optional<std::string> LuaCallbackFor(std::string_view key) {
    if (!Bridge().bound) return std::nullopt;
    const auto& callbacks = LuaMaps().callbacks;
    auto it = callbacks.find(key);
    if (it == callbacks.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ReadLuaStartScript() {
    if (std::optional<std::string> onDisk = platform::ReadWholeFile("system.lua")) return onDisk;
    std::optional<std::vector<uint8_t>> archived = ReadArchivedFile("system.lua");
    if (!archived) return std::nullopt;
    return std::string(archived->begin(), archived->end());
}

bool RunLuaStartScriptOnce() {
    if (!Bridge().bound || Bridge().startScriptRan) return true;
    Bridge().startScriptRan = true;
    return true;
}

bool CallLuaFunction(std::string_view) { return false; }

bool CallLuaFunctionWithString(std::string_view, const std::string&) { return false; }

bool CallLuaFunctionWithInteger(std::string_view, int32_t) { return false; }

bool LuaDoString(const std::string&) { return false; }

bool CallLuaCommand(const std::string& word) {
    const auto& commands = LuaMaps().commands;
    auto it = commands.find(word);
    if (it == commands.end()) return false;
    if (!CallLuaFunction(it->second)) platform::EndProgram(-1);
    return true;
}

std::optional<bool> CallLuaFunctionForBoolean(std::string_view) { return std::nullopt; }

LuaAnimationSwitch& LuaAnimation() {
    static LuaAnimationSwitch state;
    return state;
}

}  // namespace zent
