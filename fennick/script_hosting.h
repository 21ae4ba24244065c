#pragma once
// `vbsexec`: script text for the system's VBScript or JScript engine.
#include "fennick/lua_calls.h"

namespace fennick {

void LuaRunSystemScript(LuaCall& call);

}  // namespace fennick
