/*
 * Runs a background pass that carries two-part music from its intro into its looping part and
 * sinks the music while a voice plays. LoopBgmPlay loads and chains both parts and sets the stage
 * to Intro; a later SoundThreadPass sees the intro end and moves the stage to Loop. The passes
 * work under SoundLock, and so do the play and stop calls, except while a fade runs. During that
 * fade pairFadeRunning keeps the passes out instead of the lock.
 */
#include "host/sound/music_thread.h"

#include "host/sound/media_files.h"

#include <algorithm>
#include <optional>

#include "host/core/engine/fatal_error.h"
#include "host/core/state/input_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/sound/sound_channels.h"
#include "host/sound/sound_services.h"
#include "host/sound/sound_settings.h"
#include "host/sound/step_fade.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"

namespace zent {
namespace {

constexpr uint32_t kBusyRestMs = 5;
constexpr uint32_t kIdleRestMs = 50;
// A step needs more than 8 ms, so with passes 5 ms apart it falls due at every second one, 10 ms
// after the last.
constexpr int32_t kDuckStepMs = 8;
constexpr int32_t kDuckStep = 2;
// Volumes here are attenuations: 0 is loudest and 100 silent, so `kSilent - x` is the loudness and
// adding to x makes the music quieter.
constexpr int32_t kSilent = 100;

// --- Ducking under voices -----------------------------------------------------------------

bool DuckingActive() { return SoundPrefs().musicDownMode != 0 && !Playback().movieActive && !Input().ending; }

// Whether the last ducking step lies more than 8 ms back; notes the time when it does.
bool DuckStepDue() {
    const uint32_t now = platform::TickCount();
    // The signed difference stays right when the tick count wraps: from 0xFFFFFFFB to 3 it gives
    // 8, which is not yet due.
    if (static_cast<int32_t>(now - SoundThread().lastDuckTime) <= kDuckStepMs) return false;
    SoundThread().lastDuckTime = now;
    return true;
}

// Sinks the music 2 steps at a time to half its set volume.
void LowerMusicStep() {
    const VolumeSettings& volumes = SoundPrefs().volumes;
    const int32_t halfVolume = (kSilent - volumes.music) / 2;
    // With music set to 20 the loudness is 80 and its half 40, so sinking ends once currentMusic
    // reaches 60. DuckStepDue comes last because it notes the time, which must happen only when a
    // step is really taken.
    if (kSilent - volumes.currentMusic <= halfVolume || !DuckStepDue()) return;
    int32_t current = volumes.currentMusic + kDuckStep;
    // Keeps a very quiet music from stepping past silence: at 99 the half and the quarter are both
    // 0, the step gives 101, and -1 < 0 puts it at 100.
    if (kSilent - current < (kSilent - volumes.music) / 4) current = kSilent - halfVolume;
    SetMusicVolume(current);
}

void RaiseMusicStep() {
    const VolumeSettings& volumes = SoundPrefs().volumes;
    if (volumes.currentMusic == volumes.music || !DuckStepDue()) return;
    // The larger value wins, so a rise from 21 towards 20 ends at 20, not 19. If the set volume
    // was made quieter meanwhile, say 30 with the current at 10, one step goes straight to 30.
    SetMusicVolume(std::max(volumes.currentMusic - kDuckStep, volumes.music));
}

void DuckMusicUnderVoice() {
    if (SoundThread().musicFadeRunning) return;
    if (ChannelPlaysOnce(kVoiceChannel)) {
        if (DSoundPollChannelEnd(kVoiceChannel)) return LowerMusicStep();
        // Asked again because the flag is atomic and a fade may have begun during the poll;
        // raising the volume now would work against it.
        if (SoundThread().musicFadeRunning) return;
    }
    RaiseMusicStep();
}

// --- Two-part music -------------------------------------------------------------------------

void HandOverToLoopPart() {
    // A true poll means the intro still sounds. Callers hold SoundLock and have checked that the
    // stage is Intro.
    if (ChannelPlaysOnce(kMusicIntroChannel) && DSoundPollChannelEnd(kMusicIntroChannel)) return;
    DSoundStopChannel(kMusicIntroChannel);
    DSoundPlayChannel(kMusicLoopChannel, true);
    SoundThread().loopMusic = LoopMusicStage::Loop;
}

// An empty loopMusicName is what tells LoopBgmStop that there is nothing to stop. ReleaseMusicPair
// stops both channels before coming here, so the temporary files go only after their playback.
void ForgetLoopMusic() {
    SoundThreadState& thread = SoundThread();
    for (std::string* temp : {&thread.introTempFile, &thread.loopTempFile}) {
        if (!temp->empty()) platform::RemoveFile(*temp);
        temp->clear();
    }
    thread.loopMusicName.clear();
    thread.loopMusic = LoopMusicStage::Idle;
}

void ReleaseMusicPair() {
    DSoundStopChannel(kMusicLoopChannel);
    DSoundStopChannel(kMusicIntroChannel);
    ForgetLoopMusic();
}

// Keeps the thread's passes out of the two-part music for the fade; returns the channel that
// carries it now. The intro may have ended since the thread's last pass: the loop part then
// plays already.
int BeginPairFade() {
    std::lock_guard guard(SoundLock());
    if (SoundThread().loopMusic == LoopMusicStage::Intro) HandOverToLoopPart();
    SoundThread().pairFadeRunning = true;
    return SoundThread().loopMusic == LoopMusicStage::Loop ? kMusicLoopChannel : kMusicIntroChannel;
}

void LoopBgmFadeOut() {
    const int channel = BeginPairFade();
    const int32_t start = SoundPrefs().volumes.currentMusic;
    bool finished = false;
    // The flag must fall on an exception too, or every later pass would return early and neither
    // hand-over nor ducking would happen again.
    try {
        finished = RunFadeOut(start, Playback().musicFadeOutMs,
                              [channel](int32_t level) { DSoundSetChannelVolume(level, channel); });
    } catch (...) {
        SoundThread().pairFadeRunning = false;
        throw;
    }
    std::lock_guard guard(SoundLock());
    SoundThread().pairFadeRunning = false;
    // An unfinished fade leaves the pair loaded and its name set, so a later LoopBgmStop can still
    // release it.
    if (!finished) return;
    DSoundSetChannelVolume(start, channel);
    ReleaseMusicPair();
}

}  // namespace

// The worker is the first member and would by default be destroyed last, after the strings its
// passes use; resetting it here ends it while they still exist.
SoundThreadState::~SoundThreadState() { worker.reset(); }

SoundThreadState& SoundThread() {
    static SoundThreadState state;
    return state;
}

void StartSoundThread() {
    SoundThreadState& thread = SoundThread();
    if (!thread.startable) return;
    thread.startable = false;
    thread.worker = std::make_unique<platform::ClockTask>(SoundThreadPass);
}

// `startable` stays false, so StartSoundThread does not bring the thread back after this.
void StopSoundThread() {
    if (SoundThread().worker) SoundThread().worker->Stop();
}

uint32_t SoundThreadPass() {
    std::lock_guard guard(SoundLock());
    if (SoundThread().pairFadeRunning) return kBusyRestMs;
    uint32_t rest = kIdleRestMs;
    // The hand-over does not wait for ducking to end: the loop part must follow its intro.
    if (SoundThread().loopMusic == LoopMusicStage::Intro) {
        HandOverToLoopPart();
        rest = kBusyRestMs;
    }
    if (DuckingActive()) {
        DuckMusicUnderVoice();
        rest = kBusyRestMs;
    }
    return rest;
}

int LoopBgmPlay(const std::string& introFile, const std::string& loopFile) {
    // Stopping comes before taking the lock, since its fade may last the whole fade-out time and
    // the passes need the same lock.
    LoopBgmStop();
    std::lock_guard guard(SoundLock());
    if (introFile.empty()) return 1;
    SoundThreadState& thread = SoundThread();
    // Noted before the files are looked up, so that when the loop part is missing the next stop
    // still removes an intro already extracted.
    thread.loopMusicName = introFile;
    const std::optional<std::string> intro = FindOrExtractMediaFile(introFile, thread.introTempFile);
    const std::optional<std::string> loop = intro ? FindOrExtractMediaFile(loopFile, thread.loopTempFile) : std::nullopt;
    if (!loop) return 1;
    DSoundLoadChannel(*intro, kMusicIntroChannel);
    DSoundLoadChannel(*loop, kMusicLoopChannel);
    // The mixer starts the loop part after the intro's last sample; the thread's pass, due some
    // milliseconds later, only takes note of it.
    DSoundChainChannels(kMusicIntroChannel, kMusicLoopChannel);
    const int32_t music = SoundPrefs().volumes.currentMusic;
    DSoundSetChannelVolume(music, kMusicIntroChannel);
    DSoundSetChannelVolume(music, kMusicLoopChannel);
    DSoundPlayChannel(kMusicIntroChannel, false);
    thread.loopMusic = LoopMusicStage::Intro;
    return 1;
}

int LoopBgmStop() {
    {
        std::lock_guard guard(SoundLock());
        if (SoundThread().loopMusicName.empty()) return 1;
        if (Playback().musicFadeOutMs <= 0) {
            ReleaseMusicPair();
            return 1;
        }
    }
    // Reached only after the block above has released the lock; BeginPairFade takes it again
    // briefly.
    LoopBgmFadeOut();
    return 1;
}

}  // namespace zent
