// Runs the interpreter loop over arbitrary script text with the commands built so far: every
// input must end in the engine's own fatal error, the end of the game or the watchdog's stop.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "host/app/engine_hooks_install.h"
#include "host/app/interpreter.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/script_text.h"

#include "host/core/script/variables.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"
#include "tests/fuzz/script_fuzz_support.h"

namespace {

void IgnoreReport(std::string_view, std::string_view) {}

// Scripts may loop forever by design; the watchdog ends a run the way definereset would.
void RunWithWatchdog() {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!done) zent::Engine().restart = true;
    });
    try {
        zent::ExecuteScript(true);
        zent::JumpToLabel("start");
        zent::ExecuteScript(false);
    } catch (const platform::ProgramExit&) {
    }
    done = true;
    watchdog.join();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::InstallEngineHooks();
    zent::SetFatalErrorObserver(IgnoreReport);
    platform::InitDisplay(true);
    zent::fuzz::RegisterCommandsForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = "*define\n" + std::string(reinterpret_cast<const char*>(data), size) + "\n*start\n";
    try {
        zent::InstallScriptText(text);
        zent::Script().fileEnds.fill(zent::Script().length);
        zent::AllocateVariables(64, 32);
        zent::Labels().maxCount = 1000;
        zent::BuildLabelTable();
    } catch (const platform::ProgramExit&) {
        return 0;
    }
    zent::Engine().restart = false;
    RunWithWatchdog();
    return 0;
}
