#include "layer/shell/plugin_bindings.h"

#include <dlfcn.h>

#include <initializer_list>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/effect_state.h"
#include "platform/system/dynamic_library.h"
#include "platform/window/message_box.h"

namespace zent::morrow {
namespace {

// Looks entries up by name in one library. Entries that a host or a bridge of another make
// might lack would be called blindly everywhere, so such a library counts as not found.
struct Binder {
    void* library = nullptr;
    bool complete = true;

    template <typename Function>
    void operator()(const char* name, Function& slot) {
        slot = reinterpret_cast<Function>(platform::LibrarySymbol(library, name));
        complete = complete && slot != nullptr;
    }
};

// The host's exports live in the running program itself, which stays loaded.
bool BindHost(PluginBindings& b) {
    Binder bind{::dlopen(nullptr, RTLD_LAZY)};
    if (!bind.library) return false;
    bind("GetSpriteData", b.getSpriteData);
    bind("ZentGetWindow", b.zentGetWindow);
    bind("ZentGetWindowSize", b.zentGetWindowSize);
    bind("AllocDIB", b.allocDIB);
    bind("FreeDIB", b.freeDIB);
    bind("GetSpriteDIB", b.getSpriteDIB);
    // The plug-in's own copy of the platform layer never sees the engine's end signal: the
    // engine answers through this export. A host without it only never asks to give up.
    b.zentEndAsked = reinterpret_cast<decltype(b.zentEndAsked)>(platform::LibrarySymbol(bind.library, "ZentEndAsked"));
    ::dlclose(bind.library);
    return bind.complete;
}

// The bridge's handle is kept: when the game runs without Lua the host holds no reference of
// its own, and releasing ours would unmap the entries just bound.
bool BindLuaBridge(PluginBindings& b) {
    Binder bind;
    for (const char* name : {"ztlua.dll", "dll\\ztlua.dll"}) {
        if ((bind.library = platform::LoadLibrary(name))) break;
    }
    if (!bind.library) return false;
    bind("ZL_pushinteger", b.pushInteger);
    bind("ZL_pushboolean", b.pushBoolean);
    bind("ZL_tonumber", b.toNumber);
    bind("ZL_tointeger", b.toInteger);
    bind("ZL_tostring", b.toString);
    bind("ZL_toboolean", b.toBoolean);
    bind("ZL_dostring", b.doString);
    bind("ZL_isnumber", b.isNumber);
    bind("ZL_isstring", b.isString);
    bind("ZL_isboolean", b.isBoolean);
    bind("ZL_type", b.type);
    bind("ZL_pop", b.pop);
    bind("ZL_gettop", b.getTop);
    return bind.complete;
}

bool& ErrorBoxOpen() {
    static bool open = false;
    return open;
}

}  // namespace

PluginBindings& Bindings() {
    static PluginBindings bindings;
    return bindings;
}

void InitializePlugin() {
    PluginBindings& b = Bindings();
    if (!b.initialized) {
        PluginBindings fresh;
        if (!BindHost(fresh) || !BindLuaBridge(fresh)) return;
        b = fresh;
    }
    b.zentGetWindowSize(&b.screenWidth, &b.screenHeight);
    b.screenStride = kernels::Stride24(b.screenWidth);
    kernels::SetEndQuestion(b.zentEndAsked);
    AppendEffectState();
    kernels::FillGaussianNoiseField(b.screenWidth, b.screenHeight, 0);
    b.initialized = true;
}

bool EnsureInitialized() {
    if (!Bindings().initialized) InitializePlugin();
    return Bindings().initialized;
}

void ShowErrorBox(const std::string& cp932Text) {
    bool& open = ErrorBoxOpen();
    if (open) return;
    open = true;
    platform::ShowMessageBox(cp932Text, "");
    open = false;
}

int HostGetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount) {
    if (Bindings().getSpriteData) return Bindings().getSpriteData(sprite, cellWidth, height, cellCount);
    for (int* out : {cellWidth, height, cellCount})
        if (out) *out = 0;
    return 0;
}

void HostGetSpriteDIB(int sprite, DibInfo* out) {
    if (Bindings().getSpriteDIB) Bindings().getSpriteDIB(sprite, out);
    else out->width = 0;
}

}  // namespace zent::morrow
