// The commands of the sound channels and the two-part loop music.
#include <mutex>
#include <span>
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/script/readers.h"
#include "host/interaction/button_list.h"
#include "host/sound/dwave.h"
#include "host/sound/music_thread.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"

namespace zent {
namespace {

// Hundredths of a decibel, so this is -100 dB. The formula in CompanionLevel would end at -2500
// for volume 0, which can still be heard, so silence needs a value of its own.
constexpr int32_t kSilentLevel = -10000;

// Any channel command but `dwave_dd` and `dwaveload` ends the button wait's companion sound.
void ForgetCompanionSound() { ButtonList().switches.companion.file.clear(); }

// Each reader moves the script position on, so the channel has to be taken before the comma; the
// caller then stands at the next argument.
int32_t ReadChannelThenComma() {
    const int32_t channel = ReadIntExpr();
    ExpectComma();
    return channel;
}

template <bool kLoop>
int CommandDWave() {
    const int32_t channel = ReadChannelThenComma();
    const std::string file = ReadStrExpr();
    // Done before the name is looked at, so `dwaveloop` drops this mark even when an empty name
    // only stops the channel. `dwave` leaves the mark alone.
    if (kLoop) Voices().waveVoicePlaying = false;
    if (file.empty()) {
        SoundChannelStop(channel);
        return 0;
    }
    ForgetCompanionSound();
    DWavePlay(channel, file, kLoop);
    return 0;
}

int CommandDWaveLoad() {
    const int32_t channel = ReadChannelThenComma();
    const std::string file = ReadStrExpr();
    if (file.empty()) SoundChannelStop(channel);
    else DWaveLoad(channel, file);
    return 0;
}

// No file name is read: the command starts what the channel already holds, for instance after
// `dwaveload`.
template <bool kLoop>
int CommandDWavePlay() {
    const int32_t channel = ReadIntExpr();
    ForgetCompanionSound();
    SoundChannelPlay(kLoop, channel);
    return 0;
}

int CommandDWaveStop() {
    const int32_t channel = ReadIntExpr();
    ForgetCompanionSound();
    SoundChannelStop(channel);
    return 0;
}

// The volume counts quarter decibels up from -25 dB at 0 ... except that 0 itself is silence.
int32_t CompanionLevel(int32_t volume) { return volume == 0 ? kSilentLevel : volume * 25 - 2500; }

// All five arguments are read before anything acts, so with an empty first name the script still
// stands past the whole command, and the companion on record stays as it was. A volume of 60 is
// kept as 60 * 25 - 2500 = -1000, that is -10 dB.
int CommandDWaveWithCompanion() {
    const int32_t channel = ReadChannelThenComma();
    const std::string file = ReadStrExpr();
    ExpectComma();
    CompanionSound companion;
    companion.channel = ReadIntExpr();
    ExpectComma();
    companion.file = ReadStrExpr();
    ExpectComma();
    companion.volume = CompanionLevel(ReadIntExpr());
    if (file.empty()) {
        SoundChannelStop(channel);
        return 0;
    }
    ButtonList().switches.companion = std::move(companion);
    DWavePlay(channel, file, false);
    return 0;
}

int CommandLoopBgm() {
    const std::string intro = ReadStrExpr();
    ExpectComma();
    const std::string loopPart = ReadStrExpr();
    MusicState& music = Music();
    music.loopIntro = intro;
    music.loopPart = loopPart;
    // The intro alone decides: when it is empty the music stops, even if a loop part was given.
    if (intro.empty()) {
        LoopBgmStop();
        return 0;
    }
    music.savedMusic = kMusicRestartsLooping;
    LoopBgmPlay(intro, loopPart);
    return 0;
}

int CommandLoopBgmStop() {
    Music().loopIntro.clear();
    Music().loopPart.clear();
    LoopBgmStop();
    return 0;
}

int CommandMusicDownMode() {
    // Any non-zero argument becomes 1. It is read before the lock is taken, so the sound thread
    // does not wait while the script expression is worked out.
    const int mode = ReadIntExpr() != 0 ? 1 : 0;
    std::lock_guard guard(SoundLock());  // the sound thread reads it
    SoundPrefs().musicDownMode = mode;
    return 0;
}

constexpr CommandRow kCommonRows[] = {
    {"bgmdownmode", CommandMusicDownMode},
};

constexpr CommandRow kGameRows[] = {
    {"loopbgm", CommandLoopBgm},
    {"loopbgmstop", CommandLoopBgmStop},
    {"dwave", CommandDWave<false>},
    {"dwaveloop", CommandDWave<true>},
    {"dwaveload", CommandDWaveLoad},
    {"dwaveplay", CommandDWavePlay<false>},
    {"dwaveplayloop", CommandDWavePlay<true>},
    {"dwavestop", CommandDWaveStop},
    {"dwave_dd", CommandDWaveWithCompanion},
};

}  // namespace

void RegisterChannelCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows);
    RegisterCommands(CommandGroup::Game, kGameRows);
}

}  // namespace zent
