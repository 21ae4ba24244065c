#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Block decoders for the ADPCM WAVE formats. Each takes the whole data chunk and gives 16-bit
// PCM of the same channel count; a short last block is decoded as far as its bytes go.
struct AdpcmLayout {
    uint16_t channels = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::span<const uint8_t> extra;  // the codec's bytes after the format record's size field
};

// Empty optional and `error` set when the layout is not one the codec defines.
std::optional<std::vector<int16_t>> DecodeImaAdpcm(const AdpcmLayout& layout, std::span<const uint8_t> data,
                                                   std::string* error);
std::optional<std::vector<int16_t>> DecodeMsAdpcm(const AdpcmLayout& layout, std::span<const uint8_t> data,
                                                  std::string* error);

}  // namespace platform
