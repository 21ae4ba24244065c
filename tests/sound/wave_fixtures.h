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

}  // namespace zent::test
