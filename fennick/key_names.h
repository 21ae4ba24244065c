#pragma once
#include <string_view>

namespace fennick {

// The virtual key a key name stands for: the names of the table, else the key of a one-letter
// name; 0 for a name that stands for no key (longer unknown names, or "F1": names are exact).
int VirtualKeyOfName(std::string_view name);

// True when any of the comma-separated key names is held while the game window has the focus.
bool KeyStateByNames(std::string_view names);

}  // namespace fennick
