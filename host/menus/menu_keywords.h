#pragma once
#include <cstdint>
#include <string_view>

#include "host/core/state/menu_commands.h"

namespace zent {

// The menu command of a keyword of `insertmenu` and the system calls ("RESET", "full", ...),
// in any ASCII case; -1 for a word that names no command.
int FindMenuKeyword(std::string_view word);

}  // namespace zent
