// Lua text run through the bridge as a game's Lua runs (ZL_dostring), in the seed game with
// the host's Lua functions registered: every input must run, fail with a Lua error or end in
// the engine's own fatal error; never a crash, a read out of bounds or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/lua_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::PrepareLuaGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A compiled chunk is not checked by the Lua library; a game ships only what it compiled.
    if (size > 0 && data[0] == 0x1B) return 0;
    zent::fuzz::RunLuaInput(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
