#include "platform/media/midi_events.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace platform {
namespace {

constexpr uint32_t kDefaultMicrosecondsPerQuarter = 500000;
constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kTempoMeta = 0x51;
constexpr uint8_t kEndOfTrackMeta = 0x2F;

// Program change and channel pressure carry one byte, the other channel messages two.
uint32_t ChannelDataBytes(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// A big-endian number of `count` bytes at the start of `bytes`, if it holds them.
std::optional<uint32_t> BigEndian(std::span<const uint8_t> bytes, size_t count) {
    if (bytes.size() < count) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

bool IsTimeCode(uint16_t division) { return division & 0x8000; }

// Milliseconds a tick lasts at `microsecondsPerQuarter`: time code counts frames a second and
// ticks a frame, whatever the tempo.
double MillisecondsPerTick(uint16_t division, uint32_t microsecondsPerQuarter) {
    if (!IsTimeCode(division)) return double(microsecondsPerQuarter) / division / 1000;
    const int framesPerSecond = 256 - (division >> 8);
    return 1000.0 / (framesPerSecond * (division & 0xFF));
}

struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};

// The tempo changes of all tracks apply to all of them, in the order of their ticks.
double MillisecondsAt(uint64_t tick, std::vector<TempoChange> tempos, uint16_t division) {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    double ms = 0;
    uint64_t at = 0;
    uint32_t tempo = kDefaultMicrosecondsPerQuarter;
    for (const TempoChange& change : tempos) {
        if (change.tick >= tick) break;
        ms += double(change.tick - at) * MillisecondsPerTick(division, tempo);
        at = change.tick;
        tempo = change.microsecondsPerQuarter;
    }
    return ms + double(tick - at) * MillisecondsPerTick(division, tempo);
}

// Far past any tick a track can reach, and far from overflow in any sum of two.
constexpr uint64_t kFarthestTick = uint64_t{1} << 62;

// A count of ticks worked out in floating point; a tempo of 0 brings every tick at once.
uint64_t WholeTicks(double ticks) {
    return ticks >= 0 && ticks < double(kFarthestTick) ? static_cast<uint64_t>(ticks) : kFarthestTick;
}

}  // namespace

std::optional<uint32_t> MidiEvent::Tempo() const {
    if (!IsMeta(kTempoMeta)) return std::nullopt;
    return BigEndian(bytes, 3);
}

std::optional<uint8_t> MidiTrackReader::Byte() {
    if (at_ >= chunk_.size()) return std::nullopt;
    return chunk_[at_++];
}

// Seven bits a byte, the high bit set on all but the last; at most four bytes.
std::optional<uint32_t> MidiTrackReader::VariableLength() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::optional<uint8_t> byte = Byte();
        if (!byte) return std::nullopt;
        value = value << 7 | (*byte & 0x7F);
        if (!(*byte & 0x80)) return value;
    }
    return std::nullopt;
}

// Up to `count` bytes: fewer where the track ends first.
std::span<const uint8_t> MidiTrackReader::Take(uint64_t count) {
    const size_t taken = static_cast<size_t>(std::min<uint64_t>(count, chunk_.size() - at_));
    const std::span<const uint8_t> part = chunk_.subspan(at_, taken);
    at_ += taken;
    return part;
}

// Reads the rest of an event whose status byte is known (with a running status, its first data
// byte has been read too).
bool MidiTrackReader::ReadBody(MidiEvent& event, bool running) {
    if (event.IsChannelMessage()) {
        for (uint32_t i = running; i < ChannelDataBytes(event.status); ++i) {
            const std::optional<uint8_t> byte = Byte();
            if (!byte) return false;
            event.data[i] = *byte;
        }
        return true;
    }
    const bool meta = event.status == kMetaEvent;
    if (!meta && event.status != 0xF0 && event.status != 0xF7) return false;  // no system message belongs in a file
    const std::optional<uint8_t> type = meta ? Byte() : std::nullopt;
    if (meta && !type) return false;
    event.metaType = type.value_or(0);
    const std::optional<uint32_t> length = VariableLength();
    event.bytes = Take(length.value_or(0));
    return length && event.bytes.size() == *length;
}

std::optional<MidiEvent> MidiTrackReader::Next() {
    if (ended_ || at_ >= chunk_.size()) return std::nullopt;
    ended_ = true;  // until the event proves whole
    const std::optional<uint32_t> delta = VariableLength();
    const std::optional<uint8_t> first = delta ? Byte() : std::nullopt;
    if (!first) return std::nullopt;
    const bool running = *first < 0x80;
    if (running && runningStatus_ == 0) return std::nullopt;
    MidiEvent event;
    event.status = running ? runningStatus_ : *first;
    event.data[0] = *first;
    // Channel messages start a running status, the others end it.
    if (!running) runningStatus_ = event.IsChannelMessage() ? event.status : 0;
    if (!ReadBody(event, running)) return std::nullopt;
    tick_ += *delta;
    event.tick = tick_;
    ended_ = event.IsMeta(kEndOfTrackMeta);
    return event;
}

std::optional<MidiFileLayout> ReadMidiFileLayout(std::span<const uint8_t> file) {
    const std::optional<uint32_t> headerBytes = BigEndian(file.subspan(std::min<size_t>(4, file.size())), 4);
    if (file.size() < 8 || std::memcmp(file.data(), "MThd", 4) != 0 || !headerBytes || *headerBytes < 6)
        return std::nullopt;
    const std::span<const uint8_t> header = file.subspan(8, std::min<uint64_t>(*headerBytes, file.size() - 8));
    // The format does not matter: tracks played together or one after another end the same.
    const std::optional<uint32_t> tracks = BigEndian(header.subspan(std::min<size_t>(2, header.size())), 2);
    const std::optional<uint32_t> division = BigEndian(header.subspan(std::min<size_t>(4, header.size())), 2);
    if (!tracks || !division || (*division & 0x7FFF) == 0 || (IsTimeCode(*division) && (*division & 0xFF) == 0))
        return std::nullopt;
    MidiFileLayout layout;
    layout.division = static_cast<uint16_t>(*division);
    std::span<const uint8_t> rest = file.subspan(8 + header.size());
    while (layout.tracks.size() < *tracks && rest.size() >= 8) {
        const uint64_t chunkBytes = std::min<uint64_t>(*BigEndian(rest.subspan(4), 4), rest.size() - 8);
        // Chunks of other kinds are skipped, as every reader must.
        if (std::memcmp(rest.data(), "MTrk", 4) == 0) layout.tracks.push_back(rest.subspan(8, chunkBytes));
        rest = rest.subspan(8 + chunkBytes);
    }
    return layout;
}

std::optional<uint32_t> MidiEventsLengthMs(std::span<const uint8_t> file) {
    const std::optional<MidiFileLayout> layout = ReadMidiFileLayout(file);
    if (!layout) return std::nullopt;
    std::optional<uint64_t> lastTick;
    std::vector<TempoChange> tempos;
    for (std::span<const uint8_t> chunk : layout->tracks) {
        MidiTrackReader track(chunk);
        while (const std::optional<MidiEvent> event = track.Next()) {
            lastTick = std::max(lastTick.value_or(0), event->tick);
            if (const std::optional<uint32_t> tempo = event->Tempo()) tempos.push_back({event->tick, *tempo});
        }
    }
    if (!lastTick) return std::nullopt;
    return static_cast<uint32_t>(
        std::min<double>(MillisecondsAt(*lastTick, std::move(tempos), layout->division), kLongestMidiSongMs));
}

bool MidiEventsPastStart(std::span<const uint8_t> file) {
    const std::optional<MidiFileLayout> layout = ReadMidiFileLayout(file);
    if (!layout) return false;
    for (std::span<const uint8_t> chunk : layout->tracks) {
        MidiTrackReader track(chunk);
        while (const std::optional<MidiEvent> event = track.Next())
            if (event->tick > 0) return true;
    }
    return false;
}

MidiSchedule::MidiSchedule(const MidiFileLayout& layout) : division_(layout.division) {
    for (std::span<const uint8_t> chunk : layout.tracks) {
        Track track{MidiTrackReader(chunk), std::nullopt};
        track.next = track.reader.Next();
        tracks_.push_back(std::move(track));
    }
    SetTempo(kDefaultMicrosecondsPerQuarter);
}

bool MidiSchedule::EventsRemain() const {
    return std::any_of(tracks_.begin(), tracks_.end(), [](const Track& track) { return track.next.has_value(); });
}

uint64_t MidiSchedule::EarliestDue() const {
    uint64_t earliest = std::numeric_limits<uint64_t>::max();
    for (const Track& track : tracks_)
        if (track.next) earliest = std::min(earliest, track.next->tick);
    return earliest;
}

// Rounded to the nearest tick, from where the tempo was set.
void MidiSchedule::MoveTo(uint64_t ms) {
    ms_ = ms;
    const uint64_t since = msPerTick_ > 0 ? WholeTicks(double(ms_ - tempoSetMs_) / msPerTick_ + 0.5) : kFarthestTick;
    ticks_ = std::min(tempoSetTicks_ + since, kFarthestTick);
}

void MidiSchedule::Follow(const MidiEvent& event) {
    if (const std::optional<uint32_t> tempo = event.Tempo(); tempo && !IsTimeCode(division_)) SetTempo(*tempo);
}

void MidiSchedule::SetTempo(uint32_t microsecondsPerQuarter) {
    msPerTick_ = IsTimeCode(division_) ? static_cast<float>(MillisecondsPerTick(division_, 0))
                                       : float(microsecondsPerQuarter) / float(division_) / 1000.0f;
    tempoSetMs_ = ms_;
    tempoSetTicks_ = ticks_;
}

}  // namespace platform
