#pragma once
#include <string_view>

namespace zent {

// The virtual key a script names in `checkkey`: one character stands for its own upper-case
// code, the rest come from a small table; 0 (no key) for an empty or unknown name.
int VirtualKeyOfScriptName(std::string_view name);

}  // namespace zent
