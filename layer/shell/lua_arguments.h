// Reading the arguments of the plug-in's Lua-callable exports through the bound bridge.
#pragma once

#include <string>

#include "layer/shell/plugin_bindings.h"

namespace zent::morrow {

// The integer at `index` when the caller gave a number there, else the fallback.
inline int OptionalInteger(LuaStateHandle L, int index, int fallback) {
    return Bindings().isNumber(L, index) ? Bindings().toInteger(L, index) : fallback;
}

inline float OptionalFloat(LuaStateHandle L, int index, float fallback) {
    return Bindings().isNumber(L, index) ? static_cast<float>(Bindings().toNumber(L, index)) : fallback;
}

inline bool OptionalBoolean(LuaStateHandle L, int index, bool fallback) {
    return Bindings().isBoolean(L, index) ? Bindings().toBoolean(L, index) != 0 : fallback;
}

// The text at `index`; "" when there is none.
inline std::string TextArgument(LuaStateHandle L, int index) {
    const char* text = Bindings().toString(L, index);
    return text ? std::string(text) : std::string();
}

}  // namespace zent::morrow
