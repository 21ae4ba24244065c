#include "host/interaction/traps.h"

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/script/script_text.h"
#include "host/core/state/input_state.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/interaction/waits.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// A transition that a click cut short leaves the click for an armed click trap.
void UpdateTransitionView() {
    const TrapState& traps = Traps();
    Transitions().trapArmed = !traps.timerMode && !traps.click.label.empty();
}

void JumpAndDisarm(TrapRecord& trap) {
    const std::string label = std::move(trap.label);
    DisarmTrap(trap);
    JumpToLabel(label);
}

void Fire(TrapRecord& trap, bool clearsClicks) {
    if (trap.stopState == kTrapFiredWhileStopped) return;
    if (clearsClicks) {
        Clicks().leftClick = 0;
        Clicks().rightClick = 0;
    }
    if (trap.stopState == kTrapStopped) trap.stopState = kTrapFiredWhileStopped;
    else JumpAndDisarm(trap);
}

// Measured from the start, so a clock that wrapped below it counts as a long time.
bool TimerTrapIsDue() {
    const TrapState& traps = Traps();
    return platform::TickCount() - traps.timerStart >= traps.timerPeriodMs;
}

// A release still queued is taken here, before any wait sees it as its own click.
bool TakeQueuedLeftRelease() {
    return platform::RemoveMessage(platform::msg::LButtonUp, platform::msg::LButtonUp).has_value();
}

bool ClickTrapIsTriggered() {
    const TrapState& traps = Traps();
    const ClickState& clicks = Clicks();
    if (!traps.rightOnly) {
        if (TakeQueuedLeftRelease() || clicks.leftClick) return true;
        if (traps.skipFires && Interpreter().skipMode) return true;
    }
    return clicks.rightClick && (traps.leftAndRight || traps.rightOnly);
}

}  // namespace

namespace detail {
TrapState gTrapState;
}  // namespace detail

void ServeArmedTrap() {
    TrapState& traps = Traps();
    if (traps.timerMode) {
        if (TimerTrapIsDue()) Fire(traps.timer, false);
    } else if (ClickTrapIsTriggered()) {
        Fire(traps.click, true);
    }
}

void ClearTrapLabels() {
    Traps().click.label.clear();
    Traps().timer.label.clear();
    UpdateTransitionView();
}

void ArmClickTrap(std::string label) {
    TrapState& traps = Traps();
    traps.click.label = std::move(label);
    traps.click.stopState = kTrapArmed;
    traps.timerMode = false;
    DropQueuedClicksAndCharacters();
    UpdateTransitionView();
}

// A negative period fires at the next statement.
void ArmTimerTrap(std::string label, int32_t periodMs) {
    TrapState& traps = Traps();
    traps.timer.label = std::move(label);
    traps.timer.stopState = kTrapArmed;
    traps.timerMode = true;
    traps.timerPeriodMs = periodMs > 0 ? static_cast<uint32_t>(periodMs) : 0;
    traps.timerStart = platform::TickCount();
    UpdateTransitionView();
}

void DisarmTrap(TrapRecord& trap) {
    trap.label.clear();
    UpdateTransitionView();
}

void StopTrap(TrapRecord& trap) { trap.stopState = kTrapStopped; }

// A trap switched off after it fired has nowhere to go.
void ResumeTrap(TrapRecord& trap) {
    const bool fired = trap.stopState == kTrapFiredWhileStopped;
    trap.stopState = kTrapArmed;
    if (fired && !trap.label.empty()) JumpAndDisarm(trap);
}

}  // namespace zent
