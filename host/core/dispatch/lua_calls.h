#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zent {

// The Lua functions a game binds to the engine's callbacks (`luacall`) and to its own command
// words (`luasub`).
struct LuaBindings {
    std::map<std::string, std::string, std::less<>> callbacks;
    std::map<std::string, std::string, std::less<>> commands;
};

// `luacall animation`: the callback runs at this interval while the engine waits.
struct LuaAnimationSwitch {
    bool on = false;
    uint32_t interval = 15;  // ms
    uint32_t lastTick = 0;
};

// What the engine below the Lua bridge asks of the game's Lua script. The bridge installs its
// calls at start-up; a call made while no Lua library is bound fails as the bridge's own does.
// Without a bridge every call fails and no start script is found.
struct LuaCalls {
    bool (*command)(std::string_view word) = [](std::string_view) { return false; };  // a `luasub` word ran
    bool (*function)(std::string_view name) = [](std::string_view) { return false; };
    bool (*functionWithInteger)(std::string_view name, int32_t argument) = [](std::string_view, int32_t) {
        return false;
    };
    std::optional<bool> (*functionForBoolean)(std::string_view name) = [](std::string_view) {
        return std::optional<bool>();
    };
    bool (*doString)(const std::string& text) = [](const std::string&) { return false; };
    bool (*runStartScriptOnce)() = [] { return true; };
    std::optional<std::string> (*readStartScript)() = [] { return std::optional<std::string>(); };
};

// Constant-initialised, so the bridge's calls installed by a static initialiser stay put.
struct LuaLinkState {
    LuaCalls calls;
    bool bound = false;  // the Lua library is bound and its state made
    LuaAnimationSwitch animation;
};

// Read on every command word, so the accessor is inline.
namespace detail {
extern LuaLinkState gLuaLinkState;
}  // namespace detail
inline LuaLinkState& LuaLink() { return detail::gLuaLinkState; }
inline bool IsLuaBound() { return LuaLink().bound; }
// What a Lua command met without the Lua library reports, whichever command it is.
inline constexpr const char* kLuaLibraryMissing = "ztlua.dllがありません。";
inline const LuaCalls& Lua() { return LuaLink().calls; }
inline LuaAnimationSwitch& LuaAnimation() { return LuaLink().animation; }

LuaBindings& LuaMaps();
void InstallLuaCalls(const LuaCalls& calls);

// The Lua function bound to a callback key (":end", ":animation", ...) while Lua is bound.
std::optional<std::string> LuaCallbackFor(std::string_view key);

}  // namespace zent
