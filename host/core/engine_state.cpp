/*
 * Holds the shared engine state and ends the program, storing the exit code before the window is
 * destroyed.
 */
#include "host/core/engine_state.h"

#include "platform/system/program_exit.h"
#include "platform/window/window.h"

namespace zent {

namespace detail {
EngineState gEngineState;
}  // namespace detail

void EndWithWindow(int exitCode) {
    Engine().exitCodeOnDestroy = exitCode;
    platform::DestroyMainWindow();
    platform::EndProgram(exitCode);
}

}  // namespace zent
