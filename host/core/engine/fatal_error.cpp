#include "host/core/engine/fatal_error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "host/core/engine/engine_hooks.h"
#include "host/core/engine/engine_state.h"
#include "host/core/script/script_text.h"
#include "platform/system/files.h"
#include "platform/system/instance_lock.h"
#include "platform/system/program_exit.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr int kFatalExitCode = 1;
constexpr int kExcerptLines = 3;

struct FatalErrorState {
    int ztExecCommandStart = -1;
    FatalErrorObserver observer = nullptr;
};

FatalErrorState& State() {
    static FatalErrorState state;
    return state;
}

// Whether the statement under way began on the line that ends at the line feed `feed`: it read
// that line feed itself (a text line does, before it is shown) and did not jump.
bool StatementReadLineFeed(const ScriptCursor& s, int32_t feed) {
    if (feed < s.statementStart || s.At(feed) != '\n') return false;
    return std::find(s.Data() + s.statementStart, s.Data() + feed, '\n') == s.Data() + feed;
}

// The end of the last line that holds anything: behind it lie only the line feeds that join
// the files, those of the absent numbers among them.
int32_t EndOfLastText(const ScriptCursor& s) {
    int32_t end = s.length;
    while (end > 0 && s.At(end - 1) == '\n') --end;
    return end;
}

// The position the reporter and the debug title name: the read position, or while a host
// export runs a command behind the text, the script line that called it. An error found after
// a statement read its line's line feed belongs to that line, not to the next one; one found
// past the last text (the script ran off its end) belongs to the last line of text.
int32_t ReportedPosition(const ScriptCursor& s) {
    const int32_t position = std::min(s.execCallerPosition >= 0 ? s.execCallerPosition : s.position, s.length);
    if (position > EndOfLastText(s)) return EndOfLastText(s);
    return position > 0 && StatementReadLineFeed(s, position - 1) ? position - 1 : position;
}

ScriptPlace ReadPositionPlace(const ScriptCursor& s) { return LocateScriptPosition(ReportedPosition(s)); }

std::string FileAndLine(const ScriptCursor& s) {
    const ScriptPlace place = ReadPositionPlace(s);
    // The containers hold no file boundaries: name the container and the line in its text.
    if (!s.FromTextFiles()) return Format("%s line:%d\n", s.containerName.c_str(), place.textLine);
    // No script file holds any text: the folder where they were looked for is the place.
    if (EndOfLastText(s) == 0) return platform::GameFolderPath() + "\n";
    if (platform::FileExists(Format("%d.txt", place.file))) return Format("%d.txt line:%d\n", place.file, place.line);
    return Format("0%d.txt line:%d\n", place.file, place.line);
}

std::string Excerpt(const ScriptCursor& s, int32_t position) {
    int32_t start = 0;
    int found = 0;
    for (int32_t i = position - 1; i >= 0; --i) {
        if (s.At(i) == '\n' && ++found == kExcerptLines) {
            start = i;
            break;
        }
    }
    int32_t lastNewline = -1;
    for (int32_t i = start; i < position; ++i)
        if (s.At(i) == '\n') lastNewline = i;
    std::string out;
    for (int32_t i = start; i < position; ++i) {
        out += s.At(i);
        if (s.At(i) == '\n') out += i == lastNewline ? '>' : '|';
    }
    return out;
}

}  // namespace

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

void SetZtExecCommandStart(int position) { State().ztExecCommandStart = position; }

void SetFatalErrorObserver(FatalErrorObserver observer) { State().observer = observer; }

std::string BuildFatalErrorText(std::string_view message) {
    const ScriptCursor& s = Script();
    std::string text = std::string(message) + "\n\n";
    if (State().ztExecCommandStart >= 0) {
        return text + SJ("ZTExec呼び出し:") + std::string(s.Data() + State().ztExecCommandStart);
    }
    if (s.text.empty()) return text;
    return text + FileAndLine(s) + Excerpt(s, ReportedPosition(s));
}

void ShowDebugPosition() {
    if (!Engine().debugFlag) return;
    const ScriptPlace place = ReadPositionPlace(Script());
    platform::SetMainWindowTitle(Format("(DebugMode) %d.txt line:%d", place.file, place.line));
}

void FatalScriptError(std::string_view caption, std::string_view message) {
    platform::ReleaseInstanceLock();
    std::string text = BuildFatalErrorText(message);
    RunEndStepsThrough(EndStep::FinishLayerPlugins, true);
    if (State().observer) {
        State().observer(caption, text);
    } else {
        platform::ShowMessageBox(text, caption);
    }
    RunEndStepsThrough(EndStep::StopSound);
    EndWithWindow(kFatalExitCode);
}

void FatalStartupError(std::string_view caption, std::string_view message) {
    if (State().observer) State().observer(caption, message);
    else platform::ShowMessageBox(message, caption);
    platform::ReleaseInstanceLock();
    platform::EndProgram(-1);
}

}  // namespace zent
