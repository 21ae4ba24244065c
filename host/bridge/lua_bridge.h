#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/dispatch/lua_calls.h"
#include "include/zent/ztlua.h"

namespace zent {

// The Lua bridge as the interpreter sees it. It stays unbound until an outside Lua library is
// present; while unbound every callback lookup yields nothing.

// The entries of the outside Lua library; all set while the bridge is bound (`finalize`,
// `isnil` and `setinterrupt` may be missing from a library without them).
struct LuaBridgeEntries {
    ZlInitializeProc initialize = nullptr;
    ZlGetLProc getL = nullptr;
    ZlFinalizeProc finalize = nullptr;
    ZlCallProc call = nullptr;
    ZlErrorProc error = nullptr;
    ZlSetTopProc settop = nullptr;
    ZlGetTopProc gettop = nullptr;
    ZlIsProc isnumber = nullptr;
    ZlIsProc istable = nullptr;
    ZlIsProc isstring = nullptr;
    ZlIsProc isboolean = nullptr;
    ZlIsProc isnil = nullptr;
    ZlToNumberProc tonumber = nullptr;
    ZlToIntegerProc tointeger = nullptr;
    ZlToStringProc tostring = nullptr;
    ZlToBooleanProc toboolean = nullptr;
    ZlPushNumberProc pushnumber = nullptr;
    ZlPushIntegerProc pushinteger = nullptr;
    ZlPushStringProc pushstring = nullptr;
    ZlPushBooleanProc pushboolean = nullptr;
    ZlGetTableProc gettable = nullptr;
    ZlPopProc pop = nullptr;
    ZlDoStringProc dostring = nullptr;
    ZlDoFileTextProc dofiletext = nullptr;
    ZlRegisterProc registerFunction = nullptr;
    ZlGetGlobalProc getglobal = nullptr;
    ZlParamCallProc paramcall = nullptr;
    ZlSetInterruptProc setinterrupt = nullptr;
};

// Looks for the outside Lua library ("ztlua.dll", else "dll\ztlua.dll"), binds it, starts the
// interpreter and registers the host's Lua functions. Binds once per process.
void BindLuaBridge();

const LuaBridgeEntries& LuaEntries();
// Registers every built Lua function of the host (done by BindLuaBridge).
void RegisterLuaFunctions();
// Ends the interpreter when the program ends; the bridge is unbound afterwards.
void FinalizeLuaBridge();

// Runs "system.lua" once in the bound interpreter; false when it fails to run.
bool RunLuaStartScriptOnce();
// "system.lua" from the game folder (the archives are searched once they exist).
std::optional<std::string> ReadLuaStartScript();
// Calls a Lua function by name with no arguments (or one string); false on failure.
bool CallLuaFunction(std::string_view name);
bool CallLuaFunctionWithString(std::string_view name, const std::string& argument);
bool CallLuaFunctionWithInteger(std::string_view name, int32_t argument);
// Runs a piece of Lua text; false when it fails, and always while the bridge is unbound.
bool LuaDoString(const std::string& text);
// Runs the Lua text of a file, whose name its errors then carry; false as LuaDoString.
bool LuaDoFileText(const std::string& text, std::string_view fileName);
// Runs the Lua function a `luasub` made of `word`; false when the word is no Lua command.
// A failing call ends the program.
bool CallLuaCommand(std::string_view word);

// For the end's watch (platform::StalledEndWatch), from its own thread: whether the main thread
// has stayed inside Lua's own code since the last question, and is now held there for good.
bool HoldLuaIfStalled(uint64_t& seen);
// For the end from the watch, from its thread: the commands Lua started that still run end with
// their process groups, which the library's own end never reached.
void EndLuaCommands();
// Before the library may be unloaded: the watch asks no more.
void ForgetLuaHold();

// Calls a Lua function by name with no arguments and one result, keeping the Lua stack as it
// was; whether it returned boolean true, or nothing when the call failed.
std::optional<bool> CallLuaFunctionForBoolean(std::string_view name);

// The end of the program is a C++ exception, which must not pass through Lua's frames: a
// host function called from Lua holds it here and raises a Lua error instead, and the host
// throws it again once the Lua call it made has returned.
void HoldProgramEnd(int exitCode);
void ResumeHeldProgramEnd();

}  // namespace zent
