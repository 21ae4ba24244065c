// The settings file "config.txt" as the engine reads it once before the first start-up pass.
// Every input must set the CD fade switch or leave it; never a crash or a read out of bounds,
// however long its lines or whatever bytes they hold.
#include <cstddef>
#include <cstdint>

#include "host/app/startup.h"
#include "host/core/engine/engine_state.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zent::fuzz::WriteInput("config.txt", data, size);
    zent::Engine().cdFadeOff = false;
    zent::ReadConfigFile();
    return 0;
}
