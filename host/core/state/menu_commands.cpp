/*
 * Picks the text speed command; negative indexes count as slow, those above 2 as fast.
 */
#include "host/core/state/menu_commands.h"

namespace zent {

uint16_t TextSpeedCommand(int32_t speedIndex) {
    if (speedIndex <= 0) return menu_command::TextSlow;
    return speedIndex == 1 ? menu_command::TextMiddle : menu_command::TextFast;
}

}  // namespace zent
