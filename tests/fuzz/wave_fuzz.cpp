// WAVE files through the engine's decoder and through the audio plug-in's readers (plain PCM,
// then ADPCM, float and the other compressed kinds): the first byte picks the reader, the
// rest is the file. Every input must decode, stop early or be refused; never a crash, a read
// out of bounds or undefined arithmetic.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/fuzz/sound_reader_fuzz.h"

namespace {

constexpr const char* kFileName = "sound.wav";

void DecodeWhole(const uint8_t* data, size_t size) { platform::DecodeWaveFile(std::span(data, size)); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    switch (data[0] % 4) {
    case 0: DecodeWhole(file, fileSize); break;
    case 1: zent::fuzz::StreamWithEngineReader(platform::OpenWaveReader, file, fileSize); break;
    case 2: zent::fuzz::StreamWithPluginReader(zentrel::MakePlainWavReader(), kFileName, file, fileSize); break;
    default: zent::fuzz::StreamWithPluginReader(zentrel::MakeCompressedReader(), kFileName, file, fileSize); break;
    }
    return 0;
}
