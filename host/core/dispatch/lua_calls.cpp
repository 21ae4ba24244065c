/*
 * Holds the engine's link to the game's Lua script: the installed calls and the maps of bound
 * names.
 */
#include "host/core/dispatch/lua_calls.h"

namespace zent {

namespace detail {
constinit LuaLinkState gLuaLinkState;
}  // namespace detail

LuaBindings& LuaMaps() {
    static LuaBindings bindings;
    return bindings;
}

void InstallLuaCalls(const LuaCalls& calls) { LuaLink().calls = calls; }

// Returns a copy of the name, so later changes to the map cannot touch it.
std::optional<std::string> LuaCallbackFor(std::string_view key) {
    if (!IsLuaBound()) return std::nullopt;
    const auto& callbacks = LuaMaps().callbacks;
    auto it = callbacks.find(key);
    if (it == callbacks.end()) return std::nullopt;
    return it->second;
}

}  // namespace zent
