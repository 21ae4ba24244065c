#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/sound/sound_device.h"

namespace zent {

// The engine's 200 sound channels: 0 plays voices, 1 to 197 sound effects (10 also the menu
// and click sounds), 198 and 199 the intro and the looping part of two-part music.
constexpr int kSoundChannelCount = 200;
constexpr int kVoiceChannel = 0;
constexpr int kMenuSoundChannel = 10;
constexpr int kLastEffectChannel = 197;
constexpr int kMusicIntroChannel = 198;
constexpr int kMusicLoopChannel = 199;

struct SoundChannelTable {
    SoundChannelTable();

    bool initialised = false;  // the device is open
    platform::SoundDevice* device = nullptr;
    std::array<int32_t, kSoundChannelCount> attenuation{};  // 0 full volume .. 100 silent
    // Raised when a channel stops; a successful look clears it, so of two threads watching a
    // channel only one sees its end.
    std::array<std::shared_ptr<platform::SoundEvent>, kSoundChannelCount> endEvent;
    std::array<std::shared_ptr<platform::SoundBuffer>, kSoundChannelCount> buffer;  // set while loaded
    std::array<bool, kSoundChannelCount> loop{};     // last started looping
    std::array<bool, kSoundChannelCount> playing{};  // started and not yet found ended or stopped
};

SoundChannelTable& Channels();

// The one lock of the sound state: the channel table and the two-part music the sound thread
// hands over. Recursive, as fades pump window messages while they hold it.
std::recursive_mutex& SoundLock();

bool IsSoundChannel(int channel);
// Whether a channel load of that name goes through the outside Ogg decoder.
bool ChannelReadsThroughOggDecoder(std::string_view fileName);

// Opens the device once; 1 when it is there, 0 when sound cannot be had.
int DSoundInit();
// Loads a WAV (compressed formats decoded) or, through the outside decoder, an Ogg file
// whole into a channel, releasing what it held. 0 when the file cannot be read or decoded.
int DSoundLoadChannel(std::string_view fileName, int channel);
// Stores a channel's attenuation and applies it while the channel holds a sound.
void DSoundSetChannelVolume(int32_t attenuation, int channel);
int32_t ChannelAttenuation(int channel);
// Starts a loaded channel; voices and effects first take their volume setting.
void DSoundPlayChannel(int channel, bool loop);
void DSoundStopChannel(int channel);
// The moment `channel`'s sound has played to its end, `next`'s starts looping, to the sample.
void DSoundChainChannels(int channel, int next);
// 1 while a playing, non-looping channel has not reached its end; a channel found at its end
// is stopped. Idle and looping channels give 0.
int DSoundPollChannelEnd(int channel);
// Started without looping and not yet found ended or stopped.
bool ChannelPlaysOnce(int channel);
// Stops the sound thread and releases every channel and the device.
void DSoundShutdown();

}  // namespace zent
