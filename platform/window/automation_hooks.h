#pragma once
#include <optional>

#include "platform/window/message_box.h"

namespace platform {

// How scripted input (platform/automation) hangs itself into the window layer, which knows
// nothing of scripts: it installs these when a script is loaded. Until then there is no
// scripted input, no shot ahead and no scripted answer, as with an empty script.
struct AutomationHooks {
    // Turns every scripted event whose time has come into messages; the pump calls it before
    // each take.
    void (*serviceInput)() = nullptr;
    // Whether a shot is still to come: without one the main window keeps no picture for it.
    bool (*shotsAhead)() = nullptr;
    // The next scripted message-box answer, once its time has come: a box waits for it on the
    // real clock, the virtual clock moves there, and the input due meanwhile is lost (the box
    // keeps the program's windows disabled).
    std::optional<MessageBoxAnswer> (*takeAnswer)() = nullptr;
    // The next answer once its time has come, for a dialog that waits while input reaches it.
    std::optional<MessageBoxAnswer> (*takeDueAnswer)() = nullptr;
};

void InstallAutomationHooks(const AutomationHooks& hooks);

// The answers through the hooks, nothing while none are installed.
std::optional<MessageBoxAnswer> TakeScriptedAnswer();
std::optional<MessageBoxAnswer> TakeDueScriptedAnswer();

}  // namespace platform
