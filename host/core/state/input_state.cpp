/*
 * Turns window messages into the state that waits and script commands read later.
 * HandleInputMessage passes each kind of message to a small handler, which leaves pending clicks,
 * the wheel delta or the pointer position in the one PlayerInput. lastDetailX is shared by
 * characters, wheel and pointer, so its meaning depends on the latest message. Skip mode is
 * changed here as well, but lives in the interpreter's state.
 */
#include "host/core/state/input_state.h"

#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/menu_commands.h"
#include "platform/window/messages.h"

namespace zent {
namespace {

constexpr intptr_t kHandled = 0;

void RecordPointer(const platform::Message& message) {
    PlayerInput& input = Input();
    input.lastDetailX = platform::PointParamX(message.lParam);
    input.lastDetailY = platform::PointParamY(message.lParam);
}

void RecordButtonPosition(const platform::Message& message) {
    RecordPointer(message);
    Input().clickX = Input().lastDetailX;
    Input().clickY = Input().lastDetailY;
}

void OnCharacter(uint8_t character) {
    PlayerInput& input = Input();
    // Cleared before the switch: 'n' only posts the Skip command, which is handled later and can
    // turn the mode on again.
    Interpreter().skipMode = false;
    input.lastDetailX = character;
    switch (character) {
        case 'n': platform::PostMessage(platform::msg::Command, menu_command::Skip); break;
        case ' ':
            if (!input.spaceAndEscapeReported) input.clicks.leftClick = 1;
            break;
        case '\r':
            if (!input.enterReported) input.clicks.leftClick = 1;
            break;
        default: break;
    }
}

void StoreClickTrapValue(bool left) {
    PlayerInput& input = Input();
    if (!input.clickTrapValueMode) return;
    // Stores 1 for the left button and -1 for right or middle. The trap works once; a release that
    // merely ends auto or skip mode returns before reaching it and leaves it armed.
    StoreNumber(input.clickTrapVariable, left ? 1 : -1);  // a number out of range is fatal
    input.clickTrapValueMode = false;
}

// A release is a click, unless it only brings the player out of auto or skip mode.
void OnButtonUp(const platform::Message& message) {
    PlayerInput& input = Input();
    if (input.autoMode || Interpreter().skipMode) {
        input.autoMode = false;
        Interpreter().skipMode = false;
        return;
    }
    const bool left = message.id == platform::msg::LButtonUp;
    if (left) input.clicks.leftClick = 1;
    else if (message.id == platform::msg::RButtonUp) input.clicks.rightClick = 1;
    else input.clicks.middleClick = 1;
    StoreClickTrapValue(left);
    RecordButtonPosition(message);
    input.leftPressed = true;
}

void OnWheel(const platform::Message& message) {
    // The high word is signed: 0xFF88 must become -120, since without the 16-bit cast a downward
    // turn would read as 65416.
    const int32_t delta = static_cast<int16_t>((message.wParam >> 16) & 0xFFFF);
    Input().lastDetailX = delta;
    Input().clicks.wheel = delta;
}

}  // namespace

PlayerInput& Input() {
    static PlayerInput state;
    return state;
}

uint16_t IsSkipKeyDown() {
    if (!platform::IsMainWindowForeground()) return 0;
    const bool held = platform::AsyncKeyState(platform::vk::Control) & 0x8000;
    const bool altHeld = platform::AsyncKeyState(platform::vk::Menu) & 0x8000;
    // Alt matters only when ctrlAltSkip is set; otherwise Ctrl alone is enough, with or without
    // Alt.
    return held && (!Input().ctrlAltSkip || altHeld) ? 0x8000 : 0;
}

void RequestSkipMode() {
    InterpreterState& state = Interpreter();
    // An empty readFlags gives nothing to test the position against, so skipping starts even with
    // readSkip on.
    if (state.readSkip && !state.readFlags.empty() && !IsPositionRead(Script().position)) return;
    state.skipMode = true;
}

// A handled message yields an optional holding 0, which differs from nullopt, so callers must test
// for presence and not for the value.
std::optional<intptr_t> HandleInputMessage(const platform::Message& message) {
    switch (message.id) {
        case platform::msg::Char: OnCharacter(static_cast<uint8_t>(message.wParam)); return kHandled;
        case platform::msg::LButtonDown:
            RecordButtonPosition(message);
            Input().leftPressed = true;
            return kHandled;
        case platform::msg::RButtonDown:
            RecordButtonPosition(message);
            Input().rightPressed = true;
            return kHandled;
        case platform::msg::LButtonUp:
        case platform::msg::RButtonUp:
        case platform::msg::MButtonUp: OnButtonUp(message); return kHandled;
        case platform::msg::MouseWheel: OnWheel(message); return kHandled;
        case platform::msg::MouseMove: RecordPointer(message); return kHandled;
        default: return std::nullopt;
    }
}

bool WaitInterrupted() { return Input().ending || Dispatcher().resetRequested; }

}  // namespace zent
