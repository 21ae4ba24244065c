#include "host/sound/wave_file.h"

#include <algorithm>

namespace zent {
namespace {

uint32_t ReadU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return value;
}

struct ChunkSpan {
    size_t start;   // first byte after the length field
    size_t length;  // the length field, cut at the end of the file
};

std::optional<ChunkSpan> FindChunk(std::string_view bytes, std::string_view mark, size_t from) {
    const size_t at = bytes.find(mark, from);
    if (at == std::string_view::npos || bytes.size() - at < mark.size() + 4) return std::nullopt;
    const size_t start = at + mark.size() + 4;
    return ChunkSpan{start, std::min<size_t>(ReadU32(bytes, start - 4), bytes.size() - start)};
}

std::span<const uint8_t> AsBytes(std::string_view bytes, size_t start, size_t length) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()) + start, length};
}

}  // namespace

std::optional<WaveFile> ParseWaveFile(std::string_view bytes) {
    const std::optional<ChunkSpan> format = FindChunk(bytes, "fmt ", 0);
    if (!format) return std::nullopt;
    std::optional<platform::WaveFormatRecord> record = platform::ParseWaveFormatRecord(
        AsBytes(bytes, format->start, std::min<size_t>(format->length, kMaxWaveFormatBytes)));
    // A length past the end of the file reads as the rest of the file, never as a request for
    // gigabytes of silence.
    const std::optional<ChunkSpan> data = FindChunk(bytes, "data", format->start + format->length);
    if (!record || !data) return std::nullopt;
    const std::span<const uint8_t> pcm = AsBytes(bytes, data->start, data->length);
    return WaveFile{std::move(*record), std::vector<uint8_t>(pcm.begin(), pcm.end())};
}

}  // namespace zent
