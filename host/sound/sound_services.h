#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/sound/dwave.h"
#include "host/sound/music_thread.h"
#include "host/sound/sound_channels.h"

namespace zent {

// The sound services the interpreter, the start-up and the error reporter call: the channels,
// the two-part music and its thread come from the headers above; the wave, MIDI, CD, MP3 and
// movie players below do nothing yet.

// Stops the looped music, CD audio and MIDI and forgets the music the save data keeps; with
// `all` also waves, every channel, MP3 and movies.
void StopAllSound(bool all);
void CdProbeMixers();

// Plays a wave file once (or looping) through the wave player.
void WavePlay(const std::string& fileName, bool loop);
// Plays a file through the music player at the voice volume.
void PlayVoiceAsMusic(const std::string& fileName);

// The save data's word for how a loaded game starts the saved music again. Saves hold 1 for
// every music they keep; a music started to play once is told apart by a word of its own.
constexpr int32_t kMusicNotSaved = 0;
constexpr int32_t kMusicRestartsLooping = 1;  // `bgm`, `mp3loop`, `loopbgm`
constexpr int32_t kMusicRestartsOnce = 2;     // `mp3save`, `bgmsave`

// The music the save data keeps, and a loaded game takes back.
struct MusicState {
    std::string loopIntro;  // `loopbgm`: the intro, then the part that loops
    std::string loopPart;
    int32_t savedMusic = kMusicNotSaved;  // how `musicFile` restarts with the saved game
    std::string musicFile;                // as the command named it, with the loop point of a `bgm`
};
MusicState& Music();
// After a load: the two-part loop music the saved game played, else its saved music file,
// played as its command started it: looping, or once.
void RestartSavedMusic();

// A `bgm` name: "(t)file" goes round from t seconds once it has played through.
struct LoopingMusic {
    std::string file;
    std::optional<double> loopPoint;
};
// Nothing when the "(" has no ")" after it: such a name plays nothing.
std::optional<LoopingMusic> ReadLoopingMusic(const std::string& name);
void PlayLoopingMusic(const LoopingMusic& music);

struct VoiceState {
    bool waveVoicePlaying = false;  // the wave device's voice; cleared when it has played out
    bool mp3VoicePlaying = false;
};
VoiceState& Voices();

// Whether the voice on the music player has completed (it is then released); a 1 ms look.
bool Mp3VoiceCompleted();
// Stops and releases a voice that plays on the music player.
void StopMp3Voice();
// The outside Ogg player, when one was bound at start-up, and its IsPlaying(slot).
bool OggPlayerBound();
int OggIsPlaying(int slot);
// Stops the wave device and removes its temporary file.
void WaveStopAndClean();

// Sends one MCI-style command string ("stop zentwave" and the like).
void SendMciCommand(std::string_view command);

// The players the window procedure's tick keeps looping, and the fade times a shutdown clears.
struct PlaybackState {
    bool cdLoop = false;
    int32_t cdTrack = -1;         // -1 or 0: no track
    int32_t cdFadeOutMs = 0;
    int32_t musicFadeOutMs = 0;
    bool musicDown = false;       // the music was lowered for a voice
    bool midiLoop = false;
    bool mp3Loop = false;
    std::string mp3File;
    bool waveLoop = false;        // the wave device's loop word
    bool movieActive = false;     // a movie graph plays in the window
    bool movieAsync = false;
    bool movieLoop = false;
};
PlaybackState& Playback();

// The music at an attenuation 0..100, whichever way it plays.
void SetMusicVolume(int32_t attenuation);
// 1 while the CD plays a track (or cannot tell), 0 when it is off or stopped.
int CdIsPlaying();
// Track 0 stops with the fade; the track still playing is left alone.
void CdPlay(int32_t track, bool loop);
void CdStop();
void CdClose();
// Whether the sequencer reports the stopped mode; false without a MIDI device.
bool MidiStopped();
void MidiRestart();
// Whether the music graph has played to its end (a look without waiting).
bool Mp3GraphCompleted();
void Mp3Play(const std::string& fileName, bool loop, bool loopPoint, double loopSeconds);
// 1 while the wave device plays, 0 when it reads "stopped" or has nothing open.
int WavePlaying();
int WaveStop();
// The outside Ogg player's own shutdown.
void FinalizeOggPlayer();
// One look at the movie's events (1 ms): whether it completed or was aborted.
bool MovieReachedEnd();
void RewindMovie();
// Shows the asynchronous movie's picture due now (the window's tick).
void ShowMovieFrameDue();
// Around a display switch the movie is paused and hidden, then shown and run again.
void PauseMovie();
void ResumeMovie();
void ReleaseMovie();

// Whether the outside Ogg player takes a channel's volume: it holds what it opened there.
bool OggPlayerTakesVolume(int channel);
// The outside Ogg player's Volume(channel, level in hundredths of a decibel, -10000 silent).
void OggSetVolume(int channel, int32_t level);

}  // namespace zent
