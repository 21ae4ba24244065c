#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/window/window.h"

namespace zent {

// What a fatal script error does besides reporting, each step done by the layer that owns it:
// the error slot is saved and the layer plug-ins finish before the report, sound stops after it.
enum class EndStep : uint8_t { SaveForError, FinishLayerPlugins, StopSound, Count };

// The engine's lower layers reach the layers above them only through these operations, which
// each higher layer installs for itself when the program starts (a static initialiser of the
// file that implements it). Until then each does the least: nothing happens, nothing is found.
struct EngineHooks {
    std::array<void (*)(), static_cast<size_t>(EndStep::Count)> endSteps{};
    // A word no keyword, user command or Lua command took: the sound commands play the voice
    // forms v<name>, dv<name> and mv<name>; false leaves the word unknown.
    bool (*fallbackWord)(std::string_view word) = [](std::string_view) { return false; };
    void (*resetGame)() = [] {};
    // Globals, read flags, settings and name logs written out at a long wait (those changed,
    // at most once a minute).
    void (*savePersistentFiles)() = [] {};
    // The waits of the text output.
    void (*waitClick)() = [] {};
    void (*waitMilliseconds)(uint32_t ms, bool clickable) = [](uint32_t, bool) {};
    // The system menu a right click or ESC opens from a wait, or one of its actions.
    int (*systemMenu)(int32_t action) = [](int32_t) { return 0; };
};

// Asked on every wait step of the text output, so the accessor is inline.
namespace detail {
extern EngineHooks gEngineHooks;
}  // namespace detail
inline EngineHooks& Hooks() { return detail::gEngineHooks; }

inline void InstallEndStep(EndStep step, void (*run)()) { Hooks().endSteps[static_cast<size_t>(step)] = run; }
inline void RunEndStep(EndStep step) {
    if (void (*run)() = Hooks().endSteps[static_cast<size_t>(step)]) run();
}

}  // namespace zent
