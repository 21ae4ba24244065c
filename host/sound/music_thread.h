#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/clock_task.h"

namespace zent {

// The sound thread takes two-part music from its intro to its looping part once the intro has
// ended (the mixer itself starts the loop part after the intro's last sample), and lowers the
// music while a voice plays once on channel 0 when the music-down mode is on.
// Everything it touches is guarded by SoundLock(). It rests on the engine's clock, so under the
// virtual clock its passes run at their due times on the thread that moves the clock.

enum class LoopMusicStage : int { Idle = 0, Intro = 1, Loop = 2 };

struct SoundThreadState {
    ~SoundThreadState();

    std::unique_ptr<platform::ClockTask> worker;
    bool startable = true;  // the thread starts once per process
    std::atomic<LoopMusicStage> loopMusic = LoopMusicStage::Idle;
    std::atomic<bool> musicFadeRunning = false;  // a music fade-out runs: no ducking meanwhile
    // The two-part music fades out: the thread's passes stay out, also those the virtual clock
    // runs inside the fade's sleeps. The fade holds no lock across its steps, whose pumps and
    // sleeps may serve the program's end, which waits for the thread.
    std::atomic<bool> pairFadeRunning = false;
    uint32_t lastDuckTime = 0;
    // The current two-part music (its intro's name) and the temporary files made for it.
    std::string loopMusicName;
    std::string introTempFile;
    std::string loopTempFile;
};

SoundThreadState& SoundThread();

// Starts the thread on the first call; later calls do nothing.
void StartSoundThread();
// Ends the thread, waiting for a pass that runs.
void StopSoundThread();

// Plays `introFile` once on channel 198, then `loopFile` looping on 199; an empty intro only
// stops the current two-part music. Returns 1 (also when a silenced load error skipped it).
int LoopBgmPlay(const std::string& introFile, const std::string& loopFile);
// Stops the two-part music, fading it out when a music fade-out time is set.
int LoopBgmStop();

// One pass of the thread's work; returns how long the thread rests before the next.
uint32_t SoundThreadPass();

}  // namespace zent
