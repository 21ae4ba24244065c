#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "audio/audio_readers.h"
#include "platform/sound/sound_decoders.h"

namespace zentrel {
namespace {

constexpr uint32_t kRiffHeaderBytes = 20;  // "RIFF" size "WAVE" "fmt " fmt-size
constexpr uint32_t kExtensibleFormatBytes = 40;
constexpr uint32_t kChunkHeaderBytes = 8;

uint32_t U32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool ReadExactly(IAudio_ReadFile& source, void* out, uint32_t bytes) { return source.Read(out, bytes) == bytes; }

struct RiffHeader {
    uint32_t riffSize = 0;
    uint32_t fmtSize = 0;
};

// "RIFF" <size> "WAVE" "fmt " <fmt size> at the source's current place.
std::optional<RiffHeader> ReadRiffHeader(IAudio_ReadFile& source) {
    uint8_t head[kRiffHeaderBytes];
    if (!ReadExactly(source, head, sizeof head)) return std::nullopt;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0 || std::memcmp(head + 12, "fmt ", 4) != 0)
        return std::nullopt;
    return RiffHeader{U32At(head + 4), U32At(head + 16)};
}

struct DataChunk {
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Walks the chunks after "fmt " (no pad bytes between them) to the "data" chunk. Its size is
// cut to what the source holds, so a lying header cannot ask for more than the file has.
std::optional<DataChunk> FindDataChunk(IAudio_ReadFile& source, const RiffHeader& riff) {
    const uint64_t limit = uint64_t{riff.riffSize} + 8;
    for (uint64_t offset = uint64_t{kRiffHeaderBytes} + riff.fmtSize; offset < limit && offset < source.GetSize();) {
        uint8_t header[kChunkHeaderBytes];
        if (!source.Seek(static_cast<int64_t>(offset), false) || !ReadExactly(source, header, sizeof header)) return std::nullopt;
        const uint32_t size = U32At(header + 4);
        if (std::memcmp(header, "data", 4) == 0) {
            const auto start = static_cast<uint32_t>(offset + kChunkHeaderBytes);
            const uint32_t held = source.GetSize() > start ? source.GetSize() - start : 0;
            return DataChunk{start, std::min(size, held)};
        }
        offset += uint64_t{size} + kChunkHeaderBytes;
    }
    return std::nullopt;
}

// The format record at the source's current place, `bytes` long; an extensible one reads as the
// format its samples are in.
std::optional<WaveFormat> ReadFormat(IAudio_ReadFile& source, uint32_t bytes) {
    std::vector<uint8_t> chunk(std::min(bytes, kExtensibleFormatBytes));
    if (!ReadExactly(source, chunk.data(), static_cast<uint32_t>(chunk.size()))) return std::nullopt;
    const std::optional<platform::WaveFormatRecord> f = platform::ParseWaveFormatRecord(chunk);
    if (!f) return std::nullopt;
    return WaveFormat{platform::EffectiveWaveTag(*f), f->channels, f->samplesPerSecond, f->bytesPerSecond,
                      f->blockAlign, f->bitsPerSample};
}

bool IsPlayable(const WaveFormat& f) {
    const platform::PcmFormat pcm{f.channels, f.sampleRate, f.bitsPerSample};
    return f.formatTag == platform::kWaveTagPcm && platform::IsPlayableFormat(pcm) && f.blockAlign == pcm.BlockBytes();
}

class CAudio_PlainWavFileReader final : public CAudio_WaveReader {
public:
    bool Open(SourcePtr source) override {
        if (source_ || !source) return false;
        const std::optional<RiffHeader> riff = ReadRiffHeader(*source);
        const std::optional<WaveFormat> format = riff ? ReadFormat(*source, riff->fmtSize) : std::nullopt;
        if (!format || !IsPlayable(*format)) return false;
        format_ = *format;
        const std::optional<DataChunk> data = FindDataChunk(*source, *riff);
        if (!data || !source->Seek(data->offset, false)) return false;
        data_ = *data;
        data_.size -= data_.size % format_.blockAlign;
        remaining_ = data_.size;
        source_ = std::move(source);
        SpanWholeSound();
        return true;
    }

    bool Read(void* buffer, uint32_t bytes, uint32_t* got) override {
        const uint32_t n = source_ ? source_->Read(buffer, std::min(bytes, remaining_)) : 0;
        remaining_ -= n;
        if (got) *got = n;
        return n > 0;
    }

    bool Seek(uint32_t frame) override {
        const uint64_t bytes = uint64_t{frame} * format_.blockAlign;
        if (!source_ || bytes > data_.size || !source_->Seek(data_.offset + static_cast<int64_t>(bytes), false)) return false;
        remaining_ = data_.size - static_cast<uint32_t>(bytes);
        return true;
    }

    bool IsEnd() const override { return source_ && remaining_ == 0; }
    WaveFormat GetFormat() const override { return format_; }
    uint32_t GetLength() const override { return source_ ? data_.size / format_.blockAlign : 0; }
    bool LengthIsHeld() const override { return true; }

private:
    SourcePtr source_;
    WaveFormat format_;
    DataChunk data_;
    uint32_t remaining_ = 0;
};

std::vector<uint8_t> ReadRegion(IAudio_ReadFile& source, uint32_t from, uint32_t to) {
    std::vector<uint8_t> bytes(to > from ? to - from : 0);
    if (bytes.empty() || !source.Seek(from, false)) return {};
    bytes.resize(source.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return bytes;
}

// The ID3v2 tag's size (28 bits, 7 per byte) when the bytes begin with one.
uint32_t Id3TagBytes(const std::vector<uint8_t>& file) {
    if (file.size() < 10 || std::memcmp(file.data(), "ID3", 3) != 0) return 0;
    return 10 + ((file[6] & 0x7Fu) << 21 | (file[7] & 0x7Fu) << 14 | (file[8] & 0x7Fu) << 7 | (file[9] & 0x7Fu));
}

bool LooksLikeFrameSync(uint8_t c) { return c >= 0xE0 && ((c >> 3) & 3) != 1 && (c & 2) != 0; }

// Whether the first frame header at or after `from` is a usable MPEG layer III header.
bool HasLayer3Frame(const std::vector<uint8_t>& file, size_t from) {
    size_t at = from;
    while (at + 1 < file.size() && !(file[at] == 0xFF && LooksLikeFrameSync(file[at + 1]))) at += file[at] == 0xFF ? 2 : 1;
    if (at + 3 >= file.size()) return false;
    const uint8_t b1 = file[at + 1], b2 = file[at + 2];
    const int layer = 4 - ((b1 >> 1) & 3);
    const int bitRateIndex = b2 >> 4, rateIndex = (b2 >> 2) & 3;
    return layer == 3 && bitRateIndex != 0 && bitRateIndex != 15 && rateIndex != 3;
}

WaveFormat FromPcm(const platform::PcmFormat& pcm) {
    return WaveFormat{1, pcm.channels, pcm.sampleRate, pcm.BytesPerSecond(), static_cast<uint16_t>(pcm.BlockBytes()), pcm.bitsPerSample};
}

// Formats the plain reader does not take (ADPCM, MPEG layer 3 ...), decoded by the platform's
// codecs in place of the system's conversion manager.
class CAudio_AcmWavFileReader final : public CAudio_WaveReader {
public:
    bool Open(SourcePtr source) override {
        if (decoder_ || !source) return false;
        const uint32_t start = source->Tell();
        const std::optional<RiffHeader> riff = ReadRiffHeader(*source);
        // Nothing past the length a RIFF header names is the sound's, and no file larger than
        // any sound decodes within its bound is read at all.
        const uint64_t end = riff ? std::min<uint64_t>(source->GetSize(), uint64_t{start} + 8 + riff->riffSize)
                                  : source->GetSize();
        if (end < start || end - start > platform::kLargestSoundFile) return false;
        // A sound that fits no memory left is one that does not open, not the end of the game.
        try {
            std::vector<uint8_t> bytes = ReadRegion(*source, start, static_cast<uint32_t>(end));
            std::string error;
            decoder_ = riff ? platform::OpenWaveReader(std::move(bytes), &error) : OpenMpeg(std::move(bytes));
        } catch (const std::bad_alloc&) {
            decoder_.reset();
        }
        if (!decoder_ || decoder_->LengthFrames() > UINT32_MAX || !platform::IsPlayableFormat(decoder_->Format())) {
            decoder_.reset();
            return false;
        }
        end_ = false;
        SpanWholeSound();
        return true;
    }

    bool Read(void* buffer, uint32_t bytes, uint32_t* got) override {
        const uint32_t block = decoder_ ? decoder_->Format().BlockBytes() : 1;
        const size_t n = decoder_ ? decoder_->Read({static_cast<uint8_t*>(buffer), bytes - bytes % block}) : 0;
        end_ = n < bytes - bytes % block;
        if (got) *got = static_cast<uint32_t>(n);
        return true;
    }

    bool Seek(uint32_t frame) override {
        if (!decoder_ || frame > GetLength() || !decoder_->SeekFrame(frame)) return false;
        end_ = false;
        return true;
    }

    bool IsEnd() const override { return end_; }
    WaveFormat GetFormat() const override { return decoder_ ? FromPcm(decoder_->Format()) : WaveFormat{}; }
    uint32_t GetLength() const override { return decoder_ ? static_cast<uint32_t>(decoder_->LengthFrames()) : 0; }

private:
    // A bare MPEG file: frames from after an ID3v2 tag up to a trailing 128-byte ID3v1 tag.
    static std::unique_ptr<platform::PcmReader> OpenMpeg(std::vector<uint8_t> file) {
        const uint32_t start = Id3TagBytes(file);
        if (start >= file.size() || !HasLayer3Frame(file, start)) return nullptr;
        size_t end = file.size();
        if (end - start >= 128 && std::memcmp(file.data() + end - 128, "TAG", 3) == 0) end -= 128;
        std::string error;
        return platform::OpenMp3Reader({file.begin() + start, file.begin() + static_cast<long>(end)}, &error);
    }

    std::unique_ptr<platform::PcmReader> decoder_;
    bool end_ = false;
};

}  // namespace

std::unique_ptr<CAudio_WaveReader> MakePlainWavReader() { return std::make_unique<CAudio_PlainWavFileReader>(); }
std::unique_ptr<CAudio_WaveReader> MakeCompressedReader() { return std::make_unique<CAudio_AcmWavFileReader>(); }

}  // namespace zentrel
