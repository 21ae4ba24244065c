// "ztogg2.dll": the player with fades.
#include "outside/ztogg2/ogg_channels.h"
#include "outside/ztogg2/player_entries.h"

// Returns 0 if the channel is not open; a `time` of 0 or less applies `endVolume`, clamped, at
// once.
ZTOGG_EXPORT int Fade(int channel, int startVolume, int endVolume, int time, int closeWhenDone) {
    return ztogg::Fade(channel, startVolume, endVolume, time, closeWhenDone != 0) ? 1 : 0;
}
