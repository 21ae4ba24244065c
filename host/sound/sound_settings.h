#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zent {

constexpr int32_t kMaxVolume = 100;

// Attenuations 0 (full volume) to 100 (silent): scripts give volumes, the engine keeps
// 100 minus them.
struct VolumeSettings {
    int32_t voice = 0;
    int32_t soundEffects = 0;
    int32_t music = 0;         // the setting the player chose
    int32_t currentMusic = 0;  // what the music plays at now
};

// The player's sound choices (window menu, volume defaults of the definition block), kept
// between runs in "envdata". The channels take them up when the sound device plays.
struct SoundSettings {
    bool soundOn = true;
    bool cdAudioOn = true;
    std::string cdDrive;  // the drive root, empty for the default drive
    VolumeSettings volumes;
    int32_t musicDownMode = 0;
    bool waveDemoMode = false;     // `mode_wave_demo`: sounds play in skip mode too
    bool dvVoiceFormOff = false;   // `nodv`: a word "dv<name>" is no voice
    // `audiokegplgin`: "<library>|<extension>" entries that turn other formats into WAV files
    std::vector<std::string> audioPlugins;
};

SoundSettings& SoundPrefs();

}  // namespace zent
