// The loop file beside a sound of the audio plug-in ("<sound>.sli"): the sound is loaded with
// it, whole or streamed as the first byte picks, played looping past its loop points and
// moved about. Every input must set loop points or leave them; never a crash, a read out of
// bounds, undefined arithmetic or a loop that never lets time pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/audio_fuzz_support.h"

namespace {

constexpr uint32_t kStepMs = 120;
constexpr int kSteps = 12;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zentrel::fuzz::PrepareAudioFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    zentrel::fuzz::StartInput();
    const std::string sound = data[0] & 1 ? zentrel::fuzz::kLongSound : zentrel::fuzz::kShortSound;
    zent::fuzz::WriteInput(sound + ".sli", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string mode = data[0] & 2 ? "1" : "0";
    if (!zentrel::fuzz::RunAudioCommand("LOAD|s|" + sound + "|" + mode)) return 0;
    zentrel::fuzz::RunAudioCommand("PLAYLOOP|s|0");
    for (int step = 0; step < kSteps; ++step) zentrel::fuzz::PassTime(kStepMs);
    zentrel::fuzz::RunAudioCommand("LENGTH|s");
    zentrel::fuzz::RunAudioCommand("SAVESTATE|k");
    zentrel::fuzz::RunAudioCommand("LOADSTATE|k");
    zentrel::fuzz::PassTime(kStepMs);
    return 0;
}
