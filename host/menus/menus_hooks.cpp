/*
 * Plugs the menu callbacks into shared hook tables by plain assignment, before they are needed.
 */
#include "host/menus/menus_hooks.h"

#include "host/core/engine/engine_hooks.h"
#include "host/menus/debug_trace.h"
#include "host/menus/system_menu.h"

namespace zent {

void InstallMenusHooks() {
    Hooks().systemMenu = ExecSystemMenu;
    InstallDebugTrace();
}

}  // namespace zent
