#pragma once
#include <cstdint>

namespace zent {

// Scripts give volumes 0 (silent) to 100 (full); the engine keeps attenuations, 100 minus
// them (SoundPrefs().volumes), and turns them into hundredths of a decibel where they are
// applied. SetMusicVolume, declared with the other sound services, reaches every music path.

// The script's volume as an attenuation; outside 0..100 the fatal "ボリュームは０～１００です。".
int32_t VolumeToAttenuation(int32_t volume);

// Voice volume: stored and applied to channel 0.
void SetVoiceAttenuation(int32_t attenuation);
// Sound-effect volume: stored and applied to channels 1..lastChannel.
void SetEffectAttenuation(int32_t attenuation, int lastChannel);
// Music volume: the setting and the volume in force now.
void SetMusicAttenuation(int32_t attenuation);
// One channel at a script volume, stored nowhere (the next play of a voice or effect channel
// takes its setting again); -1 stops the channel.
void SetChannelVolume(int channel, int32_t volume);
// One channel at a level in hundredths of a decibel (0 loudest, -10000 silent) through
// whichever player holds it, stored nowhere as SetChannelVolume.
void SetChannelLevel(int channel, int32_t level);

}  // namespace zent
