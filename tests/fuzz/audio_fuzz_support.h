#pragma once
// What the fuzz targets over the audio plug-in share: a scratch game folder holding a short
// and a long sound, the headless mixer on the virtual clock, and the plug-in's manager with
// the host's message pump played by a clock that moves on.
#include <cstdint>
#include <memory>
#include <string>

#include "audio/command_language.h"
#include "audio/resource_manager.h"
#include "audio/saved_state.h"
#include "include/zent/plugin_entries.h"
#include "platform/sound/sound_device.h"
#include "platform/system/clock.h"
#include "platform/system/file_calls.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/sound/wave_fixtures.h"

namespace zentrel::fuzz {

// Streamed when loaded automatically; the short one is loaded whole.
inline constexpr const char* kShortSound = "a.wav";
inline constexpr const char* kLongSound = "b.wav";
inline constexpr uint32_t kPumpStepMs = 40;
// A wait the pump has served this often stands for a player who closed the game meanwhile.
inline constexpr int kPumpCallsBeforeClose = 400;

struct AudioFuzzHost {
    std::unique_ptr<CResourceManagerZentrelExtension> manager;
    int pumpCalls = 0;
};

inline AudioFuzzHost& Host() {
    static AudioFuzzHost host;
    return host;
}

// Time passes: fades move on, the mixer plays what is due and finished sounds are freed.
inline void PassTime(uint32_t ms) {
    platform::AdvanceVirtualClock(ms);
    if (platform::SoundDevice* device = platform::CurrentSoundDevice()) device->CatchUp();
    Host().manager->RunWorkerPass();
}

inline int PumpMessages() {
    PassTime(kPumpStepMs);
    return ++Host().pumpCalls >= kPumpCallsBeforeClose ? 1 : 0;
}

// A state file written by an input is flushed to disk no further than the system's cache: the
// flush would cost the input more than all else it does, and no run outlives a power loss.
inline int FlushNothing(int) { return 0; }

inline platform::FileCalls UnflushedFileCalls() {
    platform::FileCalls calls = platform::SystemFileCalls();
    calls.fsync = FlushNothing;
    return calls;
}

// The two sounds are the files given; a target that plays loops through gives small ones, as
// mixing and filling stream buffers are most of what an input costs.
inline void PrepareAudioFolder(const std::string& shortWave = zent::test::ToneWave(300),
                               const std::string& longWave = zent::test::ToneWave(3100)) {
    static const platform::FileCallsOverride unflushedWrites(UnflushedFileCalls());
    zent::fuzz::EnterScratchFolder();
    platform::UseVirtualClock(true);
    platform::SetSoundOutputOptions({true, ""});
    zent::fuzz::WriteInput(kShortSound, shortWave);
    zent::fuzz::WriteInput(kLongSound, longWave);
    Host().manager = std::make_unique<CResourceManagerZentrelExtension>(HostModule{});
    Host().manager->Initialize();
}

// The sounds and state records an input made go with it: memory still held when it ends makes
// libFuzzer look for leaks through the whole heap, which costs more than the input.
inline void ReleaseInput() {
    Host().manager->ResetAll();
    States() = StateStore{};
}

// Each input starts from no sounds, the default state file and a pump that serves waits again.
inline void StartInput() {
    ReleaseInput();
    Host().pumpCalls = 0;
}

// Runs one command as the plug-in's entry does. A state file is kept to a name inside the
// game folder: a command may name any path, but the fuzzer must not write outside its folder.
inline int RunAudioCommand(const std::string& command) {
    char text[ZENT_RETURN_TEXT_SIZE] = {};
    CommandContext context{*Host().manager, PumpMessages, text};
    const int result = ExecuteCommand(context, command);
    if (States().fileName.find_first_of("/\\") != std::string::npos) States().fileName = "zds.dat";
    return result;
}

}  // namespace zentrel::fuzz
