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

#define ZENT_FLUID_ENTRIES(X)                                                                                      \
    X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setnum) X(fluid_settings_setstr)              \
    X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload) X(fluid_set_log_function)                      \
    X(fluid_synth_write_float) X(fluid_synth_all_notes_off) X(new_fluid_player) X(delete_fluid_player)            \
    X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_get_status) X(fluid_player_get_current_tick)      \
    X(fluid_player_get_total_ticks)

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

// A synthesiser of its own for each file: one that played before keeps timing state that
// would shift the events of the next file by parts of a millisecond.
struct Synthesiser {
    fluid_settings_t* settings = Fluid().new_fluid_settings();
    fluid_synth_t* synth = nullptr;

    Synthesiser() {
        Fluid().fluid_settings_setnum(settings, "synth.sample-rate", kMixRate);
        Fluid().fluid_settings_setstr(settings, "player.timing-source", "sample");
        // The library's own gain leaves a single note 30 dB below full scale, far under the
        // wave sounds it plays beside; a whole arrangement still stays clear of clipping.
        Fluid().fluid_settings_setnum(settings, "synth.gain", kSynthGain);
        synth = Fluid().new_fluid_synth(settings);
        if (synth && Fluid().fluid_synth_sfload(synth, GeneralMidiSoundFont().c_str(), 1) == FLUID_FAILED) {
            Fluid().delete_fluid_synth(synth);
            synth = nullptr;
        }
        ReleaseLoaderThreads();
    }
    ~Synthesiser() {
        if (synth) Fluid().delete_fluid_synth(synth);
        Fluid().delete_fluid_settings(settings);
    }
    Synthesiser(const Synthesiser&) = delete;
    Synthesiser& operator=(const Synthesiser&) = delete;
};

void SilenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) Fluid().fluid_set_log_function(level, nullptr, nullptr);
    });
}

int16_t ToSample(float value) {
    return static_cast<int16_t>(std::clamp<long>(std::lround(value * 32767.0f), -32768, 32767));
}

// Appends one block of up to kTailBlockFrames; true when it was all silence.
bool AppendBlock(fluid_synth_t* synth, std::vector<uint8_t>& pcm, size_t frames) {
    float left[kTailBlockFrames], right[kTailBlockFrames];
    Fluid().fluid_synth_write_float(synth, static_cast<int>(frames), left, 0, 1, right, 0, 1);
    bool silent = true;
    for (size_t i = 0; i < frames; ++i) {
        for (int16_t sample : {ToSample(left[i]), ToSample(right[i])}) {
            silent = silent && sample == 0;
            pcm.push_back(static_cast<uint8_t>(sample & 0xFF));
            pcm.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
        }
    }
    return silent;
}

DecodeResult Failure(std::string why) { return {std::nullopt, std::move(why)}; }

// The player stays busy while released notes fade, for seconds; the file ends at its last event.
bool EventsRemain(fluid_player_t* player) {
    return Fluid().fluid_player_get_status(player) == FLUID_PLAYER_PLAYING &&
           Fluid().fluid_player_get_current_tick(player) < Fluid().fluid_player_get_total_ticks(player);
}

DecodeResult Render(fluid_synth_t* synth, std::span<const uint8_t> file, uint64_t longestBytes) {
    fluid_player_t* player = Fluid().new_fluid_player(synth);
    if (!player) return Failure("no MIDI player");
    std::vector<uint8_t> pcm;
    bool tooLong = false;
    // Where the block that sent the last event began.
    size_t endBytes = 0;
    if (Fluid().fluid_player_add_mem(player, file.data(), file.size()) == FLUID_OK && Fluid().fluid_player_play(player) == FLUID_OK) {
        // The file is read at the first block, only then are its ticks known.
        AppendBlock(synth, pcm, kEventBlockFrames);
        while (EventsRemain(player) && !tooLong) {
            endBytes = pcm.size();
            AppendBlock(synth, pcm, kEventBlockFrames);
            tooLong = pcm.size() > longestBytes;
        }
    }
    const bool hasEvents = Fluid().fluid_player_get_total_ticks(player) > 0;
    Fluid().delete_fluid_player(player);
    if (tooLong) return Failure("the MIDI file plays too long");
    if (!hasEvents) return Failure("no MIDI events to play");
    if (endBytes == 0) endBytes = pcm.size();  // every event came in the first block
    Fluid().fluid_synth_all_notes_off(synth, -1);
    for (size_t tail = 0; tail < kMaxTailFrames && !AppendBlock(synth, pcm, kTailBlockFrames);
         tail += kTailBlockFrames) {
    }
    return {DecodedSound{PcmFormat{2, kMixRate, 16}, std::move(pcm), endBytes}, {}};
}

}  // namespace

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

DecodeResult RenderMidiFile(std::span<const uint8_t> file) { return RenderMidiFile(file, kMaxDecodedBytes); }

DecodeResult RenderMidiFile(std::span<const uint8_t> file, uint64_t longestBytes) {
    if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0) return Failure("not a standard MIDI file");
    if (GeneralMidiSoundFont().empty()) return Failure("no General MIDI sound font");
    if (!Fluid().complete) return Failure("the MIDI synthesiser is not installed");
    SilenceLibraryLog();
    const Synthesiser synthesiser;
    if (!synthesiser.synth) return Failure("the sound font cannot be loaded");
    return Render(synthesiser.synth, file, longestBytes);
}

}  // namespace platform
