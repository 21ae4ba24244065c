#include "host/sound/sound_services.h"

#include <cstdlib>

#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_hooks.h"
#include "host/sound/cd_audio.h"
#include "host/sound/dwave.h"
#include "host/sound/midi.h"
#include "host/sound/movies.h"
#include "host/sound/mp3_music.h"
#include "host/sound/music_thread.h"
#include "host/sound/ogg_player.h"
#include "host/sound/sound_hooks.h"

namespace zent {
namespace {

// Every sound stops at once at the end: no fade is left to finish, nothing plays over an
// error box's aftermath.
void StopSoundAtTheEnd() {
    PlaybackState& playback = Playback();
    playback.cdFadeOutMs = 0;
    playback.musicFadeOutMs = 0;
    StopAllSound(true);
    App().mciBusy = 0;
    WaveStop();
    for (int channel = 0; channel < kSoundChannelCount; ++channel) SoundChannelStop(channel);
    CdClose();
}

}  // namespace

void InstallSoundHooks() {
    InstallEndStep(EndStep::StopSound, StopSoundAtTheEnd);
    InstallEndStep(EndStep::ShutDownSound, DSoundShutdown);
}

// The looped music and CD audio always stop; `all` also takes the channels, music files and movies.
// The music names go in every case: a save made after a reset must not bring the stopped music back.
void StopAllSound(bool all) {
    LoopBgmStop();
    Music() = MusicState{};
    PlaybackState& playback = Playback();
    const bool waveLooped = playback.waveLoop;
    playback.cdLoop = playback.midiLoop = playback.waveLoop = playback.mp3Loop = false;
    CdStopWithFade();
    MidiStop();
    if (!all) return;
    if (waveLooped) WaveStopAndClean();
    for (int channel = 0; channel < kSoundChannelCount; ++channel) {
        if (OggPlayerOwns(channel)) SoundChannelStop(channel);
        else if (Channels().loop[static_cast<size_t>(channel)]) DSoundStopChannel(channel);
    }
    Mp3Stop();
    StopMovies();
}

MusicState& Music() {
    static MusicState state;
    return state;
}

void RestartSavedMusic() {
    const MusicState& music = Music();
    if (!music.loopIntro.empty()) {
        LoopBgmPlay(music.loopIntro, music.loopPart);
        return;
    }
    if (music.savedMusic == kMusicNotSaved || music.musicFile.empty()) return;
    if (music.savedMusic == kMusicRestartsOnce) return Mp3Play(music.musicFile, false, false, 0.0);
    if (const std::optional<LoopingMusic> looping = ReadLoopingMusic(music.musicFile)) PlayLoopingMusic(*looping);
}

std::optional<LoopingMusic> ReadLoopingMusic(const std::string& name) {
    if (!name.starts_with('(')) return LoopingMusic{name, std::nullopt};
    const size_t close = name.find(')');
    if (close == std::string::npos) return std::nullopt;
    return LoopingMusic{name.substr(close + 1), std::strtod(name.substr(1, close - 1).c_str(), nullptr)};
}

void PlayLoopingMusic(const LoopingMusic& music) {
    Mp3Play(music.file, true, music.loopPoint.has_value(), music.loopPoint.value_or(0.0));
}

VoiceState& Voices() {
    static VoiceState state;
    return state;
}

PlaybackState& Playback() {
    static PlaybackState state;
    return state;
}

}  // namespace zent
