// The audio plug-in's command language: each input line is one '|'-separated command run
// through the plug-in's entry against a game folder holding a short and a long sound ("a.wav",
// "b.wav"), with time passing between commands. Every input must run or be refused; never a
// crash, a read out of bounds, undefined arithmetic or a wait that never ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/audio_fuzz_support.h"

namespace {

constexpr uint32_t kBetweenCommandsMs = 15;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zentrel::fuzz::PrepareAudioFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zentrel::fuzz::StartInput();
    std::string_view lines(reinterpret_cast<const char*>(data), size);
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        zentrel::fuzz::RunAudioCommand(std::string(lines.substr(0, end)));
        zentrel::fuzz::PassTime(kBetweenCommandsMs);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    return 0;
}
