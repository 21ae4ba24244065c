#pragma once
#include <cstdint>
#include <string>

#include "host/graphics/surfaces/dib_surface.h"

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

}  // namespace zent
