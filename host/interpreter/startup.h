#pragma once
#include <cstdint>

#include "host/interpreter/game_reset.h"
#include "platform/window/window.h"

namespace zent {

// The window procedure's 30 ms tick.
constexpr uint32_t kTickTimerId = 1;
constexpr uint32_t kTickIntervalMs = 30;

struct EngineState {
    bool restart = false;         // set by definereset: a new start-up pass follows
    bool definitionMode = false;
    bool debugFlag = false;       // "debug.720" in the game folder
    bool cdFadeOff = false;       // "cdfadeoff" in "config.txt"
    bool soundThreadStarted = false;
    bool startedByDefineReset = false;
    int exitCodeOnDestroy = 0;
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern EngineState gEngineState;
}  // namespace detail
inline EngineState& Engine() { return detail::gEngineState; }

// Start-up passes and the game loop; ends only by ending the program.
[[noreturn]] void RunEngine();
void ReadConfigFile();

// Destroys the main window, which ends the program with `exitCode`.
[[noreturn]] void EndWithWindow(int exitCode);

// Windows-style menu command ids the window procedure handles.
namespace menu_command {
constexpr uint16_t FullScreen = 40002;
constexpr uint16_t Windowed = 40003;
constexpr uint16_t Skip = 40006;
constexpr uint16_t Auto = 40019;
constexpr uint16_t ToggleFullScreen = 40029;  // Alt+Enter
}  // namespace menu_command

intptr_t MainWndProc(const platform::Message& message);

}  // namespace zent
