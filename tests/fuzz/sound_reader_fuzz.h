#pragma once
// What the fuzz targets over sound files share: each of our readers pulled to the end, sent
// back into the middle and read on, as a looping player uses it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_readers.h"
#include "audio/byte_source.h"
#include "platform/media/music_decoder.h"
#include "platform/sound/sound_decoders.h"
#include "tests/fuzz/fuzz_support.h"

namespace zent::fuzz {

using EngineReaderOpener = std::unique_ptr<platform::PcmReader> (*)(std::vector<uint8_t>, std::string*);

inline void StreamWithEngineReader(EngineReaderOpener open, const uint8_t* data, size_t size) {
    std::string error;
    std::unique_ptr<platform::PcmReader> reader = open(std::vector<uint8_t>(data, data + size), &error);
    if (!reader) return;
    std::array<uint8_t, 4096> block;
    while (reader->Read(block) != 0) {
    }
    reader->SeekFrame(reader->LengthFrames() / 2);
    reader->Read(block);
}

// The audio plug-in's readers take their bytes from the file `name` in the scratch folder.
inline void StreamWithPluginReader(std::unique_ptr<zentrel::CAudio_WaveReader> reader, const char* name,
                                   const uint8_t* data, size_t size) {
    WriteInput(name, data, size);
    auto source = std::make_shared<zentrel::CFileAdapter>();
    if (!source->Open(name, 0, 0) || !reader->Open(source)) return;
    std::array<uint8_t, 4096> block;
    uint32_t got = 0;
    while (!reader->IsEnd() && reader->Read(block.data(), block.size(), &got) && got != 0) {
    }
    reader->Seek(reader->GetLength() / 2);
    reader->Read(block.data(), block.size(), &got);
}

// The media libraries' decoder the music and CD players use, over the file `name`.
inline void DecodeThroughMediaLibraries(const char* name, const uint8_t* data, size_t size) {
    WriteInput(name, data, size);
    platform::DecodeMediaAudio(name, platform::kLargestSoundFile);
}

}  // namespace zent::fuzz
