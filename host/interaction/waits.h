#pragma once
#include <cstdint>
#include <string>

#include "host/graphics/surfaces/dib_surface.h"
#include "host/interaction/system_menu.h"

namespace zent {

constexpr int32_t kNoClickCursor = 0;
constexpr int32_t kLineEndCursor = 1;
constexpr int32_t kPageEndCursor = 2;

// What the click wait shows and how it ends besides a click; the script sets the cursors,
// sounds and times, the text window the cursor kind, place and character count.
struct ClickWaitState {
    int32_t cursorKind = kNoClickCursor;  // set before WaitClick, cleared by it
    DIBSurface lineCursor;
    DIBSurface pageCursor;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    int32_t autoTimeMs = 0;         // auto mode's wait; negative: that many ms per character
    int32_t messageCharacters = 0;  // characters of the message the wait ends
    bool timedClick = false;        // clicks are ignored and the wait ends after timedClickMs
    int32_t timedClickMs = 0;
    std::string lineClickSound;     // empty: none
    std::string pageClickSound;
    // The cursor on the screen and the picture it covers.
    DIBSurface* shownCursor = nullptr;
    DIBSurface cursorBackground;
};

ClickWaitState& ClickWait();
// The click cursors every game starts with (":l/3,160,2;cursor0.bmp" at a line end,
// "...cursor1.bmp" at a page end), when the game ships them.
void LoadDefaultClickCursors();

// One animation step of every wait: advances animated sprite cells, ticks layer plug-ins and
// the Lua animation callback, and shows what changed.
void UpdateAnimation();

// Waits `ms`; when `clickable`, a left click, the skip key, skip mode or a RETURN pressed and
// released during the wait end it early.
void WaitMilliseconds(uint32_t ms, bool clickable);

// The click wait at the end of a text line or page, with the click cursor of `cursorKind`.
void WaitClick();

// A reset was requested or the program is ending: every wait returns.
bool WaitInterrupted();

// Auto mode's end of a wait that began at `start`: the voice has played out and the auto
// time has passed.
bool AutoModeMayEnd(uint32_t start, uint32_t now);

// One step of a surface's cell animation at `now`; true when it shows another cell.
bool AdvanceCell(DIBSurface& surface, uint32_t now);
// How long the current cell stays: the surface's delay, or the cell's own with per-cell delays.
int32_t CurrentCellDelay(const DIBSurface& surface);

// A reset chosen from the system menu during a wait runs when the wait is over.
void FinishMenuWait();
// The reset chosen from the system menu that has not run yet; running it clears it. Text
// output stops at a wait that chose it, and the interpreter runs it before the next step.
bool ResetChosenFromMenu();
void RunMenuReset();
// Asked before every statement, so the look at the menu is inline.
inline void RunResetChosenFromMenu() {
    if (SystemMenu().resetFromMenu) RunMenuReset();
}

// Releases and typed characters that came before a wait (or an armed trap) must not end it.
void DropQueuedClicksAndCharacters();

}  // namespace zent
