// The list-table plug-in's command strings, each input line one command run through the entry
// against a headless game window of 640 x 480. Every input must run or be refused; never a
// crash, a read or write out of bounds or undefined arithmetic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "grillo/grillo_commands.h"
#include "include/zent/plugin_entries.h"
#include "platform/system/clock.h"
#include "platform/widgets/gui.h"
#include "platform/window/window.h"

namespace {

// Runs one command as the host hands it over: a text the plug-in may change in place.
void Run(std::string command) {
    int returnValue = 0;
    char returnText[ZENT_RETURN_TEXT_SIZE] = {};
    grillo::RunCommand(command.data(), &returnValue, returnText);
}

// What an input made goes with it: memory still held when it ends makes libFuzzer look for
// leaks through the whole heap, which costs more than the input.
void ReleaseInput() {
    grillo::ReleaseState();
    platform::gui::ForgetClosedWindows();
}

}  // namespace

// Before the first input: the first table builds the widget layer's font once, which takes
// longer than any input may.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::InitDisplay(true);
    platform::UseVirtualClock(true);
    platform::CreateMainWindow(640, 480, [](const platform::Message&) -> intptr_t { return 0; });
    Run("make,0,f,16,0,0,100,100");
    while (platform::ProcessOneMessage()) {
    }
    ReleaseInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view lines(reinterpret_cast<const char*>(data), size);
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        Run(std::string(lines.substr(0, end)));
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    while (platform::ProcessOneMessage()) {
    }
    ReleaseInput();
    return 0;
}
