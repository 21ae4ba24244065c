#pragma once
#include <span>

#include "host/bridge/lua_api_support.h"

namespace zent {

// ZTLinear, ZTDefSpline and ZTSpline: straight-line interpolation and natural cubic splines
// kept in 256 numbered slots for the life of the process (a game reset keeps them).
std::span<const LuaFunctionRow> LuaInterpolationFunctions();

}  // namespace zent
