#pragma once
#include <optional>
#include <string>

namespace platform {

// Timed player input for automated runs, one event a line:
//   <ms> click X Y | rclick | move X Y | wheel up|down | key NAME [HOLD_MS] | shot NAME |
//   answer yes|no|ok|cancel | type TEXT | menu ID | set ID VALUE | screen NAME
// `shot` writes the game picture alone; `screen` the main window's whole client area as the
// player sees it, with the menu bar (the same as `shot` headless). `type` sends the rest of the
// line (UTF-8) as typed characters; `menu` chooses the window menu's item with that command id;
// `set` changes a control of the open dialog (VALUE is a number, or #RRGGBB for a colour).
// `window N` after the time aims the rest of the line at the program's further window N (2 is
// the first): click, rclick, move and wheel in its client pixels, key, shot of its client
// area, and more: `press X Y` and `release X Y` (the left button alone), `drop PATH|PATH...`
// drops files on it, `size W H` resizes it as a drag of its frame does, `maximize` and
// `close` act as those boxes of its frame, and `screen NAME` writes the whole window as the
// player sees it: frame, client area, and the custom pointer where the pointer is. Points
// outside the client area (negative, or past its width or height) lie on the frame, so
// `press 50 -10` presses the caption; they go through the frame as real pointer events do.
// Between a press on the frame and its release, points stay relative to where the client area
// was at the press: `press 50 -10`, `move 150 -10`, `release 150 -10` moves it 100 right.
// Returns an error text for a line that cannot be read, or nothing.
// Loading hangs the script into the layers below: the message pump takes its input, the clock
// its due pictures, message boxes and dialogs their answers (automation_hooks.h, clock.h).
std::optional<std::string> LoadScriptedInput(const std::string& utf8Path);
// Forgets every event and answer not used yet, so one run's leftovers never reach the next.
void ClearScriptedInput();
void SetShotFolder(const std::string& utf8Path);

// Virtual-key number of a key name (RETURN, SPACE, ESC, A, F1, ...), 0 when unknown.
int VirtualKeyByName(const std::string& name);

}  // namespace platform
