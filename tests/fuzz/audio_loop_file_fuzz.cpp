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

constexpr uint32_t kLowRate = 11025;

// A tone of 8-bit mono samples at a quarter of the mixer's rate: loop points work alike in any
// format, and these sounds are the smallest to read, stream and mix.
std::string LowRateTone(uint32_t ms) {
    std::string format;
    zent::test::PutU16(format, 1);
    zent::test::PutU16(format, 1);
    zent::test::PutU32(format, kLowRate);
    zent::test::PutU32(format, kLowRate);
    zent::test::PutU16(format, 1);
    zent::test::PutU16(format, 8);
    std::string samples;
    for (uint32_t i = 0; i < kLowRate * ms / 1000; ++i) samples += static_cast<char>(i % 25 < 12 ? 0x40 : 0xC0);
    return zent::test::RiffWave(zent::test::Chunk("fmt ", format) + zent::test::Chunk("data", samples));
}

// The short sound loops whole within a step; the long one spans two stream segments, which
// are written ahead as far as the stream goes when it starts, loops and all.
constexpr uint32_t kShortMs = 10;
constexpr uint32_t kLongMs = 200;
constexpr uint32_t kStepMs = 5;
constexpr int kSteps = 4;

void PlayThroughLoops() {
    zentrel::fuzz::RunAudioCommand("PLAYLOOP|s|0");
    for (int step = 0; step < kSteps; ++step) zentrel::fuzz::PassTime(kStepMs);
    zentrel::fuzz::RunAudioCommand("LENGTH|s");
    zentrel::fuzz::RunAudioCommand("SAVESTATE|k");
    zentrel::fuzz::RunAudioCommand("LOADSTATE|k");
    zentrel::fuzz::PassTime(kStepMs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zentrel::fuzz::PrepareAudioFolder(LowRateTone(kShortMs), LowRateTone(kLongMs));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    zentrel::fuzz::StartInput();
    const std::string sound = data[0] & 1 ? zentrel::fuzz::kLongSound : zentrel::fuzz::kShortSound;
    zent::fuzz::WriteInput(sound + ".sli", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::string mode = data[0] & 2 ? "1" : "0";
    if (zentrel::fuzz::RunAudioCommand("LOAD|s|" + sound + "|" + mode)) PlayThroughLoops();
    zentrel::fuzz::ReleaseInput();
    return 0;
}
