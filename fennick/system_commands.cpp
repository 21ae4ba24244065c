// System commands: the command line, the run-time locale, dropped files and results set by the
// script itself (the file and colour dialogs are in choosers.cpp).
#include <clocale>
#include <string>

#include "fennick/commands.h"
#include "fennick/plugin_state.h"
#include "platform/system/codepage.h"
#include "platform/system/command_line.h"
#include "platform/window/top_windows.h"

namespace fennick {
namespace {

// Everything after the second comma up to the first line break; empty with fewer commas.
std::string_view TextAfterSecondComma(std::string_view text) {
    size_t position = 0;
    for (int comma = 0; comma < 2; ++comma) {
        const size_t found = text.find(',', position);
        if (found == std::string_view::npos) return {};
        position = found + 1;
    }
    const std::string_view tail = text.substr(position);
    return tail.substr(0, tail.find_first_of("\r\n"));
}

}  // namespace

void CommandGetCommandLine(const Command& c) {
    WriteReturnText(c.returnText, platform::Utf8ToCp932(platform::ProgramCommandLine()));
}

// A name the run-time does not know leaves the locale as it was; the script learns nothing.
void CommandSetLocale(const Command& c) {
    std::setlocale(LC_ALL, c.Field(1).c_str());
    *c.returnValue = 1;
}

// Set before `makewindow`, the flag is applied when the second window is made.
void CommandDropFile(const Command& c) {
    UtilityPluginState& s = State();
    s.acceptDroppedFiles = c.FlagSet(1) ? 1 : 0;
    if (s.windowSetUp) platform::AcceptDroppedFiles(s.pluginWindow, s.acceptDroppedFiles != 0);
}

void CommandSetReturn(const Command& c) {
    *c.returnValue = ReadNumber(c.Field(1));
    WriteReturnText(c.returnText, TextAfterSecondComma(c.text));
}

}  // namespace fennick
