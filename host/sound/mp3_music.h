#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/sound/sound_device.h"

namespace zent {

// The music of the `mp3`/`bgm` family: through the outside Ogg player on its music channel
// when one is bound and takes the file, else decoded by the media libraries and played as one
// sound (the "graph": it completes once, and the window's tick starts a looping music again;
// a music with a loop point goes round in the mixer from that point instead).
// The current music's name and loop flag live in the playback state (`mp3File`, `mp3Loop`).

struct Mp3MusicState {
    bool oggMusic = false;    // the outside Ogg player plays the current music
    bool voiceMusic = false;  // a voice file plays as music: music volume changes leave it be
    bool loopPointGiven = false;  // the name carried a "(number)" for the Ogg player
    int32_t fadeInMs = 0;     // `mp3fadein`
    std::shared_ptr<platform::SoundBuffer> graph;  // the decoded music, while it is loaded
    // The last music decoded, kept after it stops so that a looping music starts again at once.
    std::string lastDecodedName;
    std::shared_ptr<platform::SoundBuffer> lastDecoded;
    std::string tempFile;     // expanded from an archive, removed with the music
};

Mp3MusicState& Mp3Music();

// Stops the current music whichever way it plays; with a fade-out time set it fades first.
int Mp3Stop();
// The music stop with the fade (also the immediate stop through the newer Ogg player).
void Mp3FadeOut();
// Lowers the attenuation from silence to `target` over the fade-in time.
void MusicFadeIn(int32_t target);

// The part of the music volume that reaches the Ogg player's music: true when the player
// plays the current music (then nothing else carries music).
bool SetPlayerMusicVolume(int32_t attenuation);
// The decoded music's and the movie's sound at an attenuation.
void SetGraphVolumes(int32_t attenuation);
// Their level for an attenuation: -25 a step, and -9999 rather than -10000 for silence.
int32_t GraphVolumeLevel(int32_t attenuation);

// Decodes a file of at most `largestFile` bytes whole into a stopped sound of the shared
// device; nothing when the file holds no sound the media libraries read, or no device is there.
std::shared_ptr<platform::SoundBuffer> LoadMediaSound(const std::string& file, uint64_t largestFile);

}  // namespace zent
