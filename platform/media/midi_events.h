#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// A song plays as long as its events ask: a few bytes may ask for days. Its events are
// played for at most this long, then the song is over there (and a looping one starts again),
// far past any real song and still bounded.
constexpr uint32_t kLongestMidiSongMs = 4 * 3600 * 1000;

// One whole event of a track, pointing into the file's bytes.
struct MidiEvent {
    uint64_t tick = 0;
    uint8_t status = 0;  // a channel message's kind and channel, 0xF0, 0xF7 or 0xFF (meta)
    uint8_t metaType = 0;
    uint8_t data[2] = {0, 0};        // a channel message's data bytes
    std::span<const uint8_t> bytes;  // a meta or system exclusive event's data

    bool IsChannelMessage() const { return status < 0xF0; }
    bool IsMeta(uint8_t type) const { return status == 0xFF && metaType == type; }
    // Microseconds a quarter lasts from here on, for a change of tempo.
    std::optional<uint32_t> Tempo() const;
};

// Reads a track's events one at a time, as they are needed.
class MidiTrackReader {
public:
    explicit MidiTrackReader(std::span<const uint8_t> chunk) : chunk_(chunk) {}
    // The next whole event; nothing after the end of the track or at its first damage, which
    // ends it.
    std::optional<MidiEvent> Next();

private:
    std::optional<uint8_t> Byte();
    std::optional<uint32_t> VariableLength();
    std::span<const uint8_t> Take(uint64_t count);
    bool ReadBody(MidiEvent& event, bool running);

    std::span<const uint8_t> chunk_;
    size_t at_ = 0;
    uint64_t tick_ = 0;
    uint8_t runningStatus_ = 0;
    bool ended_ = false;
};

// A standard MIDI file's header and where its tracks lie; nothing when it has no header or
// its division cannot time events.
struct MidiFileLayout {
    uint16_t division = 0;  // ticks a quarter, or with the high bit set time code
    std::vector<std::span<const uint8_t>> tracks;
};
std::optional<MidiFileLayout> ReadMidiFileLayout(std::span<const uint8_t> file);

// The time of a standard MIDI file's last event, read from the file itself without playing it,
// at most kLongestMidiSongMs; nothing when the file has no header or no event. A damaged file
// gives the time of the events before the damage.
std::optional<uint32_t> MidiEventsLengthMs(std::span<const uint8_t> file);
// Whether the file has events past its first tick: a song that is over where it begins is no
// song to play.
bool MidiEventsPastStart(std::span<const uint8_t> file);

// Hands out a file's events at the time they fall due, timed as the synthesiser's own file
// player times them, so that songs sound as they always did: the tick reached is worked out
// from the milliseconds since the start at the tempo set last, and a change of tempo counts
// from the tick reached when it was met. Tracks take their turn in their order. At most a
// batch of events is handed out at once; the rest wait for the next call at the same time.
class MidiSchedule {
public:
    explicit MidiSchedule(const MidiFileLayout& layout);

    // Hands `send` the events due at `ms` into the song, at most `limit` of them. True when
    // every due event went out; false when some still wait.
    template <typename Send>
    bool HandOut(uint64_t ms, size_t limit, Send&& send) {
        MoveTo(ms);
        if (ticks_ < earliestDue_) return true;
        for (Track& track : tracks_) {
            while (track.next && track.next->tick <= ticks_) {
                if (limit-- == 0) return false;
                Follow(*track.next);
                send(*track.next);
                track.next = track.reader.Next();
            }
        }
        earliestDue_ = EarliestDue();
        return true;
    }
    // Some track still has events to hand out.
    bool EventsRemain() const;

private:
    struct Track {
        MidiTrackReader reader;
        std::optional<MidiEvent> next;
    };
    void MoveTo(uint64_t ms);
    void Follow(const MidiEvent& event);
    void SetTempo(uint32_t microsecondsPerQuarter);
    uint64_t EarliestDue() const;

    std::vector<Track> tracks_;
    uint16_t division_;
    float msPerTick_ = 0;  // single precision, as the player keeps it
    uint64_t ms_ = 0;
    uint64_t ticks_ = 0;
    uint64_t tempoSetMs_ = 0;  // where the tempo was set, in milliseconds and in ticks
    uint64_t tempoSetTicks_ = 0;
    uint64_t earliestDue_ = 0;  // nothing is looked at before this tick: a song may have thousands of tracks
};

}  // namespace platform
