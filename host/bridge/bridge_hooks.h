#pragma once

namespace zent {

// The script's Lua, as the engine below the bridge calls it.
void InstallBridgeHooks();

}  // namespace zent
