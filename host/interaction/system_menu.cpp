#include "host/interaction/system_menu.h"

namespace zent {

SystemMenuState& SystemMenu() {
    static SystemMenuState state;
    return state;
}

// The on-screen menu and its actions come with the menus; until then a right click opens nothing.
int ExecSystemMenu(int32_t) { return 0; }

}  // namespace zent
