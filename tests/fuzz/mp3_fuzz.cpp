// MPEG audio files through each of our readers: the engine's whole-file decoder and its
// streaming reader, the pick by the file's bytes, the audio plug-in's reader of bare MPEG
// files, and the media libraries' decoder of the music players. The first byte picks the
// reader, the rest is the file. Every input must decode, stop early or be refused; never a
// crash, a read out of bounds or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/fuzz/sound_reader_fuzz.h"

namespace {

constexpr const char* kFileName = "sound.mp3";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    switch (data[0] % 5) {
    case 0: platform::DecodeMp3File(std::span(file, fileSize)); break;
    case 1: zent::fuzz::StreamWithEngineReader(platform::OpenMp3Reader, file, fileSize); break;
    case 2: platform::DecodeSoundFile(std::span(file, fileSize)); break;
    case 3: zent::fuzz::StreamWithPluginReader(zentrel::MakeCompressedReader(), kFileName, file, fileSize); break;
    default: zent::fuzz::DecodeThroughMediaLibraries(kFileName, file, fileSize); break;
    }
    return 0;
}
