/*
 * Routes a sound file to one of two players per channel: the outside Ogg player, or the channel's
 * own buffer. DWaveLoad and DWavePlay share LoadForCommand, which stops the channel, offers the
 * file to the Ogg player and otherwise loads it into the channel; its LoadOutcome tells DWavePlay
 * which player to start. Afterwards OggPlayerOwns decides where SoundChannelPlay, SoundChannelStop
 * and ChannelStillPlaying send their request, so callers need not know who holds the sound.
 */
#include "host/sound/dwave.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "host/core/dispatch/dll_cache.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/sound/media_files.h"
#include "host/sound/ogg_player.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"

namespace zent {
namespace {

constexpr const char* kPluginOutputName = "Zenttmp.wav";

// Skip mode silences sounds unless `waveDemoMode` is set; an empty name or sound switched off does
// so regardless.
bool Skipped(const std::string& fileName) {
    const SoundSettings& prefs = SoundPrefs();
    return fileName.empty() || !prefs.soundOn || (Interpreter().skipMode && !prefs.waveDemoMode);
}

// A "(n)" before the name is the Ogg player's loop point.
struct PlayRequest {
    std::string fileName;
    std::optional<double> loopPoint;
};

// "(12.5)bgm.ogg" becomes the file "bgm.ogg" with loop point 12.5. A name without the opening
// bracket passes through whole, and an opening bracket that is never closed gives nothing, which
// DWavePlay turns into a failure.
std::optional<PlayRequest> SplitLoopPoint(const std::string& name) {
    if (!name.starts_with('(')) return PlayRequest{name, std::nullopt};
    const size_t close = name.find(')');
    if (close == std::string::npos) return std::nullopt;
    return PlayRequest{name.substr(close + 1), std::strtod(name.substr(1, close - 1).c_str(), nullptr)};
}

// --- The outside Ogg player -----------------------------------------------------------------

// A voice lowers the player's music by 10 dB until the window's tick sees the voice end.
void DuckPlayerMusicForVoice() {
    const int32_t music = SoundPrefs().volumes.currentMusic;
    // The music setting counts attenuation, 25 hundredths of a decibel a unit, and the voice takes
    // off 1000 more: a setting of 40 gives -1000 - 1000 = -2000. From 100 up the music is silent
    // anyway, so it goes straight to the floor.
    const int32_t level = music >= 100 ? -10000 : std::max(-10000, -25 * music - 1000);
    OggLibs().volume(OggLibs().musicChannel, level);
    // Marks the music as lowered, so that it can be raised again when the voice ends.
    Playback().musicDown = true;
}

void SetPlayerChannelVolume(int channel) {
    const VolumeSettings& volumes = SoundPrefs().volumes;
    OggLibs().volume(channel, AttenuationToLevel(channel == kVoiceChannel ? volumes.voice : volumes.soundEffects));
}

void StartInOggPlayer(int channel, const PlayRequest& request, bool loop) {
    const OggLibraries& libs = OggLibs();
    // A loop point takes the place of the loop flag: `play2` is not told of `loop`, though the
    // channel table below still records it.
    if (request.loopPoint) libs.play2(channel, *request.loopPoint);
    else libs.play(channel, loop ? 1 : 0);
    if (channel == kVoiceChannel && SoundPrefs().musicDownMode != 0) DuckPlayerMusicForVoice();
    SetPlayerChannelVolume(channel);
    Channels().loop[static_cast<size_t>(channel)] = loop;
}

// --- Files the channels can read ------------------------------------------------------------

// 1 loaded, 0 failed quietly, or 1 when a silenced load error skipped it. Temporary files made
// on the way to a loadable WAV go once the channel holds the sound.
int LoadIntoChannel(int channel, const std::string& name, bool oggLoadsDirectly) {
    // When playing, an Ogg file goes to the channel as it is; when only loading, it must first
    // pass through a plug-in that makes a WAV of it.
    MediaFile file = oggLoadsDirectly ? PrepareMediaFile(name, {"wav", "ogg"}, kPluginOutputName)
                                      : PrepareMediaFile(name, {"wav"}, kPluginOutputName);
    if (file.status == MediaFileStatus::Skipped) return 1;
    if (file.status == MediaFileStatus::NoExpandEntry) return 0;
    const int loaded = DSoundLoadChannel(file.path, channel);
    // Runs whether or not the load succeeded, so a failed load leaves no temporary file behind.
    RemoveTemporary(file.temporary);
    return loaded;
}

// Where a command's load left the sound.
enum class LoadOutcome { Done, Failed, InChannel, InOggPlayer };

LoadOutcome LoadForCommand(int channel, const PlayRequest& request, bool playing) {
    // Comes before the skip test, so even an empty name or a skipped sound silences what the
    // channel was playing.
    SoundChannelStop(channel);
    if (Skipped(request.fileName)) return LoadOutcome::Done;
    switch (OggPlayerOpen(channel, request.fileName)) {
        case PlayerOpen::Opened: return LoadOutcome::InOggPlayer;
        // No decoder stands behind a player: an Ogg it refused, which the channel would hand
        // to the decoder, is a damaged sound, not a missing library.
        case PlayerOpen::Refused:
            if (playing && ChannelReadsThroughOggDecoder(request.fileName)) return LoadOutcome::Failed;
            // Other refused files still get their chance in the channel.
            break;
        case PlayerOpen::NoFile:
        case PlayerOpen::NoPlayer: break;
    }
    if (LoadIntoChannel(channel, request.fileName, playing) == 0) return LoadOutcome::Failed;
    // LoadIntoChannel also answers 1 for a silenced load error, so the buffer itself shows whether
    // there is anything to play.
    return Channels().buffer[static_cast<size_t>(channel)] ? LoadOutcome::InChannel : LoadOutcome::Done;
}

}  // namespace

int DWaveLoad(int channel, const std::string& fileName) {
    if (!IsSoundChannel(channel)) return 0;
    // The name is taken whole here: a leading "(n)" is not split off as it is in DWavePlay.
    return LoadForCommand(channel, {fileName, std::nullopt}, false) == LoadOutcome::Failed ? 0 : 1;
}

int DWavePlay(int channel, const std::string& fileName, bool loop) {
    if (!IsSoundChannel(channel)) return 0;
    const std::optional<PlayRequest> request = SplitLoopPoint(fileName);
    // A malformed loop point fails before the channel is touched, so its current sound goes on.
    if (!request) return 0;
    switch (LoadForCommand(channel, *request, true)) {
        case LoadOutcome::Failed: return 0;
        case LoadOutcome::InOggPlayer: StartInOggPlayer(channel, *request, loop); break;
        case LoadOutcome::InChannel: DSoundPlayChannel(channel, loop); break;
        case LoadOutcome::Done: break;
    }
    return 1;
}

// A number that is no sound channel is ignored and still answers 1, unlike in DWaveLoad and
// DWavePlay, where it is a failure.
int SoundChannelPlay(bool loop, int channel) {
    if (!IsSoundChannel(channel)) return 1;
    if (!OggPlayerOwns(channel)) {
        DSoundPlayChannel(channel, loop);
        return 1;
    }
    SetPlayerChannelVolume(channel);
    OggLibs().play(channel, loop ? 1 : 0);
    // The channel table is kept up to date by hand here, since the Ogg player does the playing and
    // DSoundPlayChannel is not called.
    Channels().loop[static_cast<size_t>(channel)] = loop;
    return 1;
}

int SoundChannelStop(int channel) {
    if (!IsSoundChannel(channel)) return 1;
    if (OggPlayerOwns(channel)) OggPlayerClose(channel);
    else DSoundStopChannel(channel);
    return 1;
}

bool ChannelStillPlaying(int channel) {
    if (OggPlayerOwns(channel)) return OggIsPlaying(channel) != 0;
    return DSoundPollChannelEnd(channel) != 0;
}

void PlayMenuSound(const std::string& fileName) {
    if (fileName.empty()) return;
    // Without an initialised device the wave player takes over, and there the sound replaces any
    // wave already playing.
    if (Channels().initialised) DWavePlay(kMenuSoundChannel, fileName, false);
    else WavePlay(fileName, false);
}

}  // namespace zent
