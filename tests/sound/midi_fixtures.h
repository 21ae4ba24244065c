#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zent::test {

inline std::string VariableLength(uint32_t value) {
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return bytes;
}

// A file of the tracks, played together, at `division` (ticks a quarter, or with the high bit
// set, frames of time code a second and ticks a frame).
inline std::string MidiFile(uint16_t division, std::initializer_list<std::string> tracks) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const char format = tracks.size() == 1 ? 0 : 1;
    std::string file = "MThd" + be32(6) + static_cast<char>(0) + format + static_cast<char>(0) +
                       static_cast<char>(tracks.size()) + static_cast<char>(division >> 8) +
                       static_cast<char>(division & 0xFF);
    for (const std::string& events : tracks) file += "MTrk" + be32(static_cast<uint32_t>(events.size())) + events;
    return file;
}

// A file of one track: `ticksPerQuarter`, then the track's events.
inline std::string OneTrackMidi(uint16_t ticksPerQuarter, const std::string& events) {
    return MidiFile(ticksPerQuarter, {events});
}

// A standard MIDI file of one piano note, `ms` long: 480 ticks a quarter at 480000 us a
// quarter, so one tick is one millisecond.
inline std::string SingleNoteMidi(uint32_t ms) {
    return OneTrackMidi(480, std::string("\x00\xFF\x51\x03\x07\x53\x00", 7) + std::string("\x00\xC0\x00", 3) +
                                 std::string("\x00\x90\x3C\x64", 4) + VariableLength(ms) + "\x80\x3C\x40" +
                                 std::string("\x00\xFF\x2F\x00", 4));
}

// A piano note of 600 ms across a change of tempo: 200 ticks of one millisecond, then 200 of
// two.
inline std::string TempoChangeMidi() {
    return OneTrackMidi(480, std::string("\x00\xFF\x51\x03\x07\x53\x00", 7) + std::string("\x00\x90\x3C\x64", 4) +
                                 VariableLength(200) + std::string("\xFF\x51\x03\x0E\xA6\x00", 6) +
                                 VariableLength(200) + "\x80\x3C\x40" + std::string("\x00\xFF\x2F\x00", 4));
}

// 42 bytes that play for two days: a piano note struck at once and let go 10000 quarters of
// 16.8 seconds later.
inline std::string DaysLongMidi() {
    return OneTrackMidi(1, std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7) + std::string("\x00\x90\x3C\x64", 4) +
                               VariableLength(10000) + "\x80\x3C\x40" + std::string("\x00\xFF\x2F\x00", 4));
}

// `notes` piano notes struck with a running status and never let go, spread evenly over
// `ticks` ticks after the first (0: all at one tick), then the track ends a quarter later.
inline std::string DenseMidi(uint32_t notes, uint32_t ticks) {
    std::string events("\x00\x90\x3C\x64", 4);
    events.reserve(notes * 3 + 8);
    const uint32_t perTick = std::max<uint32_t>(1, ticks ? notes / (ticks + 1) : notes);
    for (uint32_t i = 1; i < notes; ++i) {
        const char delta = ticks && i % perTick == 0 ? 1 : 0;
        events += {delta, static_cast<char>(i % 128), 0x64};
    }
    return OneTrackMidi(96, events + VariableLength(96) + "\xFF\x2F" + std::string(1, '\0'));
}

}  // namespace zent::test
