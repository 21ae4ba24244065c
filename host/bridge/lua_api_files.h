#pragma once
#include <span>
#include <string>
#include <string_view>

#include "host/bridge/lua_api_support.h"

namespace zent {

// Lua text as the compiler must see it: inside a double-quoted literal a two-byte character
// whose second byte is '\' gets that '\' doubled, so the literal keeps the character instead
// of taking the '\' as an escape; carriage returns are dropped everywhere.
std::string FilterLuaSource(std::string_view text);

// ZTOgg*: the outside Ogg player by channel number.
std::span<const LuaFunctionRow> LuaOggFunctions();
// ZTGetFileInfo, ZL_dofile, ZL_dostring, ZL_require and ZL_bind.
std::span<const LuaFunctionRow> LuaFileFunctions();
// The interpreter that loaded the modules ZL_require knows has gone.
void ForgetLoadedLuaModules();

}  // namespace zent
