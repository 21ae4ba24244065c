#pragma once
#include <string>

namespace zent {

// Loading and playing a file on a channel for the commands, menu sounds and voices: through
// the outside Ogg player when one is bound and takes the file, else decoded into the channel.
// Archive entries are expanded to temporary files first; extensions other than "wav" (and
// "ogg" when playing) go through the audio plug-ins of `audiokegplgin`.

// Stops the channel and loads the file without playing. 1 when done or skipped (empty name,
// sound off, skip mode), 0 when a load failed without a message.
int DWaveLoad(int channel, const std::string& fileName);
// DWaveLoad and play; a name "(n)file" gives the Ogg player the loop point n.
int DWavePlay(int channel, const std::string& fileName, bool loop);
// Plays what DWaveLoad loaded.
int SoundChannelPlay(bool loop, int channel);
// Stops a channel whichever player holds it. Returns 1.
int SoundChannelStop(int channel);
// Whether the channel's sound still plays: the Ogg player's answer for a channel it holds,
// else whether the channel table plays it once and has not reached its end (a channel found
// played out is released).
bool ChannelStillPlaying(int channel);
// A menu or click sound (nothing for an empty name): once on the menu channel while the
// device is there, else through the wave player.
void PlayMenuSound(const std::string& fileName);

}  // namespace zent
