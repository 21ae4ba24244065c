#pragma once
#include <string>
#include <string_view>

namespace zent {

struct DebugTraceState {
    bool commandLog = false;  // `debuglog`: every command goes to "debuglog.txt"
};

DebugTraceState& DebugTrace();

// "<file>.txt line:<n> 命令:<word>" and the whole script line that holds the read position.
std::string TraceText(std::string_view word);
// Called by the dispatcher for each command while the debug window is open or the command
// log is on: the window shows the trace, the log keeps it.
void TraceCommand(std::string_view word);

void RegisterDebugTraceCommands();

}  // namespace zent
