#pragma once
#include <string>
#include <string_view>

namespace zent {

// The command trace: asked for every command and every variable read. The debug window and
// the log that show it belong to the program dialogs, which install themselves here.
struct TraceSwitch {
    bool commandLog = false;  // `debuglog`: every command goes to "debuglog.txt"
    // Set once the debug window has been made: until then no statement asks whether it is open.
    bool windowMade = false;
    bool (*windowOpen)() = [] { return false; };
    void (*command)(std::string_view word) = [](std::string_view) {};
    // A variable, array element, alias or bracketed value an expression read.
    void (*value)(const std::string& cp932Line) = [](const std::string&) {};
};

// Read on every statement and every variable read, so the accessor is inline.
namespace detail {
extern TraceSwitch gTraceSwitch;
}  // namespace detail
inline TraceSwitch& DebugTrace() { return detail::gTraceSwitch; }

// Commands are traced while the debug window is open or the command log is on.
inline bool TraceOn() {
    const TraceSwitch& trace = DebugTrace();
    return trace.commandLog || (trace.windowMade && trace.windowOpen());
}
inline void TraceCommand(std::string_view word) { DebugTrace().command(word); }
inline void TraceValue(const std::string& cp932Line) { DebugTrace().value(cp932Line); }

}  // namespace zent
