// A save slot file loaded into a running game: every input must resume the game, be refused
// with the game going on as it was, or end in the engine's own fatal error.
#include <cstddef>
#include <cstdint>

#include "host/core/dispatch/dispatcher.h"
#include "host/graphics/composition/screen.h"
#include "host/saves/save_game.h"
#include "host/storage/save_folder.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    platform::InitDisplay(true);
    zent::RegisterAllCommands();
    zent::RecreateScreenSurfaces();
    zent::fuzz::InstallSeedGameScript();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zent::fuzz::WriteInput(zent::SaveSlotFileName(1).c_str(), data, size);
    try {
        zent::LoadGame(1);
    } catch (const platform::ProgramExit&) {
    }
    return 0;
}
