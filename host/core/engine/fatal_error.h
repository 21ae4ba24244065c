#pragma once
#include <string>
#include <string_view>

namespace zent {

// Reports a script error with the file, line and surrounding lines and ends the program;
// never returns into the failed command.
[[noreturn]] void FatalScriptError(std::string_view caption, std::string_view message);

// The text the reporter shows for `message` at the current read position.
std::string BuildFatalErrorText(std::string_view message);

// In debug mode the main window's title names the file and line of the read position.
void ShowDebugPosition();

// A plain error box before the game runs (first-line errors and the like), then exit code -1.
[[noreturn]] void FatalStartupError(std::string_view caption, std::string_view message);

// Set while a Lua ZTExec call runs: the reporter names the command text instead of a line.
void SetZtExecCommandStart(int position);  // -1 when no ZTExec call runs

// Test seam: the interpreter, graphics and fuzz tests take each report here instead of a
// message box, so that a fatal error is seen, and a fuzz run goes on, without a screen.
using FatalErrorObserver = void (*)(std::string_view caption, std::string_view text);
void SetFatalErrorObserver(FatalErrorObserver observer);

// Formats into a std::string like sprintf, for the engine's message texts.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zent
