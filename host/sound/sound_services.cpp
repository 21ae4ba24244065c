#include "host/sound/sound_services.h"

#include "host/core/app_context.h"
#include "host/core/engine_hooks.h"
#include "host/sound/cd_audio.h"
#include "host/sound/dwave.h"
#include "host/sound/midi.h"
#include "host/sound/movies.h"
#include "host/sound/mp3_music.h"
#include "host/sound/music_thread.h"
#include "host/sound/ogg_player.h"

namespace zent {
namespace {

// Nothing may keep playing over the error box's aftermath.
void StopSoundForFatalError() {
    StopAllSound(true);
    App().mciBusy = 0;
    SendMciCommand("stop zentwave");
    SendMciCommand("close zentwave");
    for (int channel = 0; channel < kSoundChannelCount; ++channel) SoundChannelStop(channel);
}

[[maybe_unused]] const bool kEndStepInstalled = (InstallEndStep(EndStep::StopSound, StopSoundForFatalError), true);

}  // namespace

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
    if (!music.loopIntro.empty()) LoopBgmPlay(music.loopIntro, music.loopPart);
    else if (music.savedMusic != 0 && !music.musicFile.empty()) Mp3Play(music.musicFile, true, false, 0.0);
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
