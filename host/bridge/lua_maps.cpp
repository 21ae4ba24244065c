/*
 * Hands every caller the same mutable binding maps, created empty on first call.
 */
#include "host/bridge/lua_maps.h"

namespace zent {

LuaBindings& LuaMaps() {
    static LuaBindings bindings;
    return bindings;
}

}  // namespace zent
