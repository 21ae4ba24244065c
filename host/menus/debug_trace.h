#pragma once
#include <string>
#include <string_view>

#include "host/core/dispatch/trace_switch.h"

namespace zent {

// "<file>.txt line:<n> 命令:<word>" and the whole script line that holds the read position.
std::string TraceText(std::string_view word);
// Hands the dispatcher and the readers the debug window and the command log to trace into.
void InstallDebugTrace();

}  // namespace zent
