// The entries both Ogg players export with the names the engine binds; "ztogg2" adds Fade.
#pragma once

#define ZTOGG_EXPORT extern "C" __attribute__((visibility("default")))

ZTOGG_EXPORT int Initialize(void* device);
ZTOGG_EXPORT int Finalize();
ZTOGG_EXPORT int Open(int channel, const char* path, int offset, int size);
ZTOGG_EXPORT int Close(int channel);
ZTOGG_EXPORT int Play(int channel, int loop);
ZTOGG_EXPORT int Play2(int channel, double loopPoint);
ZTOGG_EXPORT bool IsPlaying(int channel);
ZTOGG_EXPORT int Volume(int channel, int volume);
