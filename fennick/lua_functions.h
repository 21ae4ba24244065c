#pragma once
// The small services a game reaches as Lua functions once it has bound them with `ZL_bind`.
#include "fennick/lua_calls.h"

namespace fennick {

void LuaSpriteExists(LuaCall& call);      // spexist
void LuaSetClipboard(LuaCall& call);      // setclip
void LuaGetClipboard(LuaCall& call);      // getclip
void LuaGetRate(LuaCall& call);           // getfennickrate
void LuaSelectFile(LuaCall& call);        // selectfile (choosers.cpp)
void LuaSelectFolder(LuaCall& call);      // selectfolder (choosers.cpp)
void LuaGetFileTime(LuaCall& call);       // getfiletime
void LuaChooseColour(LuaCall& call);      // choosecolor (choosers.cpp)
void LuaSetPriority(LuaCall& call);       // setpriority
void LuaGetMacAddress(LuaCall& call);     // getmacaddress
void LuaGetKey(LuaCall& call);            // ZTGetKey_ztfennick
void LuaGetClick(LuaCall& call);          // ZTGetClick_ztfennick
void LuaGetMouse(LuaCall& call);          // ZTGetMouse_ztfennick
void LuaSetCaption(LuaCall& call);        // ZTZTcaption_ztfennick
void LuaMakePath(LuaCall& call);          // mkpath
void LuaGetExecutablePath(LuaCall& call); // getexepath
void LuaShellExecute(LuaCall& call);      // shellex

}  // namespace fennick
