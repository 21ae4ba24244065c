/*
 * Holds the two menu states: a global for inline access, a static built on first call.
 */
#include "host/core/state/menu_state.h"

namespace zent {

namespace detail {
SystemMenuState gSystemMenuState;
}  // namespace detail

SaveMenuSettings& SaveMenu() {
    static SaveMenuSettings settings;
    return settings;
}

}  // namespace zent
