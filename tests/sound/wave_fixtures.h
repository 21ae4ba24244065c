#pragma once
#include <cmath>
#include <cstdint>
#include <string>

namespace zent::test {

inline void PutU16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

inline void PutU32(std::string& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}

// A 16-bit stereo 44100 Hz PCM "fmt " chunk body.
inline std::string PcmFormatBody() {
    std::string body;
    PutU16(body, 1);
    PutU16(body, 2);
    PutU32(body, 44100);
    PutU32(body, 44100 * 4);
    PutU16(body, 4);
    PutU16(body, 16);
    return body;
}

inline std::string Chunk(const std::string& mark, const std::string& body) {
    std::string out = mark;
    PutU32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// A loud 440 Hz tone, `ms` long, 16-bit stereo at 44100 Hz.
inline std::string TonePcm(uint32_t ms, int amplitude = 12000) {
    std::string pcm;
    const uint32_t frames = 44100 * ms / 1000;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(amplitude * std::sin(2 * 3.14159265358979 * 440 * i / 44100));
        PutU16(pcm, static_cast<uint16_t>(sample));
        PutU16(pcm, static_cast<uint16_t>(sample));
    }
    return pcm;
}

inline std::string RiffWave(const std::string& chunks) {
    std::string out = "RIFF";
    PutU32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + "WAVE" + chunks;
}

inline std::string ToneWave(uint32_t ms) { return RiffWave(Chunk("fmt ", PcmFormatBody()) + Chunk("data", TonePcm(ms))); }

// How a test file stores its frames: `tag` 1 for integer samples of 8 bits (unsigned) or 16,
// 24 or 32 bits (the 16-bit sample in the top bytes, filler below), 3 for 32-bit float. An
// extensible record (as current tools write wide and multichannel files) names the tag as its
// sub-format, with `speakers` as its channel mask.
struct WaveLayout {
    uint16_t tag = 1;
    uint16_t bits = 16;
    uint16_t channels = 2;
    bool extensible = false;
    uint32_t speakers = 0;
};

inline std::string FormatBodyOf(const WaveLayout& l) {
    const uint16_t block = static_cast<uint16_t>(l.channels * l.bits / 8);
    std::string format;
    PutU16(format, l.extensible ? 0xFFFE : l.tag);
    PutU16(format, l.channels);
    PutU32(format, 44100);
    PutU32(format, 44100u * block);
    PutU16(format, block);
    PutU16(format, l.bits);
    if (!l.extensible) return format;
    PutU16(format, 22);      // the extension's size
    PutU16(format, l.bits);  // valid bits
    PutU32(format, l.speakers);
    PutU16(format, l.tag);
    return format + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

inline std::string EncodeSample(const WaveLayout& l, int16_t sample) {
    if (l.tag == 3) {
        const float value = sample / 32768.0f;
        return std::string(reinterpret_cast<const char*>(&value), 4);
    }
    if (l.bits == 8) return std::string(1, static_cast<char>((sample >> 8) + 128));
    std::string encoded(l.bits / 8 - 2, '\x5A');
    PutU16(encoded, static_cast<uint16_t>(sample));
    return encoded;
}

// The tone of `ToneWave` (or of another amplitude) in the channels whose bits `toneChannels`
// sets, the others silent.
inline std::string ChannelToneWave(const WaveLayout& l, uint32_t toneChannels, uint32_t ms, int amplitude = 12000) {
    const std::string tone = TonePcm(ms, amplitude);
    const std::string silence = EncodeSample(l, 0);
    std::string pcm;
    for (size_t at = 0; at + 4 <= tone.size(); at += 4) {
        const auto sample =
            static_cast<int16_t>(static_cast<uint8_t>(tone[at]) | static_cast<uint8_t>(tone[at + 1]) << 8);
        const std::string encoded = EncodeSample(l, sample);
        for (uint16_t channel = 0; channel < l.channels; ++channel)
            pcm += toneChannels >> channel & 1 ? encoded : silence;
    }
    return RiffWave(Chunk("fmt ", FormatBodyOf(l)) + Chunk("data", pcm));
}

// The tone of `ToneWave` in an extensible record, `subTag` 1 (16 or 24 bits) or 3 (float), in
// every one of `channels` 1 or 2: front centre, or front left and right.
inline std::string ExtensibleToneWave(uint16_t subTag, uint16_t bits, uint16_t channels, uint32_t ms) {
    return ChannelToneWave(WaveLayout{subTag, bits, channels, true, channels == 1 ? 4u : 3u}, 0xFF, ms);
}

}  // namespace zent::test
