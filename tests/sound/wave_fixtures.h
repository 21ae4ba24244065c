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
inline std::string TonePcm(uint32_t ms) {
    std::string pcm;
    const uint32_t frames = 44100 * ms / 1000;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100));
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

// The tone of `ToneWave` at 44100 Hz in an extensible format record, as current tools write
// 24-bit and multichannel files: the real format is the sub-format id's first two bytes,
// `subTag` 1 for integer samples (`bits` 16 or 24, the 16-bit sample in the top bytes) or 3
// for 32-bit float; `channels` 1 or 2.
inline std::string ExtensibleToneWave(uint16_t subTag, uint16_t bits, uint16_t channels, uint32_t ms) {
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    std::string format;
    PutU16(format, 0xFFFE);
    PutU16(format, channels);
    PutU32(format, 44100);
    PutU32(format, 44100u * block);
    PutU16(format, block);
    PutU16(format, bits);
    PutU16(format, 22);                     // the extension's size
    PutU16(format, bits);                   // valid bits
    PutU32(format, channels == 1 ? 4 : 3);  // the speakers: front centre, or front left and right
    PutU16(format, subTag);
    format += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const std::string tone = TonePcm(ms);
    std::string pcm;
    for (size_t at = 0; at + 4 <= tone.size(); at += 4) {
        const auto sample =
            static_cast<int16_t>(static_cast<uint8_t>(tone[at]) | static_cast<uint8_t>(tone[at + 1]) << 8);
        std::string encoded;
        if (subTag == 3) {
            const float value = sample / 32768.0f;
            encoded.assign(reinterpret_cast<const char*>(&value), 4);
        } else {
            encoded = std::string(bits / 8 - 2, '\x5A') + tone.substr(at, 2);
        }
        for (uint16_t channel = 0; channel < channels; ++channel) pcm += encoded;
    }
    return RiffWave(Chunk("fmt ", format) + Chunk("data", pcm));
}

}  // namespace zent::test
