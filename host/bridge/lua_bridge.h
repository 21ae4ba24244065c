#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zent {

// The Lua bridge as the interpreter sees it. It stays unbound until an outside Lua library is
// present; while unbound every callback lookup yields nothing.

// Looks for the outside Lua library ("ztlua.dll", else "dll\ztlua.dll") and binds it.
void BindLuaBridge();
bool IsLuaBound();

// The Lua function bound to a callback key (":reset", ":tag", ...), or nothing.
std::optional<std::string> LuaCallbackFor(std::string_view key);
// Runs "system.lua" once per process; false when it fails to run.
bool RunLuaStartScriptOnce();
// "system.lua" from the game folder (the archives are searched once they exist).
std::optional<std::string> ReadLuaStartScript();
// Calls a Lua function by name with no arguments (or one string); false on failure.
bool CallLuaFunction(std::string_view name);
bool CallLuaFunctionWithString(std::string_view name, const std::string& argument);
bool CallLuaFunctionWithInteger(std::string_view name, int32_t argument);
// Runs a piece of Lua text; false when it fails, and always while the bridge is unbound.
bool LuaDoString(const std::string& text);
// Runs the Lua function a `luasub` made of `word`; false when the word is no Lua command.
// A failing call ends the program.
bool CallLuaCommand(const std::string& word);

// Calls a Lua function by name with no arguments and one result, keeping the Lua stack as it
// was; whether it returned boolean true, or nothing when the call failed.
std::optional<bool> CallLuaFunctionForBoolean(std::string_view name);

// The Lua animation call of the animation step, switched by the Lua API.
struct LuaAnimationSwitch {
    bool on = false;
    uint32_t interval = 15;  // ms
    uint32_t lastTick = 0;
};
LuaAnimationSwitch& LuaAnimation();

}  // namespace zent
