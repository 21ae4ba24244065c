#pragma once
#include <cstdint>
#include <optional>

#include "platform/window/window.h"

namespace zent {

// Clicks the window procedure has seen and no wait has consumed yet.
struct ClickState {
    int32_t leftClick = 0;
    int32_t rightClick = 0;
    int32_t middleClick = 0;
    int32_t wheel = 0;  // > 0 up, < 0 down, 0 none
};

// What the main window procedure makes of the player's input, and the script settings that
// change how it reads keys and buttons. Skip mode lives with the interpreter and the reset
// request with the dispatcher, where the statements read them.
struct PlayerInput {
    ClickState clicks;
    bool ctrlAltSkip = false;  // `ctrlalt`: the skip key is Ctrl with Alt
    bool autoMode = false;
    bool autoModeAllowed = false;  // `mode_ext`, `automode`
    bool ending = false;       // the player confirmed closing: every wait returns at once
    // By message: the character, the signed wheel delta, the pointer x; and the pointer y.
    int32_t lastDetailX = 0;
    int32_t lastDetailY = 0;
    int32_t clickX = 0;        // pointer at the last button message
    int32_t clickY = 0;
    bool leftPressed = false;  // read and cleared by the Lua mouse functions
    bool rightPressed = false;
    bool spaceAndEscapeReported = false;  // `useescspc`: SPACE is no click
    bool enterReported = false;           // `getenter`: RETURN is no click
    bool functionKeysReported = false;    // `getfunction`: F10 stays away from the system
    bool clickTrapValueMode = false;      // `lr_trap_value`: the next release sets a variable
    int32_t clickTrapVariable = 0;
    bool customCursor = false;  // `mousecursor` set a pointer picture
    bool cursorHidden = false;  // `mousemode 0`
};

PlayerInput& Input();
inline ClickState& Clicks() { return Input().clicks; }

// 0x8000 while the skip key is held with the main window in front, else 0.
uint16_t IsSkipKeyDown();

// The window menu's skip command: with read-skip on, only where the text has been read.
void RequestSkipMode();

// The main window procedure's share of the keyboard and the mouse: the procedure's result,
// or nothing for a message that is not input.
std::optional<intptr_t> HandleInputMessage(const platform::Message& message);

// A reset was requested or the program is ending: every wait returns.
bool WaitInterrupted();

}  // namespace zent
