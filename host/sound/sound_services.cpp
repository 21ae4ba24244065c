#include "host/sound/sound_services.h"

#include <array>

namespace zent {
namespace {

struct SoundState {
    bool deviceReady = false;
    std::array<int32_t, kSoundChannelCount> attenuations{};
    bool threadStarted = false;
};

SoundState& Sound() {
    static SoundState state;
    return state;
}

}  // namespace

int DSoundInit() { return Sound().deviceReady ? 1 : 0; }

void StopAllSound(bool) {}

void StartSoundThread() { Sound().threadStarted = true; }

void CdProbeMixers() {}

int SoundChannelStop(int) { return 1; }

void SendMciCommand(std::string_view) {}

void WavePlay(const std::string&, bool) {}

void DWavePlay(int, const std::string&, bool) {}

void PlayVoiceAsMusic(const std::string&) {}

MusicState& Music() {
    static MusicState state;
    return state;
}

VoiceState& Voices() {
    static VoiceState state;
    return state;
}

int DSoundPollChannelEnd(int) { return 0; }

bool Mp3VoiceCompleted() {
    Voices().mp3VoicePlaying = false;
    return true;
}

bool OggPlayerBound() { return false; }

int OggIsPlaying(int) { return 0; }

void WaveStopAndClean() {}

void PlayMenuSound(const std::string& fileName) {
    if (fileName.empty()) return;
    if (Sound().deviceReady) DWavePlay(kMenuSoundChannel, fileName, false);
    else WavePlay(fileName, false);
}

PlaybackState& Playback() {
    static PlaybackState state;
    return state;
}

void DSoundShutdown() { Sound().deviceReady = false; }

void SetMusicVolume(int32_t) {}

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

void FinalizeOggPlayer() {}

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

void DSoundSetChannelVolume(int32_t attenuation, int channel) {
    if (channel >= 0 && channel < kSoundChannelCount) Sound().attenuations[static_cast<size_t>(channel)] = attenuation;
}

int32_t ChannelAttenuation(int channel) {
    return channel >= 0 && channel < kSoundChannelCount ? Sound().attenuations[static_cast<size_t>(channel)] : 0;
}

bool OggPlayerTakesVolume(int) { return OggPlayerBound(); }

void OggSetVolume(int, int32_t) {}

}  // namespace zent
