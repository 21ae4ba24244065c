#include "platform/media/midi_renderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/system/system_libraries.h"

namespace platform {
namespace {

#define ZENT_FLUID_ENTRIES(X)                                                                               \
    X(new_fluid_settings)                                                                                   \
    X(delete_fluid_settings) X(fluid_settings_setnum) X(fluid_settings_setstr) X(new_fluid_synth)           \
        X(delete_fluid_synth) X(fluid_synth_sfload) X(fluid_set_log_function) X(fluid_synth_write_float)    \
            X(fluid_synth_all_notes_off) X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add_mem) \
                X(fluid_player_play) X(fluid_player_get_status) X(fluid_player_get_current_tick)            \
                    X(fluid_player_get_total_ticks) X(fluid_synth_add_sfont) X(fluid_synth_remove_sfont)    \
                        X(fluid_synth_get_sfont_by_id)

// The synthesiser's entries, found in its library the first time a MIDI file is played.
struct FluidEntries {
#define ZENT_FLUID_FIELD(name) decltype(&::name) name = nullptr;
    ZENT_FLUID_ENTRIES(ZENT_FLUID_FIELD)
#undef ZENT_FLUID_FIELD
    // Of the OpenMP runtime the library brought in; null when it brought none.
    int (*omp_pause_resource_all)(int) = nullptr;
    bool complete = false;
};

const FluidEntries& Fluid() {
    static const FluidEntries loaded = [] {
        FluidEntries e;
        const SystemLibraries library{ZENT_SONAME_FLUIDSYNTH};
        if (!library.Loaded()) return e;
        bool complete = true;
#define ZENT_FLUID_FIND(name) complete = library.Find(#name, e.name) && complete;
        ZENT_FLUID_ENTRIES(ZENT_FLUID_FIND)
#undef ZENT_FLUID_FIND
        library.Find("omp_pause_resource_all", e.omp_pause_resource_all);
        e.complete = complete;
        return e;
    }();
    return loaded;
}

constexpr const char* kSoundFontCandidates[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};
// The synthesiser sends an event at the start of the block of its own size (64 frames) that
// reaches the event's time: rendered in such blocks, the end of the last event is known to the
// frame at which it sounds.
constexpr size_t kEventBlockFrames = 64;
constexpr size_t kTailBlockFrames = 4096;
constexpr double kSynthGain = 0.8;
// Notes still sounding when the last event has passed ring out for at most this long.
constexpr size_t kMaxTailFrames = kMixRate;

// The library loads a sound font's samples on an OpenMP thread group, which would otherwise
// idle beside the engine until it exits; threads alive at exit trouble the leak checker. The
// runtime came in with the library, so it is found with the library's entries.
void ReleaseLoaderThreads() {
    constexpr int kPauseHard = 2;  // omp_pause_hard
    if (Fluid().omp_pause_resource_all) Fluid().omp_pause_resource_all(kPauseHard);
}

// The font is loaded once, into a synthesiser kept for the process that only holds it: every
// song's synthesiser borrows it, and hands it back before it is deleted.
struct FontHolder {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_sfont_t* font = nullptr;  // null when it cannot be loaded
};

fluid_sfont_t* LoadedSoundFont() {
    static const FontHolder holder = [] {
        FontHolder h;
        h.settings = Fluid().new_fluid_settings();
        h.synth = h.settings ? Fluid().new_fluid_synth(h.settings) : nullptr;
        if (!h.synth) return h;
        const int id = Fluid().fluid_synth_sfload(h.synth, GeneralMidiSoundFont().c_str(), 1);
        ReleaseLoaderThreads();
        if (id != FLUID_FAILED) h.font = Fluid().fluid_synth_get_sfont_by_id(h.synth, id);
        return h;
    }();
    return holder.font;
}

void SilenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            Fluid().fluid_set_log_function(level, nullptr, nullptr);
    });
}

std::nullptr_t Failure(std::string& error, const char* why) {
    error = why;
    return nullptr;
}

int16_t ToSample(float value) {
    return static_cast<int16_t>(std::clamp<long>(std::lround(value * 32767.0f), -32768, 32767));
}

// A cursor over a file's bytes: every read past the end gives nothing.
class MidiReader {
public:
    explicit MidiReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ >= bytes_.size(); }
    std::optional<uint8_t> Byte() {
        if (AtEnd()) return std::nullopt;
        return bytes_[at_++];
    }
    // A big-endian number of `count` bytes.
    std::optional<uint32_t> Big(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::optional<uint8_t> byte = Byte();
            if (!byte) return std::nullopt;
            value = value << 8 | *byte;
        }
        return value;
    }
    // Seven bits a byte, the high bit set on all but the last; at most four bytes.
    std::optional<uint32_t> VariableLength() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::optional<uint8_t> byte = Byte();
            if (!byte) return std::nullopt;
            value = value << 7 | (*byte & 0x7F);
            if (!(*byte & 0x80)) return value;
        }
        return std::nullopt;
    }
    // Up to `count` bytes: fewer where the file ends first.
    std::span<const uint8_t> Take(uint64_t count) {
        const size_t taken = static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - at_));
        const std::span<const uint8_t> part = bytes_.subspan(at_, taken);
        at_ += taken;
        return part;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

constexpr uint32_t kDefaultMicrosecondsPerQuarter = 500000;
constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kTempoMeta = 0x51;
constexpr uint8_t kEndOfTrackMeta = 0x2F;

struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};
// What the walk over the tracks gathers.
struct EventTimes {
    std::optional<uint64_t> lastTick;
    std::vector<TempoChange> tempos;
};

// Program change and channel pressure carry one byte, the other channel messages two.
uint32_t ChannelDataBytes(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

enum class EventRead { Whole, EndOfTrack, Damaged };

// Reads the rest of an event whose status byte is known (with a running status, its first data
// byte has been read too), noting a tempo change.
EventRead ReadEventBody(MidiReader& track, uint8_t status, bool running, uint64_t tick, EventTimes& times) {
    if (status < 0xF0) {
        const uint32_t dataBytes = ChannelDataBytes(status) - running;
        return track.Take(dataBytes).size() == dataBytes ? EventRead::Whole : EventRead::Damaged;
    }
    const bool meta = status == kMetaEvent;
    if (!meta && status != 0xF0 && status != 0xF7) return EventRead::Damaged;  // no system message belongs in a file
    const std::optional<uint8_t> type = meta ? track.Byte() : std::nullopt;
    if (meta && !type) return EventRead::Damaged;
    const std::optional<uint32_t> length = track.VariableLength();
    const std::span<const uint8_t> data = track.Take(length.value_or(0));
    if (!length || data.size() != *length) return EventRead::Damaged;
    if (type == kTempoMeta && data.size() >= 3)
        times.tempos.push_back({tick, uint32_t{data[0]} << 16 | uint32_t{data[1]} << 8 | data[2]});
    return type == kEndOfTrackMeta ? EventRead::EndOfTrack : EventRead::Whole;
}

// Notes the tick of every whole event of the track until its end or the first damage.
void WalkTrack(MidiReader track, EventTimes& times) {
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (!track.AtEnd()) {
        const std::optional<uint32_t> delta = track.VariableLength();
        const std::optional<uint8_t> first = delta ? track.Byte() : std::nullopt;
        if (!first) return;
        const bool running = *first < 0x80;
        if (running && runningStatus == 0) return;
        const uint8_t status = running ? runningStatus : *first;
        // Channel messages start a running status, the others end it.
        if (!running) runningStatus = status < 0xF0 ? status : 0;
        tick += *delta;
        const EventRead read = ReadEventBody(track, status, running, tick, times);
        if (read == EventRead::Damaged) return;
        times.lastTick = std::max(times.lastTick.value_or(0), tick);
        if (read == EventRead::EndOfTrack) return;
    }
}

// Microseconds a tick lasts at `microsecondsPerQuarter`: a negative division counts frames of
// time code a second and ticks a frame, whatever the tempo.
double MicrosecondsPerTick(uint16_t division, uint32_t microsecondsPerQuarter) {
    if (!(division & 0x8000)) return double(microsecondsPerQuarter) / division;
    const int framesPerSecond = 256 - (division >> 8);
    return 1e6 / (framesPerSecond * (division & 0xFF));
}

// The tempo changes of all tracks apply to all of them, in the order of their ticks.
double MillisecondsAt(uint64_t tick, std::vector<TempoChange> tempos, uint16_t division) {
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    double microseconds = 0;
    uint64_t at = 0;
    uint32_t tempo = kDefaultMicrosecondsPerQuarter;
    for (const TempoChange& change : tempos) {
        if (change.tick >= tick) break;
        microseconds += double(change.tick - at) * MicrosecondsPerTick(division, tempo);
        at = change.tick;
        tempo = change.microsecondsPerQuarter;
    }
    return (microseconds + double(tick - at) * MicrosecondsPerTick(division, tempo)) / 1000;
}
}  // namespace

// A synthesiser of its own for each song: one that played before keeps timing state that
// would shift the events of the next song by parts of a millisecond.
struct MidiRenderer::Synth {
    fluid_settings_t* settings = Fluid().new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    fluid_sfont_t* font = nullptr;
    fluid_player_t* player = nullptr;

    explicit Synth(fluid_sfont_t* borrowed) {
        Fluid().fluid_settings_setnum(settings, "synth.sample-rate", kMixRate);
        Fluid().fluid_settings_setstr(settings, "player.timing-source", "sample");
        // The library's own gain leaves a single note 30 dB below full scale, far under the
        // wave sounds it plays beside; a whole arrangement still stays clear of clipping.
        Fluid().fluid_settings_setnum(settings, "synth.gain", kSynthGain);
        synth = Fluid().new_fluid_synth(settings);
        if (synth && Fluid().fluid_synth_add_sfont(synth, borrowed) != FLUID_FAILED) font = borrowed;
        if (font) player = Fluid().new_fluid_player(synth);
    }
    ~Synth() {
        if (player) Fluid().delete_fluid_player(player);
        if (font) Fluid().fluid_synth_remove_sfont(synth, font);
        if (synth) Fluid().delete_fluid_synth(synth);
        Fluid().delete_fluid_settings(settings);
    }
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // Appends one block of up to kTailBlockFrames; true when it was all silence.
    bool AppendBlock(std::vector<uint8_t>& pcm, size_t frames) {
        float left[kTailBlockFrames], right[kTailBlockFrames];
        Fluid().fluid_synth_write_float(synth, static_cast<int>(frames), left, 0, 1, right, 0, 1);
        const size_t at = pcm.size();
        pcm.resize(at + frames * kMidiFormat.BlockBytes());
        uint8_t* out = pcm.data() + at;
        bool silent = true;
        for (size_t i = 0; i < frames; ++i) {
            for (int16_t sample : {ToSample(left[i]), ToSample(right[i])}) {
                silent = silent && sample == 0;
                *out++ = static_cast<uint8_t>(sample & 0xFF);
                *out++ = static_cast<uint8_t>((sample >> 8) & 0xFF);
            }
        }
        return silent;
    }

    // The player stays busy while released notes fade, for seconds; the song ends at its last
    // event.
    bool EventsRemain() const {
        return Fluid().fluid_player_get_status(player) == FLUID_PLAYER_PLAYING &&
               Fluid().fluid_player_get_current_tick(player) < Fluid().fluid_player_get_total_ticks(player);
    }
    bool HasEvents() const { return Fluid().fluid_player_get_total_ticks(player) > 0; }
};

MidiRenderer::MidiRenderer(std::unique_ptr<Synth> synth, uint64_t longestBytes)
    : synth_(std::move(synth)), longestBytes_(longestBytes) {}

MidiRenderer::~MidiRenderer() = default;

std::unique_ptr<MidiRenderer> MidiRenderer::Open(std::span<const uint8_t> file, std::string& error,
                                                 uint32_t longestMs) {
    if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) return Failure(error, "not a standard MIDI file");
    if (GeneralMidiSoundFont().empty()) return Failure(error, "no General MIDI sound font");
    if (!Fluid().complete) return Failure(error, "the MIDI synthesiser is not installed");
    SilenceLibraryLog();
    if (!LoadedSoundFont()) return Failure(error, "the sound font cannot be loaded");
    auto synth = std::make_unique<Synth>(LoadedSoundFont());
    if (!synth->player) return Failure(error, "no MIDI player");
    if (Fluid().fluid_player_add_mem(synth->player, file.data(), file.size()) != FLUID_OK ||
        Fluid().fluid_player_play(synth->player) != FLUID_OK)
        return Failure(error, "no MIDI events to play");
    const uint64_t longestBytes = uint64_t{longestMs} * kMixRate / 1000 * kMidiFormat.BlockBytes();
    std::unique_ptr<MidiRenderer> renderer(new MidiRenderer(std::move(synth), longestBytes));
    // The file is read at the first block, only then are its ticks known.
    renderer->synth_->AppendBlock(renderer->firstBlock_, kEventBlockFrames);
    if (!renderer->synth_->HasEvents()) return Failure(error, "no MIDI events to play");
    return renderer;
}

void MidiRenderer::RenderPiece(std::vector<uint8_t>& pcm) {
    if (!firstBlock_.empty()) {
        pcm.insert(pcm.end(), firstBlock_.begin(), firstBlock_.end());
        renderedBytes_ += firstBlock_.size();
        firstBlock_ = {};
        return;
    }
    if (phase_ == Phase::Events) RenderEventBlock(pcm);
    if (phase_ == Phase::Tail) RenderTailBlock(pcm);
}

void MidiRenderer::RenderEventBlock(std::vector<uint8_t>& pcm) {
    const bool cut = renderedBytes_ >= longestBytes_;
    if (!synth_->EventsRemain() || cut) {
        EndEvents(cut || lastEventBlockBytes_ == 0 ? renderedBytes_ : lastEventBlockBytes_);
        return;
    }
    lastEventBlockBytes_ = renderedBytes_;
    const size_t before = pcm.size();
    synth_->AppendBlock(pcm, kEventBlockFrames);
    renderedBytes_ += pcm.size() - before;
}

void MidiRenderer::EndEvents(uint64_t endBytes) {
    endBytes_ = endBytes;
    Fluid().fluid_synth_all_notes_off(synth_->synth, -1);
    phase_ = Phase::Tail;
}

// Notes still sounding ring out until a block is silent, for at most kMaxTailFrames.
void MidiRenderer::RenderTailBlock(std::vector<uint8_t>& pcm) {
    if (tailFrames_ >= kMaxTailFrames) {
        phase_ = Phase::Done;
        return;
    }
    const size_t before = pcm.size();
    const bool silent = synth_->AppendBlock(pcm, kTailBlockFrames);
    renderedBytes_ += pcm.size() - before;
    tailFrames_ += kTailBlockFrames;
    if (silent) phase_ = Phase::Done;
}

std::optional<uint32_t> MidiEventsLengthMs(std::span<const uint8_t> file) {
    MidiReader reader(file);
    const std::span<const uint8_t> magic = reader.Take(4);
    const std::optional<uint32_t> headerBytes = reader.Big(4);
    if (magic.size() != 4 || std::memcmp(magic.data(), "MThd", 4) != 0 || !headerBytes || *headerBytes < 6)
        return std::nullopt;
    MidiReader header(reader.Take(*headerBytes));
    header.Big(2);  // the format: tracks played together or one after another end the same
    const std::optional<uint32_t> tracks = header.Big(2);
    const std::optional<uint32_t> division = header.Big(2);
    if (!tracks || !division || (*division & 0x7FFF) == 0 || (*division & 0x8000 && (*division & 0xFF) == 0))
        return std::nullopt;
    EventTimes times;
    for (uint32_t track = 0; track < *tracks && !reader.AtEnd();) {
        const std::span<const uint8_t> id = reader.Take(4);
        const std::optional<uint32_t> chunkBytes = reader.Big(4);
        if (!chunkBytes) break;
        const std::span<const uint8_t> chunk = reader.Take(*chunkBytes);
        // Chunks of other kinds are skipped, as every reader must.
        if (std::memcmp(id.data(), "MTrk", 4) != 0) continue;
        WalkTrack(MidiReader(chunk), times);
        ++track;
    }
    if (!times.lastTick) return std::nullopt;
    return static_cast<uint32_t>(
        std::min<double>(MillisecondsAt(*times.lastTick, std::move(times.tempos), static_cast<uint16_t>(*division)),
                         kLongestMidiSongMs));
}

const std::string& GeneralMidiSoundFont() {
    static const std::string path = [] {
        for (const char* candidate : kSoundFontCandidates) {
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error)) return std::string(candidate);
        }
        return std::string();
    }();
    return path;
}

}  // namespace platform
