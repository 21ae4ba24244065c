#include "platform/media/midi_renderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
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
