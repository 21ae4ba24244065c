#include "host/sound/mp3_music.h"

#include <algorithm>
#include <mutex>

#include "host/sound/media_files.h"
#include "host/sound/movies.h"
#include "host/sound/music_thread.h"
#include "host/sound/ogg_player.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "host/sound/step_fade.h"
#include "platform/media/music_decoder.h"

namespace zent {
namespace {

constexpr int32_t kSilent = 100;
constexpr int32_t kGraphSilentLevel = -9999;
constexpr int32_t kPlayerFadeStartLevel = -2500;
// The older player's music fades in steps of 10 ms at the least, resting 5 ms after a late one.
constexpr FadePace kOlderPlayerFadePace{10, 5};

int32_t CurrentMusic() { return SoundPrefs().volumes.currentMusic; }

// The extension after the first '.', as the newer player's test reads it.
bool NamesMp3(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return extension == "mp3";
}

// --- Through the outside Ogg player ---------------------------------------------------------

void StartInPlayer(int channel, bool loop, const std::optional<double>& loopPoint) {
    if (loopPoint) OggLibs().play2(channel, *loopPoint);
    else OggLibs().play(channel, loop ? 1 : 0);
}

// The newer player fades in by itself, from -25 dB.
void PlayInNewerPlayer(int channel, bool loop, const std::optional<double>& loopPoint) {
    const int32_t fadeMs = EffectiveFadeMs(Mp3Music().fadeInMs);
    if (fadeMs == 0) {
        StartInPlayer(channel, loop, loopPoint);
        SetMusicVolume(CurrentMusic());
        return;
    }
    SetMusicVolume(CurrentMusic());
    StartInPlayer(channel, loop, loopPoint);
    OggLibs().fade(channel, kPlayerFadeStartLevel, AttenuationToLevel(CurrentMusic()), fadeMs, 0);
}

void PlayInOlderPlayer(int channel, bool loop, const std::optional<double>& loopPoint) {
    if (Mp3Music().fadeInMs == 0) {
        SetMusicVolume(CurrentMusic());
        StartInPlayer(channel, loop, loopPoint);
        return;
    }
    const int32_t target = CurrentMusic();
    SetMusicVolume(0);
    StartInPlayer(channel, loop, loopPoint);
    MusicFadeIn(target);
    SetMusicVolume(CurrentMusic());
}

// True when the player took the music.
bool PlayThroughPlayer(const std::string& name, bool loop, const std::optional<double>& loopPoint) {
    OggLibraries& libs = OggLibs();
    const bool newer = libs.player == OggPlayerKind::Newer;
    if (libs.player == OggPlayerKind::None || (newer && NamesMp3(name))) return false;
    const int channel = newer ? libs.musicChannel : kMusicLoopChannel;
    Mp3Music().oggMusic = OggPlayerOpen(channel, name) == PlayerOpen::Opened;
    if (!Mp3Music().oggMusic) return false;
    if (newer) PlayInNewerPlayer(channel, loop, loopPoint);
    else PlayInOlderPlayer(channel, loop, loopPoint);
    return true;
}

// The stepped fade of whatever carries the music, down to silence; returns the attenuation it
// started from. The sound thread does not duck meanwhile.
int32_t FadeMusicToSilence(FadePace pace = {}) {
    const int32_t start = CurrentMusic();
    SoundThread().musicFadeRunning = true;
    RunFadeOut(start, Playback().musicFadeOutMs, [](int32_t level) { SetMusicVolume(level); }, pace);
    SoundThread().musicFadeRunning = false;
    return start;
}

void FadeOutPlayerMusic() {
    OggLibraries& libs = OggLibs();
    const int32_t fadeMs = EffectiveFadeMs(Playback().musicFadeOutMs);
    if (libs.player == OggPlayerKind::Newer) {
        if (fadeMs > 0) libs.fade(libs.musicChannel, AttenuationToLevel(CurrentMusic()), platform::kSilentVolume, fadeMs, 1);
        else OggPlayerClose(libs.musicChannel);
        // The next music starts on the other channel while this one fades.
        libs.musicChannel = libs.musicChannel == kMusicLoopChannel ? kMusicIntroChannel : kMusicLoopChannel;
    } else {
        const int32_t start = FadeMusicToSilence(kOlderPlayerFadePace);
        OggPlayerClose(kMusicLoopChannel);
        SoundPrefs().volumes.currentMusic = start;
    }
    Mp3Music().oggMusic = false;
    Playback().mp3File.clear();
}

// --- Decoded by the media libraries ---------------------------------------------------------

void ReleaseGraph() {
    std::lock_guard guard(SoundLock());
    Mp3MusicState& music = Mp3Music();
    Playback().mp3Loop = false;
    if (music.graph) music.graph->Stop();
    music.graph.reset();
    RemoveTemporary(music.tempFile);
    Playback().mp3File.clear();
}

void FadeOutGraph() {
    SetMusicVolume(FadeMusicToSilence());
    ReleaseGraph();
}

// The decoded music for a name: the last one again from its start (a looping music comes back
// to the same name each time it completes), else the file decoded anew.
std::shared_ptr<platform::SoundBuffer> MusicSound(const std::string& name) {
    Mp3MusicState& music = Mp3Music();
    if (music.lastDecoded && music.lastDecodedName == name) {
        music.lastDecoded->SetPosition(0);
        return music.lastDecoded;
    }
    const std::optional<std::string> file = FindOrExtractMediaFile(name, music.tempFile);
    if (!file) return nullptr;
    music.lastDecoded = LoadMediaSound(*file, platform::kLargestSoundFile);
    music.lastDecodedName = name;
    return music.lastDecoded;
}

// Where the decoded music goes on from at its end: the loop point, in bytes of its format;
// the start for a point outside the music.
uint32_t LoopStartBytes(const platform::SoundBuffer& sound, double seconds) {
    const platform::PcmFormat format = sound.Format();
    const double frame = seconds * format.sampleRate;
    const double frames = sound.Size() / format.BlockBytes();
    return frame > 0 && frame < frames ? static_cast<uint32_t>(frame) * format.BlockBytes() : 0;
}

// A music with a loop point goes round in the mixer from that point on, as the Ogg players
// loop it; any other plays once, and the window's tick starts a looping one again.
void PlayThroughGraph(const std::string& name, bool loop, const std::optional<double>& loopPoint) {
    Mp3MusicState& music = Mp3Music();
    std::shared_ptr<platform::SoundBuffer> sound = MusicSound(name);
    if (!sound) return;
    const bool loopsItself = loop && loopPoint.has_value();
    sound->SetLoopStart(loopsItself ? LoopStartBytes(*sound, *loopPoint) : 0);
    {
        std::lock_guard guard(SoundLock());
        music.graph = std::move(sound);
    }
    if (music.fadeInMs != 0) {
        const int32_t target = CurrentMusic();
        SetMusicVolume(0);
        if (music.graph) music.graph->Play(loopsItself);
        MusicFadeIn(target);
    } else {
        SetMusicVolume(music.voiceMusic ? SoundPrefs().volumes.voice : CurrentMusic());
        if (music.graph) music.graph->Play(loopsItself);
    }
    Playback().mp3Loop = loop;
}

}  // namespace

Mp3MusicState& Mp3Music() {
    static Mp3MusicState state;
    return state;
}

std::shared_ptr<platform::SoundBuffer> LoadMediaSound(const std::string& file, uint64_t largestFile) {
    platform::DecodeResult decoded = platform::DecodeMediaAudio(file, largestFile);
    if (!decoded.sound || DSoundInit() == 0) return nullptr;
    const std::vector<uint8_t>& pcm = decoded.sound->pcm;
    std::shared_ptr<platform::SoundBuffer> buffer =
        Channels().device->CreateBuffer(decoded.sound->format, static_cast<uint32_t>(pcm.size()));
    if (buffer) buffer->Write(0, pcm);
    return buffer;
}

// The name is copied first: the window's tick passes the current music's own name, which the
// stop clears.
void Mp3Play(const std::string& requestedName, bool loop, bool hasNumber, double number) {
    const std::string fileName = requestedName;
    Mp3Stop();
    Playback().mp3Loop = false;
    if (fileName.empty()) return;
    Playback().mp3File = fileName;
    Mp3Music().loopPointGiven = hasNumber;
    const std::optional<double> loopPoint = hasNumber ? std::optional<double>(number) : std::nullopt;
    if (PlayThroughPlayer(fileName, loop, loopPoint)) {
        Playback().mp3Loop = loop;
        return;
    }
    PlayThroughGraph(fileName, loop, loopPoint);
}

int Mp3Stop() {
    Mp3MusicState& music = Mp3Music();
    music.loopPointGiven = false;
    if (music.oggMusic) {
        if (!Playback().mp3File.empty()) Mp3FadeOut();
        return 1;
    }
    if (Playback().mp3File.empty() || !music.graph) return 1;
    if (Playback().musicFadeOutMs == 0 || music.voiceMusic) ReleaseGraph();
    else Mp3FadeOut();
    return 1;
}

void Mp3FadeOut() {
    if (Mp3Music().oggMusic) FadeOutPlayerMusic();
    else if (Mp3Music().graph) FadeOutGraph();
}

void MusicFadeIn(int32_t target) {
    if (Mp3Music().oggMusic && OggLibs().player == OggPlayerKind::Newer) return;
    const auto apply = [](int32_t level) { SetMusicVolume(level); };
    if (RunStepFade(kSilent, target, Mp3Music().fadeInMs, apply)) SetMusicVolume(target);
}

int32_t GraphVolumeLevel(int32_t attenuation) { return attenuation >= kSilent ? kGraphSilentLevel : -25 * attenuation; }

bool SetPlayerMusicVolume(int32_t attenuation) {
    if (!Mp3Music().oggMusic || !OggPlayerBound()) return false;
    SoundPrefs().volumes.currentMusic = attenuation;
    const OggLibraries& libs = OggLibs();
    libs.volume(libs.player == OggPlayerKind::Newer ? libs.musicChannel : kMusicLoopChannel,
                AttenuationToLevel(attenuation));
    return true;
}

void SetGraphVolumes(int32_t attenuation) {
    std::lock_guard guard(SoundLock());
    if (Mp3Music().graph) Mp3Music().graph->SetVolume(GraphVolumeLevel(attenuation));
    SetMovieVolume(GraphVolumeLevel(attenuation));
}

bool Mp3GraphCompleted() {
    std::lock_guard guard(SoundLock());
    return Mp3Music().graph && !Mp3Music().graph->IsPlaying();
}

void PlayVoiceAsMusic(const std::string& fileName) {
    Mp3Music().voiceMusic = true;
    SetMusicVolume(SoundPrefs().volumes.voice);
    Mp3Play(fileName, false, false, 0.0);
    Voices().mp3VoicePlaying = Mp3Music().graph != nullptr;
}

bool Mp3VoiceCompleted() {
    if (!Mp3GraphCompleted() && Mp3Music().graph) return false;
    ReleaseGraph();
    Voices().mp3VoicePlaying = false;
    return true;
}

void StopMp3Voice() {
    if (!Voices().mp3VoicePlaying) return;
    ReleaseGraph();
    Voices().mp3VoicePlaying = false;
}

}  // namespace zent
