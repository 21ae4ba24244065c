/*
 * Plays CD tracks from files, one fully decoded buffer at a time, with all state in the one
 * CdState that Cd() returns. A request enters at CdPlay, which ends the old track, records the new
 * one in Playback() and hands over to CdPlayTrack; that opens the disc if needed, loads or rewinds
 * the buffer, sets its level and starts it. PostCdNotice then watches for the buffer to fall
 * silent and posts the success message MCI uses for a finished play. The mixer volume lives apart
 * from the buffer, so it outlasts a change of track.
 */
#include "host/sound/cd_audio.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "platform/system/sjis_text.h"

#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "platform/media/cd_tracks.h"
#include "platform/media/mci.h"
#include "platform/media/music_decoder.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr int kFadeSteps = 99;
constexpr uint32_t kRestoreDelayMs = 1000;

bool CdEnabled() { return SoundPrefs().cdAudioOn; }

// The mixer control's position as a level: its range spans the amplitude linearly.
int32_t MixerLevel(int32_t value) {
    // Zero has no logarithm, so it maps straight to silence.
    if (value <= 0) return platform::kSilentVolume;
    // Hundredths of a decibel: 65535 gives 0, and 32768, half the amplitude, gives 2000 *
    // log10(0.5), about -602.
    const double level = 2000.0 * std::log10(static_cast<double>(value) / kCdMixerFull);
    return std::max(platform::kSilentVolume, static_cast<int32_t>(std::lround(level)));
}

void ApplyMixerToTrack() {
    if (Cd().track) Cd().track->SetVolume(MixerLevel(Cd().mixerVolume));
}

[[noreturn]] void CannotPlayTrack(int32_t track) {
    FatalScriptError(SJ("CD-DA再生エラー"), Format(SJ("トラック%dを再生できません。").c_str(), track));
}

std::shared_ptr<platform::SoundBuffer> LoadTrack(int32_t track) {
    const std::optional<std::string> file = platform::FindCdTrackFile(track);
    if (!file) CannotPlayTrack(track);
    platform::DecodeResult decoded = platform::DecodeMediaAudio(*file, platform::kLargestSoundFile);
    if (!decoded.sound) CannotPlayTrack(track);
    if (DSoundInit() == 0) return nullptr;  // no sound device: nothing plays, as with no drive
    const std::vector<uint8_t>& pcm = decoded.sound->pcm;
    auto buffer = Channels().device->CreateBuffer(decoded.sound->format, static_cast<uint32_t>(pcm.size()));
    if (buffer) buffer->Write(0, pcm);
    return buffer;
}

std::shared_ptr<platform::SoundBuffer> TrackSound(int32_t track) {
    CdState& cd = Cd();
    // The same track again skips the decoding and only goes back to its start. After a failed load
    // `track` is null, so a matching `loadedTrack` alone never counts as loaded.
    if (cd.track && cd.loadedTrack == track) {
        cd.track->SetPosition(0);
        return cd.track;
    }
    cd.track.reset();
    cd.loadedTrack = track;
    return LoadTrack(track);
}

// Like the drive's play notice: posted to the main window as soon as the track has played out.
void PostCdNotice() {
    CdState& cd = Cd();
    // A track still sounding keeps the notice owed for a later call. Clearing the flag before
    // posting limits a play to one notice.
    if (!cd.noticePending || (cd.track && cd.track->IsPlaying())) return;
    cd.noticePending = false;
    platform::PostMessage(platform::kMciNotifyMessage, platform::kMciNotifySuccessful, 0);
}

}  // namespace

CdState& Cd() {
    static CdState state;
    return state;
}

void CdProbeMixers() { Cd().mixerProbed = true; }

// Reads 0 until CdProbeMixers has run, and CdSetMixerVolume ignores changes until then too.
int32_t CdGetMixerVolume() { return Cd().mixerProbed ? Cd().mixerVolume : 0; }

void CdSetMixerVolume(int32_t value) {
    if (!Cd().mixerProbed) return;
    Cd().mixerVolume = std::clamp(value, 0, kCdMixerFull);
    ApplyMixerToTrack();
}

void CdStop() {
    CdState& cd = Cd();
    if (!CdEnabled() || !cd.deviceOpen || !cd.playing) return;
    cd.playing = false;
    // A track stopped on request owes no completion notice, or PostCdNotice would report it as
    // played out.
    cd.noticePending = false;
    if (cd.track) cd.track->Stop();
}

int CdIsPlaying() {
    const CdState& cd = Cd();
    if (!CdEnabled() || !cd.deviceOpen) return 0;
    return cd.track && cd.track->IsPlaying() ? 1 : 0;
}

void CdClose() {
    CdState& cd = Cd();
    if (!CdEnabled() || !cd.deviceOpen) return;
    // CdStop does nothing once `deviceOpen` is false, so it has to run before the flag is cleared.
    if (cd.playing) CdStop();
    cd.deviceOpen = false;
    cd.track.reset();
    cd.loadedTrack = 0;
}

// A disc is there or not: the tracks are files, so there is no drive to wait for.
void CdOpen() {
    CdState& cd = Cd();
    cd.openFailed = false;
    if (!CdEnabled()) return;
    if (cd.deviceOpen) CdClose();
    cd.trackCount = platform::CountCdTracks();
    cd.openFailed = cd.trackCount == 0;
    cd.deviceOpen = !cd.openFailed;
}

void CdPlayTrack(int32_t track) {
    CdState& cd = Cd();
    if (!CdEnabled()) return;
    if (!cd.deviceOpen) CdOpen();
    if (cd.openFailed) return;
    if (cd.playing) CdStop();
    if (cd.trackCount == 1) return;
    // With 12 tracks, a request for 15 plays track 12.
    cd.track = TrackSound(std::min(track, cd.trackCount));
    // A newly loaded buffer knows nothing of the mixer position, so the level is set before it
    // starts.
    ApplyMixerToTrack();
    if (cd.track) cd.track->Play(false);
    cd.playing = true;
    // Without a sound device there is no buffer: the play still counts as issued, but no notice
    // will follow.
    cd.noticePending = cd.track != nullptr;
    platform::AddMainThreadService(PostCdNotice);
}

void CdPlay(int32_t track, bool loop) {
    PlaybackState& playback = Playback();
    if (track == 0) {
        CdStopWithFade();
        return;
    }
    // Asking for the track already sounding leaves it running undisturbed, and its loop setting as
    // it was.
    if (track == playback.cdTrack && CdIsPlaying()) return;
    // Must come before the new track is recorded, because stopping sets `cdTrack` to -1.
    CdStopWithFade();
    playback.cdLoop = loop;
    playback.cdTrack = track;
    CdPlayTrack(track);
}

int CdStopWithFade() {
    PlaybackState& playback = Playback();
    if (playback.cdTrack <= 0) return 1;
    if (playback.cdFadeOutMs <= 0 || Engine().cdFadeOff) {
        CdStop();
        playback.cdTrack = -1;
        return 1;
    }
    CdFadeOut();
    return 1;
}

// Blocks the caller for the whole fade and the second after it. With a fade time of 2000 ms a step
// lasts 20 ms, so the 99 steps take about 1980 ms and the call about 2980 ms.
void CdFadeOut() {
    Playback().cdTrack = -1;
    if (!CdEnabled()) return;
    const int32_t start = CdGetMixerVolume();
    const int32_t stepMs = Playback().cdFadeOutMs / 100;
    for (int step = kFadeSteps; step >= 1; --step) {
        const uint32_t began = platform::TickCount();
        // Computed from the starting volume rather than the previous step, so rounding does not
        // add up: from 60000 the steps run 59400, 58800 and so on down to 600.
        CdSetMixerVolume(static_cast<int32_t>(int64_t{start} * step / 100));
        // The time spent setting the volume is taken off the step's sleep. At least 1 ms is slept,
        // even when a fade time under 100 ms makes `stepMs` 0.
        const int32_t remaining = stepMs - static_cast<int32_t>(platform::TickCount() - began);
        platform::SleepMs(static_cast<uint32_t>(std::max(1, std::min(stepMs, remaining))));
    }
    CdStop();
    platform::SleepMs(kRestoreDelayMs);
    // Restored only after the stop, so the old track is not heard jumping back to full level.
    CdSetMixerVolume(start);
}

}  // namespace zent
