#include "host/menus/debug_trace.h"

#include <algorithm>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/script_text.h"
#include "host/menus/program_dialogs.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr std::string_view kDebugLogName = "debuglog.txt";

// From the byte after the previous line feed up to and including the next one (or the end).
std::string_view ScriptLineAround(int32_t position) {
    const ScriptCursor& s = Script();
    const std::string_view text(s.Data(), static_cast<size_t>(s.length));
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), text.size());
    const size_t previous = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const size_t start = previous == std::string_view::npos ? 0 : previous + 1;
    const size_t next = text.find('\n', at);
    const size_t end = next == std::string_view::npos ? text.size() : next + 1;
    return text.substr(start, end - start);
}

// The log is appended to, line by line, as a trace is: a torn last line is all a crash can
// cost, so it does not go through a temporary file like the player's data.
void AppendToDebugLog(std::string_view text) { platform::AppendToFile(kDebugLogName, text); }

}  // namespace

std::string TraceText(std::string_view word) {
    const int32_t position = Script().position;
    const ScriptPlace place = LocateScriptPosition(std::min(position, Script().length));
    return Format(SJ("%d.txt line:%d 命令:%s\r\n> ").c_str(), place.file, place.line, std::string(word).c_str()) +
           std::string(ScriptLineAround(position));
}

namespace {

// While tracing, the window shows each command's trace and the log keeps it; the expression
// readers' lines for each value they read ("数字変数%1へアクセス：値5" and its kin) join the
// command's trace.
void TraceCommandToWindowAndLog(std::string_view word) {
    const std::string text = TraceText(word);
    ShowDebugTrace(text);
    if (DebugTrace().commandLog) AppendToDebugLog(text + "\r\n");
}

void TraceValueToWindowAndLog(const std::string& cp932Line) {
    AddDebugTraceLine(cp932Line);
    if (DebugTrace().commandLog) AppendToDebugLog(cp932Line + "\r\n");
}

}  // namespace

void InstallDebugTrace() {
    TraceSwitch& trace = DebugTrace();
    trace.windowOpen = DebugWindowOpen;
    trace.command = TraceCommandToWindowAndLog;
    trace.value = TraceValueToWindowAndLog;
}

}  // namespace zent
