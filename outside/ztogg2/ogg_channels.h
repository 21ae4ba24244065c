// The Ogg music player behind "ztogg2.dll" and "ztogg.dll": 200 channels, each streaming one
// Ogg Vorbis file into the engine's mixer, refilled and faded by a worker on the engine's clock.
#pragma once
#include <cstdint>

namespace ztogg {

constexpr int kChannelCount = 200;

// Every call takes a channel number from the engine; numbers outside 0..199 do nothing and
// report failure. Levels are hundredths of a decibel, 0 loudest, -10000 silent.
bool Initialize();
void Finalize();
// `offset` and `size` pick the file's bytes out of an archive; size 0 means the whole file.
bool Open(int channel, const char* path, int offset, int size);
bool Close(int channel);
// Plays from the start; a looping channel goes round from the start again.
bool Play(int channel, bool loop);
// Plays from the start and loops from `loopPointSeconds` on.
bool PlayLooped(int channel, double loopPointSeconds);
bool IsPlaying(int channel);
bool SetVolume(int channel, int level);
// Moves the level from `start` to `end` over `ms`; the channel closes at the end when asked.
bool Fade(int channel, int start, int end, int ms, bool closeWhenDone);

}  // namespace ztogg
