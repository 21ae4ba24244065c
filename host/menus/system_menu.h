#pragma once
#include <cstdint>

#include "host/core/state/menu_state.h"

namespace zent {

// Runs an action of the right-click menu, or (kSystemMenuFromRightClick) what a right click opens.
int ExecSystemMenu(int32_t action);
// The menu is no longer open, whichever way it was left.
void EndSystemMenu();

}  // namespace zent
