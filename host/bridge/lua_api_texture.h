#pragma once
#include <span>

#include "host/bridge/lua_api_support.h"

namespace zent {

// The texture layer's Lua functions (ZTD...), in registration order.
std::span<const LuaFunctionRow> LuaTextureFunctions();
// Forgets the procedures ZTDDLL registered (done whenever the Lua functions are registered).
void ClearTextureProcedures();

}  // namespace zent
