// The utility plug-in's command strings, each input line one command run through the entry
// against a headless game window of 800 x 600 and a host that records what it is asked. Its
// dialogs are answered by scripted input (the first byte picks whether the first answer is
// OK). Every input must run, be refused or end in the plug-in's error box; never a crash, a
// read out of bounds or a dialog that never ends.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fennick/command_entry.h"
#include "fennick/list_tables.h"
#include "fennick/plugin_state.h"
#include "include/zent/plugin_entries.h"
#include "platform/automation/scripted_input.h"
#include "platform/system/clock.h"
#include "platform/system/program_exit.h"
#include "platform/widgets/gui.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kScriptedAnswers = 16;

void GameWindowSize(int* width, int* height) {
    *width = 800;
    *height = 600;
}
int ExecWord(const char*) { return 0; }
int DoEvents() {
    platform::ProcessOneMessage();
    return 0;
}
void RefreshWindow() {}
void SystemCall(const char*) {}
int IgnoreLua(const char*) { return 1; }

// What an input made goes with it: memory still held when it ends makes libFuzzer look for
// leaks through the whole heap, which costs more than the input.
void ReleaseInputState() {
    fennick::UtilityPluginState& s = fennick::State();
    if (s.pluginWindow) platform::DestroyTopWindow(s.pluginWindow);
    platform::HideMainWindowFromPlayer(false);
    s = fennick::UtilityPluginState{};
    fennick::ListTables() = fennick::UtilityListTables{};
    platform::ClearScriptedInput();
    platform::gui::ForgetClosedWindows();
}

void BindFakeHost() {
    ReleaseInputState();
    fennick::UtilityPluginState& s = fennick::State();
    s.bound = true;
    s.screenWidth = 800;
    s.screenHeight = 600;
    s.zentGetWindowSize = GameWindowSize;
    s.zentExecWord = ExecWord;
    s.zentDoEvents = DoEvents;
    s.zentRefreshWindow = RefreshWindow;
    s.zentSystemCall = SystemCall;
    s.zlDoString = IgnoreLua;
}

// Every dialog and message box of one input finds an answer waiting: the first may accept,
// the others cancel, so that a chooser accepted with nothing to choose still ends.
void ScriptAnswers(bool accept) {
    std::string lines = accept ? "0 answer ok\n" : "0 answer cancel\n";
    for (int i = 1; i < kScriptedAnswers; ++i) lines += "0 answer cancel\n";
    zent::fuzz::WriteInput("answers.txt", lines);
    platform::ClearScriptedInput();
    platform::LoadScriptedInput("answers.txt");
}

void RunCommands(std::string_view lines) {
    try {
        while (!lines.empty()) {
            const size_t end = lines.find('\n');
            const std::string command(lines.substr(0, end));
            int returnValue = 0;
            char returnText[ZENT_RETURN_TEXT_SIZE] = {};
            fennick::RunCommand(command.c_str(), &returnValue, returnText);
            lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        }
    } catch (const platform::ProgramExit&) {
    }
    while (platform::ProcessOneMessage()) {
    }
}

}  // namespace

// Before the first input: the first dialog builds the widget layer's font once, which takes
// longer than any input may.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    platform::InitDisplay(true);
    platform::UseVirtualClock(true);
    platform::CreateMainWindow(800, 600, [](const platform::Message&) -> intptr_t { return 0; });
    BindFakeHost();
    ScriptAnswers(false);
    RunCommands("choosecolor");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    BindFakeHost();
    ScriptAnswers(data[0] & 1);
    RunCommands(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    std::setlocale(LC_ALL, "C");  // `setlocale` changes the whole process
    ReleaseInputState();
    return 0;
}
