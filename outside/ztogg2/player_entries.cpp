#include "outside/ztogg2/player_entries.h"

#include "outside/ztogg2/ogg_channels.h"

// The player mixes on the engine's own device, so the device the engine passes is not needed.
int Initialize(void*) { return ztogg::Initialize() ? 1 : 0; }

int Finalize() {
    ztogg::Finalize();
    return 1;
}

int Open(int channel, const char* path, int offset, int size) { return ztogg::Open(channel, path, offset, size) ? 1 : 0; }
int Close(int channel) { return ztogg::Close(channel) ? 1 : 0; }
int Play(int channel, int loop) { return ztogg::Play(channel, loop != 0) ? 1 : 0; }
int Play2(int channel, double loopPoint) { return ztogg::PlayLooped(channel, loopPoint) ? 1 : 0; }
bool IsPlaying(int channel) { return ztogg::IsPlaying(channel); }
int Volume(int channel, int volume) { return ztogg::SetVolume(channel, volume) ? 1 : 0; }
