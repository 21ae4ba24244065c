// The audio plug-in's saved state file: the input is its text ("key=record" lines, stored
// scrambled as the plug-in writes it), restored through the LOADSTATE command under the first
// line's key, played for a while and saved again. The records name the game folder's sounds
// "a.wav" and "b.wav". Every input must restore, be refused or restore in part; never a crash,
// a read out of bounds or undefined arithmetic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/audio_fuzz_support.h"

namespace {

constexpr uint32_t kPlayedMs = 200;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zentrel::fuzz::PrepareAudioFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zentrel::fuzz::StartInput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    zent::fuzz::WriteInput(zentrel::States().fileName, zentrel::ScrambleStateText(text));
    const std::string key = text.substr(0, text.find_first_of("=\n"));
    zentrel::fuzz::RunAudioCommand("LOADSTATE|" + key);
    zentrel::fuzz::PassTime(kPlayedMs);
    zentrel::fuzz::RunAudioCommand("SAVESTATE|again");
    zentrel::fuzz::RunAudioCommand("LOADSTATE|again");
    zentrel::fuzz::PassTime(kPlayedMs);
    return 0;
}
