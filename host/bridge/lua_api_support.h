#pragma once
#include <initializer_list>
#include <span>
#include <string>

#include "host/bridge/lua_bridge.h"
#include "platform/system/program_exit.h"

namespace zent {

// Every Lua function of the host follows one convention: check the arguments by position,
// read them, act, clear the stack, push the results and return their count.

enum class LuaArg { Number, String, Boolean, Table };

// Raises "<name>の引数が間違っています。<callForm>" (callForm in UTF-8) unless every argument
// has its kind; nothing of the function has happened by then.
void CheckLuaArguments(LuaStateHandle L, std::initializer_list<LuaArg> kinds, const char* name,
                       const char* utf8CallForm);
// Raises a Lua error with a code page 932 message; unwinds to the Lua call that ran us.
[[noreturn]] void RaiseLuaError(LuaStateHandle L, const std::string& message);

int32_t LuaIntegerArgument(LuaStateHandle L, int index);
std::string LuaStringArgument(LuaStateHandle L, int index);
bool LuaBooleanArgument(LuaStateHandle L, int index);

// The last step of the convention: the stack is cleared and the results pushed.
int ReturnNothing(LuaStateHandle L);
int ReturnInteger(LuaStateHandle L, int32_t value);
int ReturnIntegers(LuaStateHandle L, std::initializer_list<int32_t> values);
int ReturnString(LuaStateHandle L, const std::string& text);
int ReturnBoolean(LuaStateHandle L, bool value);

[[noreturn]] void RaiseProgramEnd(LuaStateHandle L);

// What ZL_register receives for a host function: the function itself, with the end of the
// program turned into a Lua error on its way out (see HoldProgramEnd).
template <LuaHostFunction Function>
int LuaEntry(LuaStateHandle L) {
    try {
        return Function(L);
    } catch (const platform::ProgramExit& exit) {
        HoldProgramEnd(exit.code);
    }
    RaiseProgramEnd(L);
}

struct LuaFunctionRow {
    const char* name;
    LuaHostFunction function;
};

// The Lua functions of each family, in registration order.
std::span<const LuaFunctionRow> LuaScriptReadingFunctions();
std::span<const LuaFunctionRow> LuaFlowFunctions();
std::span<const LuaFunctionRow> LuaVariableFunctions();
std::span<const LuaFunctionRow> LuaSpriteFunctions();
std::span<const LuaFunctionRow> LuaScreenInputFunctions();
// Every family of the host's Lua functions (those above, the files', the interpolation's and the
// texture layer's), in the order they are registered.
std::span<const std::span<const LuaFunctionRow>> LuaFunctionFamilies();

}  // namespace zent
