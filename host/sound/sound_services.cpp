#include "host/sound/sound_services.h"

namespace zent {
namespace {

struct SoundState {
    bool deviceReady = false;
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

void PlayMenuSound(const std::string&) {}

}  // namespace zent
