/*
 * Stores volume settings and passes them to whichever player holds the channel. The Ogg player
 * takes levels in hundredths of a decibel and the channel table takes attenuations, so values are
 * converted on the way. Music changes run under the sound lock and may reach several players.
 */
#include "host/sound/volumes.h"

#include <mutex>

#include "host/core/engine/fatal_error.h"
#include "host/sound/dwave.h"
#include "host/sound/mp3_music.h"
#include "host/sound/ogg_player.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr int32_t kChannelStopVolume = -1;
constexpr int32_t kSilentLevel = -10000;
constexpr int32_t kLevelPerStep = -25;

// -1000 gives 40. The silent level needs its own case, since dividing -10000 would give 400, far
// past the limit of 100.
int32_t LevelToAttenuation(int32_t level) { return level <= kSilentLevel ? kMaxVolume : level / kLevelPerStep; }

// The player takes a channel's level when it plays that channel, else the channel table.
void ApplyChannelAttenuation(int channel, int32_t attenuation) {
    if (OggPlayerOwns(channel)) OggSetVolume(channel, AttenuationToLevel(attenuation));
    else DSoundSetChannelVolume(attenuation, channel);
}

}  // namespace

int32_t VolumeToAttenuation(int32_t volume) {
    if (volume < 0 || volume > kMaxVolume) FatalScriptError(SJ("エラー"), SJ("ボリュームは０～１００です。"));
    return kMaxVolume - volume;
}

void SetVoiceAttenuation(int32_t attenuation) {
    SoundPrefs().volumes.voice = attenuation;
    ApplyChannelAttenuation(kVoiceChannel, attenuation);
}

void SetEffectAttenuation(int32_t attenuation, int lastChannel) {
    SoundPrefs().volumes.soundEffects = attenuation;
    // Starts after the voice channel, and the range test ends the loop if `lastChannel` is too
    // high.
    for (int channel = kVoiceChannel + 1; channel <= lastChannel && IsSoundChannel(channel); ++channel)
        ApplyChannelAttenuation(channel, attenuation);
}

void SetMusicAttenuation(int32_t attenuation) {
    std::lock_guard guard(SoundLock());  // the sound thread ducks from these values
    SoundPrefs().volumes.currentMusic = attenuation;
    SetMusicVolume(attenuation);
    SoundPrefs().volumes.music = attenuation;
}

// No range test: a volume above 100 reaches the players as a gain they clamp.
void SetChannelVolume(int channel, int32_t volume) {
    if (!IsSoundChannel(channel)) return;
    if (volume == kChannelStopVolume) {
        SoundChannelStop(channel);
        return;
    }
    // Volume 60 becomes 40 * -25 = -1000. By the same formula volume 0 would only reach -2500, so
    // it is sent as the silent level.
    SetChannelLevel(channel, volume == 0 ? kSilentLevel : (kMaxVolume - volume) * kLevelPerStep);
}

void SetChannelLevel(int channel, int32_t level) {
    if (!IsSoundChannel(channel)) return;
    if (OggPlayerOwns(channel)) OggSetVolume(channel, level);
    else DSoundSetChannelVolume(LevelToAttenuation(level), channel);
}

void SetMusicVolume(int32_t attenuation) {
    std::lock_guard guard(SoundLock());
    // A player that accepts the volume ends the call here, leaving `currentMusic`, both music
    // channels and the graph as they were.
    if (SetPlayerMusicVolume(attenuation)) return;
    if (!Mp3Music().voiceMusic) SoundPrefs().volumes.currentMusic = attenuation;
    DSoundSetChannelVolume(attenuation, kMusicIntroChannel);
    DSoundSetChannelVolume(attenuation, kMusicLoopChannel);
    SetGraphVolumes(attenuation);
}

}  // namespace zent
