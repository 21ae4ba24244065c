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
    bool waveVoicePlaying = false;  // the wave device's voice; cleared when it has played out
    bool mp3VoicePlaying = false;
};
VoiceState& Voices();

// 1 while a playing, non-looping channel has not reached its end; a channel found at its end
// is stopped. Idle and looping channels give 0.
int DSoundPollChannelEnd(int channel);
// Whether the voice on the music player has completed (it is then released); a 1 ms look.
bool Mp3VoiceCompleted();
// The outside Ogg player, when one was bound at start-up, and its IsPlaying(slot).
bool OggPlayerBound();
int OggIsPlaying(int slot);
// Stops the wave device and removes its temporary file.
void WaveStopAndClean();
// Plays a menu or click sound once.
void PlayMenuSound(const std::string& fileName);

// Sends one MCI-style command string ("stop zentwave" and the like).
void SendMciCommand(std::string_view command);

}  // namespace zent
