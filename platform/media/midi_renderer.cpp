#include "platform/media/midi_renderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/system/system_libraries.h"

namespace platform {
namespace {

#define ZENT_FLUID_ENTRIES(X)                                                                                       \
    X(new_fluid_settings)                                                                                           \
    X(delete_fluid_settings)                                                                                        \
    X(fluid_settings_setnum) X(fluid_settings_setstr) X(fluid_settings_setint) X(new_fluid_synth)                   \
        X(delete_fluid_synth) X(fluid_synth_sfload) X(fluid_set_log_function) X(fluid_synth_write_float)            \
            X(fluid_synth_all_notes_off) X(fluid_synth_add_sfont) X(fluid_synth_remove_sfont)                       \
                X(fluid_synth_get_sfont_by_id) X(fluid_synth_handle_midi_event) X(new_fluid_midi_event)             \
                    X(delete_fluid_midi_event) X(fluid_midi_event_set_type) X(fluid_midi_event_set_channel)         \
                        X(fluid_midi_event_set_key) X(fluid_midi_event_set_velocity) X(fluid_midi_event_set_sysex)  \
                            X(new_fluid_player) X(delete_fluid_player) X(fluid_player_add_mem) X(fluid_player_play) \
                                X(fluid_player_set_loop) X(fluid_player_set_playback_callback)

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
constexpr uint8_t kPitchBend = 0xE0;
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

// The synthesiser calls into a file player while it makes a block, between taking the
// changes sent before and mixing its voices; events sent from there sound as the player's own
// did. A song's events are timed here, and this file only calls in: a millisecond a tick,
// an event on every tick, played over and over.
const std::vector<uint8_t>& ClockFile() {
    static const std::vector<uint8_t> file = [] {
        constexpr int kTicks = 1000;
        std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x00, 0x03, 0xE8, 0x00, 0xD0, 0x00};  // 1000 us a tick
        for (int tick = 1; tick < kTicks; ++tick) track.insert(track.end(), {0x01, 0x00});
        track.insert(track.end(), {0x01, 0xFF, 0x2F, 0x00});
        std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 1, 'M', 'T', 'r', 'k'};
        for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<uint8_t>(track.size() >> shift));
        bytes.insert(bytes.end(), track.begin(), track.end());
        return bytes;
    }();
    return file;
}

int16_t ToSample(float value) {
    return static_cast<int16_t>(std::clamp<long>(std::lround(value * 32767.0f), -32768, 32767));
}

}  // namespace

// A synthesiser of its own for each song: one that played before keeps timing state that
// would shift the events of the next song by parts of a millisecond.
struct MidiRenderer::Synth {
    fluid_settings_t* settings = Fluid().new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    fluid_sfont_t* font = nullptr;
    fluid_midi_event_t* event = Fluid().new_fluid_midi_event();  // each event is sent through it
    fluid_player_t* clock = nullptr;

    // `onClock` runs with `renderer` while a block is made, in each block that reaches a new
    // millisecond.
    Synth(fluid_sfont_t* borrowed, handle_midi_event_func_t onClock, void* renderer) {
        Fluid().fluid_settings_setnum(settings, "synth.sample-rate", kMixRate);
        Fluid().fluid_settings_setstr(settings, "player.timing-source", "sample");
        Fluid().fluid_settings_setint(settings, "player.reset-synth", 0);  // at each round of the clock
        // The library's own gain leaves a single note 30 dB below full scale, far under the
        // wave sounds it plays beside; a whole arrangement still stays clear of clipping.
        Fluid().fluid_settings_setnum(settings, "synth.gain", kSynthGain);
        synth = Fluid().new_fluid_synth(settings);
        if (synth && Fluid().fluid_synth_add_sfont(synth, borrowed) != FLUID_FAILED) font = borrowed;
        if (font) clock = Fluid().new_fluid_player(synth);
        if (!clock) return;
        Fluid().fluid_player_set_playback_callback(clock, onClock, renderer);
        Fluid().fluid_player_set_loop(clock, -1);
        const std::vector<uint8_t>& file = ClockFile();
        if (Fluid().fluid_player_add_mem(clock, file.data(), file.size()) != FLUID_OK ||
            Fluid().fluid_player_play(clock) != FLUID_OK) {
            Fluid().delete_fluid_player(clock);
            clock = nullptr;
        }
    }
    ~Synth() {
        if (clock) Fluid().delete_fluid_player(clock);
        if (event) Fluid().delete_fluid_midi_event(event);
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

    // Channel messages and system exclusive messages sound; the meta events only time the
    // song. A pitch bend's two bytes are one number, low seven bits first. The closing 0xF7 is
    // no part of a system exclusive message for the synthesiser, and the escaped packets that
    // begin with 0xF7 mean nothing to it.
    void Send(const MidiEvent& e) {
        if (e.IsChannelMessage()) {
            const uint8_t kind = e.status & 0xF0;
            const bool bend = kind == kPitchBend;
            Fluid().fluid_midi_event_set_type(event, kind);
            Fluid().fluid_midi_event_set_channel(event, e.status & 0x0F);
            Fluid().fluid_midi_event_set_key(event, bend ? (e.data[1] & 0x7F) << 7 | (e.data[0] & 0x7F) : e.data[0]);
            Fluid().fluid_midi_event_set_velocity(event, bend ? 0 : e.data[1]);
            Fluid().fluid_synth_handle_midi_event(synth, event);
        } else if (e.status == 0xF0 && !e.bytes.empty()) {
            const size_t size = e.bytes.size() - (e.bytes.back() == 0xF7);
            Fluid().fluid_midi_event_set_sysex(event, const_cast<uint8_t*>(e.bytes.data()), static_cast<int>(size), 0);
            Fluid().fluid_synth_handle_midi_event(synth, event);
        }
    }
};

MidiRenderer::MidiRenderer(const MidiFileLayout& layout, uint64_t longestBytes)
    : schedule_(layout), longestBytes_(longestBytes) {}

MidiRenderer::~MidiRenderer() = default;

std::unique_ptr<MidiRenderer> MidiRenderer::Open(std::span<const uint8_t> file, std::string& error,
                                                 uint32_t longestMs) {
    const std::optional<MidiFileLayout> layout = ReadMidiFileLayout(file);
    if (!layout) return Failure(error, "not a standard MIDI file");
    if (GeneralMidiSoundFont().empty()) return Failure(error, "no General MIDI sound font");
    if (!Fluid().complete) return Failure(error, "the MIDI synthesiser is not installed");
    SilenceLibraryLog();
    if (!LoadedSoundFont()) return Failure(error, "the sound font cannot be loaded");
    if (!MidiEventsPastStart(file)) return Failure(error, "no MIDI events to play");
    const uint64_t longestBytes = uint64_t{longestMs} * kMixRate / 1000 * kMidiFormat.BlockBytes();
    std::unique_ptr<MidiRenderer> renderer(new MidiRenderer(*layout, longestBytes));
    const handle_midi_event_func_t onClock = [](void* data, fluid_midi_event_t*) {
        static_cast<MidiRenderer*>(data)->SendDueEvents();
        return FLUID_OK;
    };
    renderer->synth_ = std::make_unique<Synth>(LoadedSoundFont(), onClock, renderer.get());
    if (!renderer->synth_->clock || !renderer->synth_->event) return Failure(error, "no MIDI synthesiser");
    return renderer;
}

uint32_t MidiRenderer::RenderPiece(std::vector<uint8_t>& pcm) {
    const uint32_t sent = phase_ == Phase::Events ? RenderEventBlock(pcm) : 0;
    if (phase_ == Phase::Tail) RenderTailBlock(pcm);
    return sent;
}

uint32_t MidiRenderer::RenderEventBlock(std::vector<uint8_t>& pcm) {
    const bool cut = renderedBytes_ >= longestBytes_;
    if (!schedule_.EventsRemain() || cut) {
        EndEvents(cut || lastEventBlockBytes_ == 0 ? renderedBytes_ : lastEventBlockBytes_);
        return 0;
    }
    lastEventBlockBytes_ = renderedBytes_;
    blockSent_.reset();
    const size_t before = pcm.size();
    synth_->AppendBlock(pcm, kEventBlockFrames);
    renderedBytes_ += pcm.size() - before;
    if (!waiting_) songFrames_ += kEventBlockFrames;
    return blockSent_.value_or(0);
}

// The events due at a block's start reach the synthesiser while the block is made and sound
// from the next block on.
void MidiRenderer::SendDueEvents() {
    // Twice in one block when the clock's tick came twice; in the tail nothing more is sent.
    if (blockSent_ || phase_ != Phase::Events) return;
    blockSent_ = 0;
    const uint64_t ms = static_cast<uint64_t>(1000.0 * double(songFrames_) / kMixRate);
    waiting_ = !schedule_.HandOut(ms, kMostMidiEventsABlock, [&](const MidiEvent& event) {
        synth_->Send(event);
        ++*blockSent_;
    });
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
