#pragma once
#include <string>
#include <string_view>

namespace zent {

// The sound services the interpreter, the start-up and the error reporter call. Until the
// sound device is built nothing plays, so stopping finds nothing to stop.

constexpr int kSoundChannelCount = 200;

// 1 when the device was created; start-up goes on without sound on 0.
int DSoundInit();
// Stops the looped music, CD audio and MIDI; with `all` also waves, every channel, MP3 and movies.
void StopAllSound(bool all);
void StartSoundThread();
void CdProbeMixers();
int SoundChannelStop(int channel);
constexpr int kVoiceChannel = 0;

// Plays a wave file once (or looping) through the wave player.
void WavePlay(const std::string& fileName, bool loop);
// Loads a file into a sound channel and plays it.
void DWavePlay(int channel, const std::string& fileName, bool loop);
// Plays a file through the music player at the voice volume.
void PlayVoiceAsMusic(const std::string& fileName);

struct VoiceState {
    bool waveVoicePlaying = false;
    bool mp3VoicePlaying = false;
};
VoiceState& Voices();

// Sends one MCI-style command string ("stop zentwave" and the like).
void SendMciCommand(std::string_view command);

}  // namespace zent
