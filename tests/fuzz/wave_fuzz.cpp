// WAVE files through the engine's decoder and through the audio plug-in's readers (plain PCM,
// then ADPCM, float and the other compressed kinds): the first byte picks the reader, the
// rest is the file. Every input must decode, stop early or be refused; never a crash, a read
// out of bounds or undefined arithmetic.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_readers.h"
#include "audio/byte_source.h"
#include "platform/sound/sound_decoders.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kFileName = "sound.wav";

void DecodeWhole(const uint8_t* data, size_t size) { platform::DecodeWaveFile(std::span(data, size)); }

// Streams the sound, seeks back into its middle and reads on, as a looping player does.
void StreamWithEngineReader(const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<platform::PcmReader> reader = platform::OpenWaveReader(std::vector<uint8_t>(data, data + size), &error);
    if (!reader) return;
    std::array<uint8_t, 4096> block;
    while (reader->Read(block) != 0) {
    }
    reader->SeekFrame(reader->LengthFrames() / 2);
    reader->Read(block);
}

void StreamWithPluginReader(std::unique_ptr<zentrel::CAudio_WaveReader> reader, const uint8_t* data, size_t size) {
    zent::fuzz::WriteInput(kFileName, data, size);
    auto source = std::make_shared<zentrel::CFileAdapter>();
    if (!source->Open(kFileName, 0, 0) || !reader->Open(source)) return;
    std::array<uint8_t, 4096> block;
    uint32_t got = 0;
    while (!reader->IsEnd() && reader->Read(block.data(), block.size(), &got) && got != 0) {
    }
    reader->Seek(reader->GetLength() / 2);
    reader->Read(block.data(), block.size(), &got);
}

bool Prepare() {
    zent::fuzz::EnterScratchFolder();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Prepare();
    (void)ready;
    if (size == 0) return 0;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;
    switch (data[0] % 4) {
    case 0: DecodeWhole(file, fileSize); break;
    case 1: StreamWithEngineReader(file, fileSize); break;
    case 2: StreamWithPluginReader(zentrel::MakePlainWavReader(), file, fileSize); break;
    default: StreamWithPluginReader(zentrel::MakeCompressedReader(), file, fileSize); break;
    }
    return 0;
}
