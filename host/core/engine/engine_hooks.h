#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/window/window.h"

namespace zent {

// The steps of the program's end in the order they run, each done by the layer that owns it.
// Every end walks this one list once: a fatal error takes the steps up to FinishLayerPlugins
// before its report, and the window's destruction takes the rest. Only a fatal error's end
// saves the error slot.
enum class EndStep : uint8_t {
    // First, before anything that may wait on what the engine does not control (a plug-in, the
    // ":end" callback, a capture whose reader stalls): what the player keeps is on the disk.
    SavePersistentFiles,
    SaveForError,
    FinishLayerPlugins,
    StopSound,
    EndCallback,  // the script's ":end" Lua function
    FinishOutsideLibraries,
    // The data file and the screen capture the script left open, with what the ":end" callback
    // wrote into them, are kept as their close commands keep them.
    CloseScriptFiles,
    ShutDownSound,
    SaveGlobals,  // again: what the ":end" callback and the plug-ins changed since
    DetachMenu,
    Count
};

// The engine's lower layers reach the layers above them only through these operations, which
// each higher layer installs for itself when the program starts (its Install...Hooks, called
// from InstallEngineHooks). Until then each does the least: nothing happens, nothing is found.
struct EngineHooks {
    std::array<void (*)(), static_cast<size_t>(EndStep::Count)> endSteps{};
    uint8_t endStepsTaken = 0;
    bool errorSavePassed = false;  // a plain end took the steps past SaveForError
    // A word no keyword, user command or Lua command took: the sound commands play the voice
    // forms v<name>, dv<name> and mv<name>; false leaves the word unknown.
    bool (*fallbackWord)(std::string_view word) = [](std::string_view) { return false; };
    void (*resetGame)() = [] {};
    // The system menu a right click or ESC opens from a wait, or one of its actions.
    int (*systemMenu)(int32_t action) = [](int32_t) { return 0; };
};

// Asked from the waits' passes and by the dispatcher, so the accessor is inline.
namespace detail {
extern EngineHooks gEngineHooks;
}  // namespace detail
inline EngineHooks& Hooks() { return detail::gEngineHooks; }

inline void InstallEndStep(EndStep step, void (*run)()) { Hooks().endSteps[static_cast<size_t>(step)] = run; }
// Runs the steps not yet taken, up to and including `last`, in the list's order.
void RunEndStepsThrough(EndStep last, bool fatalError = false);
inline void RunRemainingEndSteps() { RunEndStepsThrough(static_cast<EndStep>(static_cast<size_t>(EndStep::Count) - 1)); }
inline bool AllEndStepsTaken() { return Hooks().endStepsTaken >= static_cast<size_t>(EndStep::Count); }
// Runs one step out of the list's order, taken or not: the end from another thread while the
// main thread is held (platform::StalledEndWatch) runs only the steps that are safe there.
void RunEndStepAlone(EndStep step);

}  // namespace zent
