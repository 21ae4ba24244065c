#pragma once
#include <cstdint>
#include <string>

namespace zent::test {

inline std::string VariableLength(uint32_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return bytes;
}

// A standard MIDI file of one piano note, `ms` long: 480 ticks a quarter at 480000 us a
// quarter, so one tick is one millisecond.
// A file of one track: `ticksPerQuarter`, then the track's events.
inline std::string OneTrackMidi(uint16_t ticksPerQuarter, const std::string& events) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return "MThd" + be32(6) + std::string("\x00\x00\x00\x01", 4) + static_cast<char>(ticksPerQuarter >> 8) +
           static_cast<char>(ticksPerQuarter & 0xFF) + "MTrk" + be32(static_cast<uint32_t>(events.size())) + events;
}

inline std::string SingleNoteMidi(uint32_t ms) {
    return OneTrackMidi(480, std::string("\x00\xFF\x51\x03\x07\x53\x00", 7) + std::string("\x00\xC0\x00", 3) +
                                 std::string("\x00\x90\x3C\x64", 4) + VariableLength(ms) + "\x80\x3C\x40" +
                                 std::string("\x00\xFF\x2F\x00", 4));
}

// 42 bytes that play for two days: a piano note struck at once and let go 10000 quarters of
// 16.8 seconds later.
inline std::string DaysLongMidi() {
    return OneTrackMidi(1, std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7) + std::string("\x00\x90\x3C\x64", 4) +
                               VariableLength(10000) + "\x80\x3C\x40" + std::string("\x00\xFF\x2F\x00", 4));
}

}  // namespace zent::test
