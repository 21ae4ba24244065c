#pragma once
#include <string>

#include "host/core/dispatch/interpreter_state.h"

namespace zent {

// Walks the script from the read position (from "*define" in definition mode) until the
// restart flag, the end of the definition block or a handler's return request.
void ExecuteScript(bool defineMode);

// The text of one statement with the variables substituted, as the text window receives it.
std::string CollectTextLine();

}  // namespace zent
