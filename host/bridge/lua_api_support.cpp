/*
 * Checks and reads the arguments of the host's Lua functions on the Lua stack and pushes their
 * results, going through the interpreter entries that LuaEntries() supplies. A function checks its
 * arguments first, then reads them, and ends with one of the Return helpers, whose value tells Lua
 * how many results to take. Those helpers empty the stack first, so arguments must have been read
 * by then.
 */
#include "host/bridge/lua_api_support.h"

#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Lua's own tests are loose: a numeric string passes as a number, and a number passes as a string.
bool HasKind(LuaStateHandle L, int index, LuaArg kind) {
    const LuaBridgeEntries& zl = LuaEntries();
    switch (kind) {
        case LuaArg::Number: return zl.isnumber(L, index) != 0;
        case LuaArg::String: return zl.isstring(L, index) != 0;
        case LuaArg::Boolean: return zl.isboolean(L, index) != 0;
        case LuaArg::Table: return zl.istable(L, index) != 0;
    }
    return false;
}

}  // namespace

void CheckLuaArguments(LuaStateHandle L, std::initializer_list<LuaArg> kinds, const char* name,
                       const char* utf8CallForm) {
    int index = 1;
    for (LuaArg kind : kinds) {
        if (!HasKind(L, index++, kind))
            RaiseLuaError(L, std::string(name) + SJ("の引数が間違っています。") + SJ(utf8CallForm));
    }
}

void RaiseLuaError(LuaStateHandle L, const std::string& message) {
    // Passed through "%s" so that a percent sign in the message is not taken for a format.
    LuaEntries().error(L, "%s", message.c_str());
    __builtin_unreachable();
}

void RaiseProgramEnd(LuaStateHandle L) {
    // Lua code that catches this error only delays the end: the host ends the program as
    // soon as the Lua call it made returns.
    LuaEntries().error(L, "%s", "");  // an empty message: unwinding, not a fault to report
    __builtin_unreachable();
}

int32_t LuaIntegerArgument(LuaStateHandle L, int index) { return LuaEntries().tointeger(L, index); }

std::string LuaStringArgument(LuaStateHandle L, int index) {
    // Null, for a value that is no text or number, reads as empty. The copy outlives the stack
    // slot.
    const char* text = LuaEntries().tostring(L, index);
    return text ? std::string(text) : std::string();
}

bool LuaBooleanArgument(LuaStateHandle L, int index) { return LuaEntries().toboolean(L, index) != 0; }

int ReturnNothing(LuaStateHandle L) {
    LuaEntries().settop(L, 0);
    return 0;
}

int ReturnInteger(LuaStateHandle L, int32_t value) {
    LuaEntries().settop(L, 0);
    LuaEntries().pushinteger(L, value);
    return 1;
}

int ReturnIntegers(LuaStateHandle L, std::initializer_list<int32_t> values) {
    LuaEntries().settop(L, 0);
    // Pushed in list order, so the first value is the first result in Lua.
    for (int32_t value : values) LuaEntries().pushinteger(L, value);
    return static_cast<int>(values.size());
}

int ReturnString(LuaStateHandle L, const std::string& text) {
    LuaEntries().settop(L, 0);
    LuaEntries().pushstring(L, text.c_str());
    return 1;
}

int ReturnBoolean(LuaStateHandle L, bool value) {
    LuaEntries().settop(L, 0);
    LuaEntries().pushboolean(L, value ? 1 : 0);
    return 1;
}

}  // namespace zent
