#pragma once
#include <cstdint>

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

// Destroys the main window, which ends the program with `exitCode`.
[[noreturn]] void EndWithWindow(int exitCode);

}  // namespace zent
