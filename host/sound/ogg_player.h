#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace zent {

// The outside Ogg libraries: a player with its own channels ("ztogg2.dll", or the older
// "ztogg.dll" without Fade), else the plain decoder "oggdec.dll" that fills the engine's own
// buffers. Bound once, the first time the sound device is set up. Open, Play and OggOpen
// return non-zero on success.
extern "C" {
typedef int (*OggPlayerInitializeProc)(void* device);
typedef int (*OggPlayerFinalizeProc)();
typedef int (*OggPlayerOpenProc)(int channel, const char* path, int offset, int size);
typedef int (*OggPlayerCloseProc)(int channel);
typedef int (*OggPlayerPlayProc)(int channel, int loop);
typedef int (*OggPlayerPlay2Proc)(int channel, double loopPoint);
typedef bool (*OggPlayerIsPlayingProc)(int channel);
typedef int (*OggPlayerVolumeProc)(int channel, int volume);
typedef int (*OggPlayerFadeProc)(int channel, int startVolume, int endVolume, int time, int closeWhenDone);

typedef int (*OggDecoderOpenProc)(const char* file, int* channels, int* samplesPerSecond, int* pcmBytes);
typedef int (*OggDecoderDecodeProc)(void* pcm, int size);
typedef int (*OggDecoderCloseProc)();
}

enum class OggPlayerKind : uint8_t { None, Older, Newer };

struct OggLibraries {
    bool bound = false;  // the binding was tried
    OggPlayerKind player = OggPlayerKind::None;
    int musicChannel = 199;
    OggPlayerInitializeProc initialize = nullptr;
    OggPlayerFinalizeProc finalize = nullptr;
    OggPlayerOpenProc open = nullptr;
    OggPlayerCloseProc close = nullptr;
    OggPlayerPlayProc play = nullptr;
    OggPlayerPlay2Proc play2 = nullptr;
    OggPlayerIsPlayingProc isPlaying = nullptr;
    OggPlayerVolumeProc volume = nullptr;
    OggPlayerFadeProc fade = nullptr;
    OggDecoderOpenProc decoderOpen = nullptr;
    OggDecoderDecodeProc decoderDecode = nullptr;
    OggDecoderCloseProc decoderClose = nullptr;
    // The player holds the channel: what it last opened there, it read. A file it refused
    // (a WAV) was left to the engine's own channel table, which then answers for the channel.
    std::array<uint8_t, 200> owned{};
};

OggLibraries& OggLibs();

// Binds the first Ogg library found, once per process.
void BindOggLibraries();

// Whether the player holds the channel (see `owned`); never without a player.
bool OggPlayerOwns(int channel);
// What became of a sound name given to the player: it read the file, refused the file it
// found, found no file by that name, or there is no player.
enum class PlayerOpen : uint8_t { Opened, Refused, NoFile, NoPlayer };
// Opens a script's sound name on a player channel: the file on disk, else its entry in the ZT2
// set, then in the ZTA archives. The channel is the player's when it read the file.
PlayerOpen OggPlayerOpen(int channel, const std::string& name);
// Opens `size` bytes at `offset` of a file (0, 0: the whole file) on a player channel.
bool OggPlayerOpenAt(int channel, const std::string& file, int64_t offset, int32_t size);
// Closes a player channel; the channel table answers for it again.
void OggPlayerClose(int channel);
bool OggDecoderBound();

// A channel's level (hundredths of a decibel) for an attenuation: -25 a step, -10000 (silence) at 100.
int32_t AttenuationToLevel(int32_t attenuation);

}  // namespace zent
