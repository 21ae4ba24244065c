#pragma once
#include <cstdint>

#include "host/core/state/menu_state.h"
#include "host/graphics/animation_step.h"
#include "host/graphics/text/click_wait.h"

namespace zent {

// Waits `ms`; when `clickable`, a left click, the skip key, skip mode or a RETURN pressed and
// released during the wait end it early.
void WaitMilliseconds(uint32_t ms, bool clickable);

// The click wait at the end of a text line or page, with the click cursor of `cursorKind`.
void WaitClick();

// Auto mode's end of a wait that began at `start`: the voice has played out and the auto
// time has passed.
bool AutoModeMayEnd(uint32_t start, uint32_t now);

// A reset chosen from the system menu during a wait runs when the wait is over.
void FinishMenuWait();
// The reset chosen from the system menu that has not run yet; running it clears it. Text
// output stops at a wait that chose it, and the interpreter runs it before the next step.
void RunMenuReset();
// Asked before every statement, so the look at the menu is inline.
inline void RunResetChosenFromMenu() {
    if (SystemMenu().resetFromMenu) RunMenuReset();
}

// Releases and typed characters that came before a wait (or an armed trap) must not end it.
void DropQueuedClicksAndCharacters();

}  // namespace zent
