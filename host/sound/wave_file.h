#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/sound/sound_decoders.h"

namespace zent {

// The largest format record the loader keeps; a longer "fmt " chunk is cut to it.
constexpr uint32_t kMaxWaveFormatBytes = 146;

struct WaveFile {
    platform::WaveFormatRecord format;
    std::vector<uint8_t> data;  // the "data" chunk, cut at the end of the file
};

// Reads a RIFF WAVE file's bytes the forgiving way old files need: the "fmt " and "data" marks
// are searched byte by byte rather than walked chunk by chunk. Nothing when either mark is
// missing, its length field is cut off or the format record is too short to read.
std::optional<WaveFile> ParseWaveFile(std::string_view bytes);

}  // namespace zent
