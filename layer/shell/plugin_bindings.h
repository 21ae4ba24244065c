// How the effects plug-in reaches the host and the Lua bridge: it links neither, so the first
// entry call binds their functions by name and every part of the plug-in calls through the
// one record below.
#pragma once

#include <cstdint>
#include <string>

#include "include/zent/host_exports.h"
#include "include/zent/ztlua.h"

namespace zent::morrow {

struct PluginBindings {
    // Host exports, found by name in the running program.
    decltype(&::GetSpriteData) getSpriteData = nullptr;
    decltype(&::ZentGetWindow) zentGetWindow = nullptr;
    decltype(&::ZentGetWindowSize) zentGetWindowSize = nullptr;
    decltype(&::AllocDIB) allocDIB = nullptr;
    decltype(&::FreeDIB) freeDIB = nullptr;
    decltype(&::GetSpriteDIB) getSpriteDIB = nullptr;
    decltype(&::ZentEndAsked) zentEndAsked = nullptr;  // optional

    // Lua bridge entries, found by name in "ztlua.dll".
    ZlPushIntegerProc pushInteger = nullptr;
    ZlPushBooleanProc pushBoolean = nullptr;
    ZlToNumberProc toNumber = nullptr;
    ZlToIntegerProc toInteger = nullptr;
    ZlToStringProc toString = nullptr;
    ZlToBooleanProc toBoolean = nullptr;
    ZlDoStringProc doString = nullptr;
    ZlIsProc isNumber = nullptr;
    ZlIsProc isString = nullptr;
    ZlIsProc isBoolean = nullptr;
    ZlTypeProc type = nullptr;
    ZlPopProc pop = nullptr;
    ZlGetTopProc getTop = nullptr;

    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t screenStride = 0;  // screen width x 3 bytes, padded to a multiple of 4

    // Set once the host and the bridge are bound and the tables are built.
    bool initialized = false;
};

PluginBindings& Bindings();

// The common set-up behind the layer hook Initialize: binds the host and the bridge once, then
// on every call reads the screen size, adds one effect state and builds the kernels' tables.
void InitializePlugin();

// What every Lua-callable export does first: binds and builds everything on the first call
// that finds the host and the Lua bridge; a call that cannot bind leaves it for the next one.
// False while still unbound (the export then does nothing).
bool EnsureInitialized();

// The plug-in's modal error box over the host window: empty caption, OK only. While one box is
// open a second one is not shown and its text is dropped.
void ShowErrorBox(const std::string& cp932Text);

// Forwarders to the bound host exports. An empty sprite (or an unbound host) reads as width 0
// and a cell count of 0.
int HostGetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount);
void HostGetSpriteDIB(int sprite, DibInfo* out);

}  // namespace zent::morrow
