/*
 * Passes volume settings and the wave, CD and MIDI play commands from the script to the sound
 * layer. Scripts count volumes upwards, while the voice, effect and music levels are kept as
 * attenuations: the setters convert on the way in, and the getters subtract the kept figure from
 * kMaxVolume. The play commands pick CD or MIDI by the first character of the name.
 */
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/sound/cd_audio.h"
#include "host/sound/midi.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_settings.h"
#include "host/sound/volumes.h"

namespace zent {
namespace {

// --- Volumes --------------------------------------------------------------------------------

int CommandVoiceVolume() {
    SetVoiceAttenuation(VolumeToAttenuation(ReadIntExpr()));
    return 0;
}

// The game command leaves the music pair alone, unlike `defsevol`.
int CommandEffectVolume() {
    SetEffectAttenuation(VolumeToAttenuation(ReadIntExpr()), kLastEffectChannel);
    return 0;
}

int CommandMusicVolume() {
    SetMusicAttenuation(VolumeToAttenuation(ReadIntExpr()));
    return 0;
}

int CommandChannelVolume() {
    const int32_t channel = ReadIntExpr();
    ExpectComma();
    // The number goes on as the script gave it, without the conversion to an attenuation that the
    // other volume commands make.
    SetChannelVolume(channel, ReadIntExpr());
    return 0;
}

// An attenuation of 0 is stored as kMaxVolume, and each step of attenuation takes one off.
void StoreVolume(const char* utf8Message, int32_t attenuation) {
    StoreNumber(ReadNumberDestination(utf8Message), kMaxVolume - attenuation);
}

int CommandGetVoiceVolume() {
    StoreVolume("getvoicevolの第一引数は数字変数です。", SoundPrefs().volumes.voice);
    return 0;
}

int CommandGetEffectVolume() {
    StoreVolume("getsevolの第一引数は数字変数です。", SoundPrefs().volumes.soundEffects);
    return 0;
}

// The volume in force now: lower than the setting while a voice ducks the music.
int CommandGetMusicVolume() {
    StoreVolume("getbgmvolの第一引数は数字変数です。", SoundPrefs().volumes.currentMusic);
    return 0;
}

// --- Wave and MIDI players ------------------------------------------------------------------

template <bool Loop>
int CommandWave() {
    WavePlay(ReadStrExpr(), Loop);
    return 0;
}

int CommandWaveStop() {
    WaveStopAndClean();
    return 0;
}

// "*n" names CD track n; anything else is a MIDI file.
template <bool Loop>
int CommandPlay() {
    const std::string name = ReadStrExpr();
    // "*3" loses its star and plays track 3. An empty name has no star and goes to the MIDI
    // player.
    if (name.starts_with('*')) CdPlay(LeadingInteger(std::string_view(name).substr(1)), Loop);
    else MidiPlay(name, Loop);
    return 0;
}

// `play` keeps no note here of which player it started, so both are stopped.
int CommandPlayStop() {
    CdStopWithFade();
    MidiStop();
    return 0;
}

// `play` is the looping form; a single pass needs `playonce`. With `wave` it is the other way
// round, and `waveloop` repeats.
constexpr CommandRow kGameRows[] = {
    {"voicevol", CommandVoiceVolume},
    {"sevol", CommandEffectVolume},
    {"mp3vol", CommandMusicVolume},
    {"bgmvol", CommandMusicVolume},
    {"chvol", CommandChannelVolume},
    {"getvoicevol", CommandGetVoiceVolume},
    {"getsevol", CommandGetEffectVolume},
    {"getmp3vol", CommandGetMusicVolume},
    {"getbgmvol", CommandGetMusicVolume},
    {"wave", CommandWave<false>},
    {"waveloop", CommandWave<true>},
    {"wavestop", CommandWaveStop},
    {"play", CommandPlay<true>},
    {"playonce", CommandPlay<false>},
    {"playstop", CommandPlayStop},
};

}  // namespace

void RegisterVolumeAndMciCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
