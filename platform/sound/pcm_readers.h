#pragma once
#include <memory>
#include <vector>

#include "platform/sound/sound_decoders.h"

namespace platform {

// A reader over PCM already in memory (plain WAV data, or a whole decoded sound).
std::unique_ptr<PcmReader> MakeMemoryPcmReader(PcmFormat format, std::vector<uint8_t> pcm);

// 16-bit samples as little-endian bytes.
std::vector<uint8_t> SamplesToBytes(const std::vector<int16_t>& samples);

}  // namespace platform
