// Ogg Vorbis files through each of our readers: the engine's whole-file decoder and its
// streaming reader, the audio plug-in's reader (with its loop comments), the outside decoder
// the sound channels bind as "oggdec.dll", and the media libraries' decoder of the music
// players. The first byte picks the reader, the rest is the file. Every input must decode,
// stop early or be refused; never a crash, a read out of bounds or unbounded memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tests/fuzz/sound_reader_fuzz.h"

extern "C" int OggOpen(const char* fileName, int* channels, int* samplesPerSecond, int* pcmBytes);
extern "C" int OggDecode(void* pcm, int size);
extern "C" int OggClose();

namespace {

constexpr const char* kFileName = "sound.ogg";
// The sound channels decode at most this much; a fuzzer input is much shorter anyway.
constexpr int kDecoderBufferBytes = 1 << 20;

void DecodeWithOutsideDecoder(const uint8_t* data, size_t size) {
    zent::fuzz::WriteInput(kFileName, data, size);
    int channels = 0, rate = 0, pcmBytes = 0;
    if (!OggOpen(kFileName, &channels, &rate, &pcmBytes)) return;
    std::vector<uint8_t> pcm(static_cast<size_t>(std::clamp(pcmBytes, 1, kDecoderBufferBytes)));
    OggDecode(pcm.data(), static_cast<int>(pcm.size()));
    OggClose();
}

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
    case 0: platform::DecodeOggFile(std::span(file, fileSize)); break;
    case 1: zent::fuzz::StreamWithEngineReader(platform::OpenOggReader, file, fileSize); break;
    case 2: zent::fuzz::StreamWithPluginReader(zentrel::MakeOggReader(), kFileName, file, fileSize); break;
    case 3: DecodeWithOutsideDecoder(file, fileSize); break;
    default: zent::fuzz::DecodeThroughMediaLibraries(kFileName, file, fileSize); break;
    }
    return 0;
}
