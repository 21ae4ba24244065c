// Lua functions that read and write the script's numeric and string variables.
#include "host/bridge/lua_api_support.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/variables.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

[[noreturn]] void RaiseRangeError(LuaStateHandle L, const char* utf8Message, int32_t number) {
    RaiseLuaError(L, Format(SJ(utf8Message).c_str(), number));
}

// A string variable out of range is a script error, as the string commands report it; the
// error ends the program before any Lua error could be raised.
int32_t CheckedStringNumber(LuaStateHandle L) {
    const int32_t number = LuaIntegerArgument(L, 1);
    if (!IsVariableNumber(number)) StringVariableRangeError();
    return number;
}

int ZTGetIntValue(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTGetIntValue", "ZTGetIntValue(valuenum)");
    const int32_t number = LuaIntegerArgument(L, 1);
    if (!IsVariableNumber(number))
        RaiseRangeError(L, "ZTGetIntValueの変数番号が有効な領域を超えています。%d", number);
    return ReturnInteger(L, NumberValue(number));
}

int ZTSetIntValue(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number}, "ZTSetIntValue", "ZTSetIntValue(valuenum,value)");
    const int32_t number = LuaIntegerArgument(L, 1);
    const int32_t value = LuaIntegerArgument(L, 2);
    if (!IsVariableNumber(number))
        RaiseRangeError(L, "ZTSetIntValueの変数番号が有効な領域を超えています。%d", number);
    StoreNumber(number, value);
    return ReturnNothing(L);
}

int ZTGetStrValue(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTGetStrValue", "ZTGetStrValue(valuenum)");
    const int32_t number = CheckedStringNumber(L);
    return ReturnString(L, StringValue(number));
}

int ZTSetStrValue(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::String}, "ZTSetStrValue", "ZTSetStrValue(valuenum,str)");
    const int32_t number = CheckedStringNumber(L);
    StoreString(number, LuaStringArgument(L, 2));
    return ReturnNothing(L);
}

constexpr LuaFunctionRow kRows[] = {
    {"ZTSetIntValue", LuaEntry<ZTSetIntValue>},
    {"ZTSetStrValue", LuaEntry<ZTSetStrValue>},
    {"ZTGetIntValue", LuaEntry<ZTGetIntValue>},
    {"ZTGetStrValue", LuaEntry<ZTGetStrValue>},
};

}  // namespace

std::span<const LuaFunctionRow> LuaVariableFunctions() { return kRows; }

}  // namespace zent
