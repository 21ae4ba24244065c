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
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Runs one command as the host hands it over: a text the plug-in may change in place.
void Run(std::string command) {
    int returnValue = 0;
    char returnText[ZENT_RETURN_TEXT_SIZE] = {};
    grillo::RunCommand(command.data(), &returnValue, returnText);
}

bool Prepare() {
    platform::InitDisplay(true);
    platform::UseVirtualClock(true);
    platform::CreateMainWindow(640, 480, [](const platform::Message&) -> intptr_t { return 0; });
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Prepare();
    (void)ready;
    grillo::ReleaseState();
    std::string_view lines(reinterpret_cast<const char*>(data), size);
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        Run(std::string(lines.substr(0, end)));
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    while (platform::ProcessOneMessage()) {
    }
    return 0;
}
