#include "host/sound/sound_services.h"

#include "host/sound/ogg_player.h"
#include "host/sound/sound_settings.h"

namespace zent {

// Of the players only the channels and the two-part music are built; the rest stop nothing yet.
void StopAllSound(bool all) {
    LoopBgmStop();
    if (!all) return;
    for (int channel = 0; channel < kSoundChannelCount; ++channel) {
        if (OggPlayerOwns(channel)) SoundChannelStop(channel);
        else if (Channels().loop[static_cast<size_t>(channel)]) DSoundStopChannel(channel);
    }
}

// Only the channel pair carries music so far.
void SetMusicVolume(int32_t attenuation) {
    std::lock_guard guard(SoundLock());
    SoundPrefs().volumes.currentMusic = attenuation;
    DSoundSetChannelVolume(attenuation, kMusicIntroChannel);
    DSoundSetChannelVolume(attenuation, kMusicLoopChannel);
}

void CdProbeMixers() {}

void SendMciCommand(std::string_view) {}

void WavePlay(const std::string&, bool) {}

void PlayVoiceAsMusic(const std::string&) {}

MusicState& Music() {
    static MusicState state;
    return state;
}

VoiceState& Voices() {
    static VoiceState state;
    return state;
}

bool Mp3VoiceCompleted() {
    Voices().mp3VoicePlaying = false;
    return true;
}

void WaveStopAndClean() {}

PlaybackState& Playback() {
    static PlaybackState state;
    return state;
}

int CdIsPlaying() { return 0; }

void CdPlay(int32_t track, bool loop) {
    Playback().cdTrack = track;
    Playback().cdLoop = loop;
}

void CdStop() {}

void CdClose() {}

bool MidiStopped() { return false; }

void MidiRestart() {}

bool Mp3GraphCompleted() { return false; }

void Mp3Play(const std::string& fileName, bool loop, bool, double) {
    Playback().mp3File = fileName;
    Playback().mp3Loop = loop;
}

int WavePlaying() { return 0; }

int WaveStop() {
    Playback().waveLoop = false;
    return 1;
}

bool MovieReachedEnd() { return false; }

void RewindMovie() {}

void PauseMovie() {}

void ResumeMovie() {}

void ReleaseMovie() {
    PlaybackState& playback = Playback();
    playback.movieActive = false;
    playback.movieAsync = false;
    playback.movieLoop = false;
}

}  // namespace zent
