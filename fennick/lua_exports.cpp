// The names under which scripts bind the plug-in's Lua functions with `ZL_bind`.
#include <type_traits>

#include "fennick/lua_calls.h"
#include "fennick/lua_functions.h"
#include "fennick/script_hosting.h"

// Turns each service function into a C export that Lua can call. The macro defines an unmangled,
// visible function that passes the Lua state and the service to CallFromLua, which binds the
// plug-in if needed, runs the service and returns how many values it pushed. The static_assert
// stops the build if an export no longer has the signature Lua binding expects.
#define FENNICK_LUA_EXPORT(exportName, function)                                             \
    extern "C" __attribute__((visibility("default"))) int exportName(LuaStateHandle L) {     \
        return fennick::CallFromLua(L, function);                                            \
    }                                                                                        \
    static_assert(std::is_same_v<decltype(&exportName), LuaHostFunction>);

// The first argument is the symbol scripts ask for, so changing it breaks their binding; the
// function behind it can be renamed freely.
FENNICK_LUA_EXPORT(spexist, fennick::LuaSpriteExists)
FENNICK_LUA_EXPORT(setclip, fennick::LuaSetClipboard)
FENNICK_LUA_EXPORT(getclip, fennick::LuaGetClipboard)
FENNICK_LUA_EXPORT(getfennickrate, fennick::LuaGetRate)
FENNICK_LUA_EXPORT(selectfile, fennick::LuaSelectFile)
FENNICK_LUA_EXPORT(selectfolder, fennick::LuaSelectFolder)
FENNICK_LUA_EXPORT(getfiletime, fennick::LuaGetFileTime)
FENNICK_LUA_EXPORT(choosecolor, fennick::LuaChooseColour)
FENNICK_LUA_EXPORT(setpriority, fennick::LuaSetPriority)
FENNICK_LUA_EXPORT(getmacaddress, fennick::LuaGetMacAddress)
FENNICK_LUA_EXPORT(ZTGetKey_ztfennick, fennick::LuaGetKey)
FENNICK_LUA_EXPORT(ZTGetClick_ztfennick, fennick::LuaGetClick)
FENNICK_LUA_EXPORT(ZTGetMouse_ztfennick, fennick::LuaGetMouse)
FENNICK_LUA_EXPORT(ZTZTcaption_ztfennick, fennick::LuaSetCaption)
FENNICK_LUA_EXPORT(mkpath, fennick::LuaMakePath)
FENNICK_LUA_EXPORT(getexepath, fennick::LuaGetExecutablePath)
FENNICK_LUA_EXPORT(shellex, fennick::LuaShellExecute)
FENNICK_LUA_EXPORT(vbsexec, fennick::LuaRunSystemScript)
