#pragma once
#include <string>
#include <string_view>

#include "host/interaction/program_dialogs.h"

namespace zent {

struct DebugTraceState {
    bool commandLog = false;  // `debuglog`: every command goes to "debuglog.txt"
};

// Read on every statement and every variable read, so the accessor is inline.
namespace detail {
extern DebugTraceState gDebugTraceState;
}  // namespace detail
inline DebugTraceState& DebugTrace() { return detail::gDebugTraceState; }

// Commands are traced while the debug window is open or the command log is on. Asked for every
// command and variable read, so it is inline.
inline bool TraceOn() { return DebugTrace().commandLog || DebugWindowOpen(); }

// "<file>.txt line:<n> 命令:<word>" and the whole script line that holds the read position.
std::string TraceText(std::string_view word);
// Called by the dispatcher for each command while tracing: the window shows the trace, the
// log keeps it.
void TraceCommand(std::string_view word);

// The expression readers' trace of each variable, array element, alias and bracketed value
// they read ("数字変数%1へアクセス：値5" and its kin) while tracing: the window adds the line to
// the command's trace, the log keeps it.
void TraceValue(const std::string& cp932Line);

void RegisterDebugTraceCommands();

}  // namespace zent
