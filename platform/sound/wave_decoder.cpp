/*
 * Turns a RIFF WAVE file, or a format record with its sample bytes, into sound held whole in
 * memory. DecodeWaveFile finds the two chunks it needs, parses the format and passes both to
 * DecodeWaveData, which settles the tag, checks the limits and picks a decoder. MP3 data goes to
 * its own decoder before those limits are looked at. Sound of more than two channels is folded to
 * 16-bit stereo afterwards. Failures travel back as a DecodeResult without sound and with a
 * reason.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/sound/adpcm.h"
#include "platform/sound/down_mix.h"
#include "platform/sound/pcm_readers.h"
#include "platform/sound/sound_decoders.h"

namespace platform {

namespace {

constexpr uint16_t kWaveTagFloat = 3;
constexpr uint16_t kWaveTagALaw = 6;
constexpr uint16_t kWaveTagMuLaw = 7;
constexpr uint16_t kWaveTagExtensible = 0xFFFE;

// An extensible record's extension: the valid bits (2 bytes) and the speaker mask (4), then the
// 16-byte sub-format id. The standard ids are a tag in the first two bytes and this fixed tail.
constexpr size_t kSpeakerMaskAt = 2;
constexpr size_t kSubFormatAt = 6;
constexpr std::array<uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Built byte by byte, so neither the pointer's alignment nor the host's byte order matters; the
// caller must have checked that the bytes are there.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

DecodeResult Failure(std::string why) { return {std::nullopt, std::move(why)}; }

DecodeResult Sixteen(uint16_t channels, uint32_t rate, std::vector<int16_t> samples) {
    return {DecodedSound{PcmFormat{channels, rate, 16}, SamplesToBytes(samples)}, {}};
}

// Wider integer and float samples are brought to 16 bits; the mixer plays 8 and 16 only.
DecodeResult WidePcmTo16(const WaveFormatRecord& f, uint16_t tag, std::span<const uint8_t> data) {
    uint32_t bytesPerSample = f.bitsPerSample / 8u;
    bool isFloat = tag == kWaveTagFloat;
    // Integers pass here as 24 or 32 bits, floats as 32 only. The division above rounds down, so a
    // 12-bit record counts one byte per sample and is refused.
    if ((isFloat && bytesPerSample != 4) || (!isFloat && bytesPerSample != 3 && bytesPerSample != 4))
        return Failure("unsupported sample size");
    std::vector<int16_t> samples(data.size() / bytesPerSample);
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint8_t* p = &data[i * bytesPerSample];
        if (isFloat) {
            float v;
            std::memcpy(&v, p, 4);
            // NaN compares false both ways and would pass the clamp; it plays as silence.
            samples[i] = std::isnan(v) ? 0 : static_cast<int16_t>(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
        } else {
            // Keeps the two highest bytes and cuts the rest off without rounding: 24-bit 0x123456
            // lies as 56 34 12 and gives 0x1234.
            samples[i] = static_cast<int16_t>(Le16(p + bytesPerSample - 2));
        }
    }
    return Sixteen(f.channels, f.samplesPerSecond, std::move(samples));
}

// Mu-law stores its bits inverted; flipped back, they are a sign, three exponent bits and four
// mantissa bits. The bias 0x84 (132) is added before the shift and taken off after it: 0xFF flips
// to 0 and gives 132 - 132 = 0, while 0x00 flips to 0xFF and gives 132 - (252 << 7) = -32124.
int16_t FromMuLaw(uint8_t code) {
    code = ~code;
    int32_t magnitude = (((code & 0x0F) << 3) + 0x84) << ((code >> 4) & 7);
    return static_cast<int16_t>(code & 0x80 ? 0x84 - magnitude : magnitude - 0x84);
}

// A-law inverts every other bit, and a set sign bit then means positive. Exponent 0 has no hidden
// leading bit; from 1 on, 0x100 is added: 0xD5 becomes 0x80 and gives 8, 0xAA becomes 0xFF and
// gives (248 + 256) << 6 = 32256.
int16_t FromALaw(uint8_t code) {
    code ^= 0x55;
    int32_t exponent = (code >> 4) & 7;
    int32_t magnitude = ((code & 0x0F) << 4) + 8;
    if (exponent) magnitude = (magnitude + 0x100) << (exponent - 1);
    return static_cast<int16_t>(code & 0x80 ? magnitude : -magnitude);
}

// Each byte is one sample, whatever bitsPerSample says.
DecodeResult CompandedTo16(const WaveFormatRecord& f, std::span<const uint8_t> data, int16_t (*expand)(uint8_t)) {
    std::vector<int16_t> samples(data.size());
    std::transform(data.begin(), data.end(), samples.begin(), expand);
    return Sixteen(f.channels, f.samplesPerSecond, std::move(samples));
}

DecodeResult PlainPcm(const WaveFormatRecord& f, std::span<const uint8_t> data) {
    PcmFormat format{f.channels, f.samplesPerSecond, f.bitsPerSample};
    // Rounds down to whole blocks, so data cut inside a block ends at the last complete one.
    // DecodeWaveData has already refused a count of zero channels, which matters for this
    // division.
    size_t whole = data.size() / format.BlockBytes() * format.BlockBytes();
    return {DecodedSound{format, std::vector<uint8_t>(data.begin(), data.begin() + whole)}, {}};
}

DecodeResult Adpcm(const WaveFormatRecord& f, uint16_t tag, std::span<const uint8_t> data) {
    AdpcmLayout layout{f.channels, f.blockAlign, f.bitsPerSample, f.extra};
    std::string error;
    auto samples = tag == kWaveTagImaAdpcm ? DecodeImaAdpcm(layout, data, &error) : DecodeMsAdpcm(layout, data, &error);
    if (!samples) return Failure(error);
    return Sixteen(f.channels, f.samplesPerSecond, std::move(*samples));
}

// Both are views into the file's bytes and must not outlive them.
struct WaveChunks {
    std::span<const uint8_t> format;
    std::span<const uint8_t> data;
};

// Walks the chunks after the RIFF header; a data chunk longer than the file is cut to it.
std::optional<WaveChunks> FindChunks(std::span<const uint8_t> file) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0)
        return std::nullopt;
    WaveChunks chunks;
    for (size_t at = 12; file.size() - at >= 8;) {
        uint32_t size = Le32(&file[at + 4]);
        std::span<const uint8_t> body = file.subspan(at + 8, std::min<size_t>(size, file.size() - at - 8));
        if (std::memcmp(&file[at], "fmt ", 4) == 0 && chunks.format.empty()) chunks.format = body;
        // A null pointer, not emptiness, marks the data as unseen: a data chunk of length zero
        // still counts as found, and a later one does not replace it.
        if (std::memcmp(&file[at], "data", 4) == 0 && chunks.data.data() == nullptr) chunks.data = body;
        if (body.size() < size) break;
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a size of 5
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + body.size() + (size & 1);
        // The pad byte may be absent at the end of the file; without this check the unsigned
        // subtraction in the loop condition would wrap round.
        if (at > file.size()) break;
    }
    if (chunks.format.empty() || chunks.data.data() == nullptr) return std::nullopt;
    return chunks;
}

DecodeResult DecodeSamples(const WaveFormatRecord& f, uint16_t tag, std::span<const uint8_t> data) {
    switch (tag) {
    case kWaveTagPcm:
        if (f.bitsPerSample == 8 || f.bitsPerSample == 16) return PlainPcm(f, data);
        return WidePcmTo16(f, tag, data);
    case kWaveTagFloat: return WidePcmTo16(f, tag, data);
    case kWaveTagALaw: return CompandedTo16(f, data, FromALaw);
    case kWaveTagMuLaw: return CompandedTo16(f, data, FromMuLaw);
    case kWaveTagImaAdpcm:
    case kWaveTagMsAdpcm: return Adpcm(f, tag, data);
    default: return Failure("unsupported WAVE format tag " + std::to_string(tag));
    }
}

// The speakers an extensible record names (after the valid-bits field); 0 where it names none.
uint32_t SpeakerMask(const WaveFormatRecord& f) {
    if (f.formatTag != kWaveTagExtensible || f.extra.size() < kSpeakerMaskAt + 4) return 0;
    return Le32(&f.extra[kSpeakerMaskAt]);
}

std::vector<int16_t> SamplesOf(const DecodedSound& sound) {
    std::vector<int16_t> samples(sound.pcm.size() / (sound.format.bitsPerSample / 8u));
    // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = sound.format.bitsPerSample == 8 ? static_cast<int16_t>((sound.pcm[i] - 128) * 256)
                                                     : static_cast<int16_t>(Le16(&sound.pcm[2 * i]));
    return samples;
}

void FoldToStereo(DecodedSound& sound, uint32_t speakerMask) {
    // The weights and the widening both read the old format, so this must come before the format
    // is replaced below.
    const std::vector<int16_t> stereo =
        DownMixToStereo(SamplesOf(sound), DownMixWeights(sound.format.channels, speakerMask));
    sound.pcm = SamplesToBytes(stereo);
    sound.format = PcmFormat{2, sound.format.sampleRate, 16};
}

}  // namespace

std::optional<WaveFormatRecord> ParseWaveFormatRecord(std::span<const uint8_t> chunk) {
    if (chunk.size() < 16) return std::nullopt;
    const uint8_t* p = chunk.data();
    WaveFormatRecord f{Le16(p), Le16(p + 2), Le32(p + 4), Le32(p + 8), Le16(p + 12), Le16(p + 14), {}};
    if (chunk.size() >= 18) {
        // The stated size is held to what the chunk has: a 20-byte chunk that claims 22 extra
        // bytes gives 2.
        size_t extraSize = std::min<size_t>(Le16(p + 16), chunk.size() - 18);
        f.extra.assign(p + 18, p + 18 + extraSize);
    }
    return f;
}

uint16_t EffectiveWaveTag(const WaveFormatRecord& format) {
    if (format.formatTag != kWaveTagExtensible) return format.formatTag;
    // Any other sub-format stays the extensible tag, which no decoder takes.
    const std::span<const uint8_t> extra = format.extra;
    // The extension must hold 6 + 2 + 14 = 22 bytes before its tail can be compared.
    if (extra.size() < kSubFormatAt + 2 + kSubFormatTail.size() ||
        !std::ranges::equal(extra.subspan(kSubFormatAt + 2, kSubFormatTail.size()), kSubFormatTail))
        return format.formatTag;
    return Le16(&extra[kSubFormatAt]);
}

DecodeResult DecodeWaveData(const WaveFormatRecord& f, std::span<const uint8_t> data) {
    uint16_t tag = EffectiveWaveTag(f);
    if (tag == kWaveTagMpegLayer3) return DecodeMp3File(data);
    if (f.channels == 0 || f.channels > kMostDownMixedChannels)
        return Failure("only sound of one to eight channels is played");
    if (f.samplesPerSecond < kMinSampleRate || f.samplesPerSecond > kMaxSampleRate) return Failure("unplayable sample rate");
    // Decoding can enlarge the data: A-law and mu-law double it, and a 4-bit ADPCM code becomes a
    // 16-bit sample, four times its size. Checking first bounds the memory used.
    if (data.size() > kMaxDecodedBytes / 4) return Failure("sound data too long");
    DecodeResult decoded = DecodeSamples(f, tag, data);
    if (decoded.sound && f.channels > 2) FoldToStereo(*decoded.sound, SpeakerMask(f));
    return decoded;
}

DecodeResult DecodeWaveFile(std::span<const uint8_t> file) {
    std::optional<WaveChunks> chunks = FindChunks(file);
    if (!chunks) return Failure("not a RIFF WAVE file with fmt and data chunks");
    std::optional<WaveFormatRecord> format = ParseWaveFormatRecord(chunks->format);
    if (!format) return Failure("fmt chunk too short");
    return DecodeWaveData(*format, chunks->data);
}

std::unique_ptr<PcmReader> OpenWaveReader(std::vector<uint8_t> file, std::string* error) {
    DecodeResult decoded = DecodeWaveFile(file);
    if (!decoded.sound) {
        if (error) *error = decoded.error;
        return nullptr;
    }
    // The reader is given the decoded samples, not the file, whose bytes are no longer needed.
    return MakeMemoryPcmReader(decoded.sound->format, std::move(decoded.sound->pcm));
}

}  // namespace platform
