/*
 * Turns a sound file's bytes into PCM held in memory, and serves PCM already in memory through the
 * same pull interface. The first four bytes choose a decoder; a decoder can pass its opener to the
 * shared path here, which opens a reader over a copy of the file and drains it slice by slice.
 * Failures come back as error text in the result.
 */
#include "platform/sound/pcm_readers.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

class MemoryPcmReader final : public PcmReader {
public:
    // Cuts a partial last block, so 10 bytes of 4-byte blocks become 8. Lengths and positions then
    // stay on block boundaries; the format's block size must not be zero.
    MemoryPcmReader(PcmFormat format, std::vector<uint8_t> pcm) : format_(format), pcm_(std::move(pcm)) {
        pcm_.resize(pcm_.size() / format_.BlockBytes() * format_.BlockBytes());
    }
    PcmFormat Format() const override { return format_; }
    uint64_t LengthFrames() const override { return pcm_.size() / format_.BlockBytes(); }
    size_t Read(std::span<uint8_t> out) override {
        size_t wholeBlocks = out.size() / format_.BlockBytes() * format_.BlockBytes();
        size_t n = std::min(wholeBlocks, pcm_.size() - at_);
        std::copy_n(pcm_.begin() + static_cast<std::ptrdiff_t>(at_), n, out.begin());
        at_ += n;
        return n;
    }
    bool SeekFrame(uint64_t frame) override {
        // The frame just past the last is allowed: the next Read there gives 0.
        if (frame > LengthFrames()) return false;
        at_ = static_cast<size_t>(frame * format_.BlockBytes());
        return true;
    }
    const std::string& Error() const override { return error_; }

private:
    PcmFormat format_;
    std::vector<uint8_t> pcm_;
    size_t at_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<PcmReader> MakeMemoryPcmReader(PcmFormat format, std::vector<uint8_t> pcm) {
    return std::make_unique<MemoryPcmReader>(format, std::move(pcm));
}

std::vector<uint8_t> SamplesToBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(samples[i]);
        // Low byte first: -2 is 0xFFFE, stored as FE, FF.
        bytes[2 * i + 1] = static_cast<uint8_t>(uint16_t(samples[i]) >> 8);
    }
    return bytes;
}

std::optional<DecodedSound> ReadUntilStopped(PcmReader& reader) {
    DecodedSound sound{reader.Format(), {}};
    constexpr size_t kSlice = 1 << 16;
    for (;;) {
        size_t at = sound.pcm.size();
        // Checked before growing, so the buffer never exceeds the limit.
        if (at + kSlice > kMaxDecodedBytes) return std::nullopt;
        sound.pcm.resize(at + kSlice);
        size_t got = reader.Read(std::span(sound.pcm).subspan(at));
        // A short read doesn't end the loop, only 0 does; trimming lets the next slice follow
        // without a gap.
        sound.pcm.resize(at + got);
        if (got == 0) break;
    }
    return sound;
}

DecodeResult ReadAll(PcmReader& reader) {
    std::optional<DecodedSound> sound = ReadUntilStopped(reader);
    if (!sound) return {std::nullopt, "decoded sound too long"};
    // Read gives 0 both at the end and on an error, so only the error text tells them apart.
    if (!reader.Error().empty()) return {std::nullopt, reader.Error()};
    return {std::move(sound), {}};
}

DecodeResult DecodeWithReader(std::unique_ptr<PcmReader> (*open)(std::vector<uint8_t>, std::string*),
                              std::span<const uint8_t> file) {
    std::string error;
    std::unique_ptr<PcmReader> reader = open({file.begin(), file.end()}, &error);
    if (!reader) return {std::nullopt, error};
    return ReadAll(*reader);
}

DecodeResult DecodeSoundFile(std::span<const uint8_t> file) {
    auto startsWith = [&](const char* tag) { return file.size() >= 4 && std::memcmp(file.data(), tag, 4) == 0; };
    if (startsWith("RIFF")) return DecodeWaveFile(file);
    if (startsWith("OggS")) return DecodeOggFile(file);
    return DecodeMp3File(file);
}

}  // namespace platform
