#include "host/core/engine/engine_state.h"

#include "host/core/engine/engine_hooks.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"

namespace zent {

namespace detail {
EngineState gEngineState;
}  // namespace detail

void EndWithWindow(int exitCode) {
    Engine().exitCodeOnDestroy = exitCode;
    platform::DestroyMainWindow();  // its procedure takes the end's remaining steps and ends
    // No window took them (it had gone, or there was none): an end after this one, which only
    // a process that lives on sees, walks the steps afresh.
    Hooks().endStepsTaken = 0;
    Hooks().errorSavePassed = false;
    platform::EndProgram(exitCode);
}

}  // namespace zent
