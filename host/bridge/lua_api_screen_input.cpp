// Lua functions over the screen updates, the player's keyboard and mouse, the clock, message
// boxes and the Lua animation call.
#include <algorithm>

#include "host/bridge/lua_api_support.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/interaction/button_input.h"
#include "host/interaction/waits.h"
#include "include/zent/host_exports.h"
#include "platform/system/clock.h"
#include "platform/window/cursors.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

// --- Screen ---

int ZTInvalidate(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number, LuaArg::Number, LuaArg::Number}, "ZTInvalidate",
                      "ZTInvalidate(lx,uy,rx,dy)");
    const int32_t left = LuaIntegerArgument(L, 1), top = LuaIntegerArgument(L, 2);
    const int32_t right = LuaIntegerArgument(L, 3), bottom = LuaIntegerArgument(L, 4);
    // The argument order changes here: Lua passes left, top, right, bottom, while AddDirtyRect
    // takes both horizontal edges first.
    AddDirtyRect(left, right, top, bottom);
    return ReturnNothing(L);
}

int ZTUpdate(LuaStateHandle L) {
    ShowDirtyArea();
    return ReturnNothing(L);
}

int ZTGetWindowSize(LuaStateHandle L) { return ReturnIntegers(L, {Screen().width, Screen().height}); }

// --- Keyboard and mouse ---

int ZTGetKey(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZTGetKey", "ZTGetKey(keycodestr)");
    return ReturnBoolean(L, ZentGetKey(LuaStringArgument(L, 1).c_str()) != 0);
}

int ZTGetMouse(LuaStateHandle L) {
    // The script sees -1, -1 if ZentGetMouse leaves the variables unwritten.
    int x = -1, y = -1;
    ZentGetMouse(&x, &y);
    return ReturnIntegers(L, {x, y});
}

// Each click is reported once: the state is cleared as it is read.
int ZTGetClick(LuaStateHandle L) {
    PlayerInput& input = Input();
    // All five values are copied out before the reset below, since input refers to the live state
    // and would otherwise read back as zero.
    const bool left = input.clicks.leftClick != 0, right = input.clicks.rightClick != 0;
    const int32_t wheel = input.clicks.wheel;
    const bool leftPressed = input.leftPressed, rightPressed = input.rightPressed;
    // Both the clicks and the pressed flags are reset, so a second call with no new input in
    // between returns false, false, 0, false, false.
    input.clicks.leftClick = input.clicks.rightClick = input.clicks.wheel = 0;
    input.leftPressed = input.rightPressed = false;
    const LuaBridgeEntries& zl = LuaEntries();
    zl.settop(L, 0);
    // The push order is the order of the Lua results: left click, right click, wheel, left
    // pressed, right pressed. Scripts take them by position.
    zl.pushboolean(L, left);
    zl.pushboolean(L, right);
    zl.pushinteger(L, wheel);
    zl.pushboolean(L, leftPressed);
    zl.pushboolean(L, rightPressed);
    return 5;
}

// These numbers are what ZTGetSkip hands to scripts, so changing one changes the meaning of
// comparisons written in Lua.
constexpr int32_t kNotSkipping = 0;
constexpr int32_t kSkipping = 1;
constexpr int32_t kAutoReading = 2;

int ZTGetSkip(LuaStateHandle L) {
    // Skipping is tested first and wins: with skip mode and auto mode both on, the script gets 1
    // and not 2.
    if (Interpreter().skipMode) return ReturnInteger(L, kSkipping);
    return ReturnInteger(L, Input().autoMode ? kAutoReading : kNotSkipping);
}

int ZTDoEvents(LuaStateHandle L) { return ReturnBoolean(L, ZentDoEvents() != 0); }

// Showing the pointer again keeps a custom pointer picture, as `mousemode` does.
int ZTMouseMode(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Boolean}, "ZTMouseMode", "ZTMouseMode(mode)");
    PlayerInput& input = Input();
    // The Lua argument says whether the pointer is visible, the field whether it is hidden, hence
    // the negation.
    input.cursorHidden = !LuaBooleanArgument(L, 1);
    // The arrow is chosen before the pointer is shown, and only if no custom picture is set, as it
    // would replace that picture.
    if (!input.cursorHidden && !input.customCursor) platform::UseArrowCursor();
    platform::ShowPointer(!input.cursorHidden);
    return ReturnNothing(L);
}

// --- Time ---

int ZTTimer(LuaStateHandle L) {
    LuaEntries().settop(L, 0);
    // Passed as a double, which holds whole milliseconds exactly up to 2^53.
    LuaEntries().pushnumber(L, static_cast<double>(platform::TickCount()));
    return 1;
}

// No messages are handled meanwhile; a negative time is no time.
int ZTSleep(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTSleep", "ZTSleep(waitms)");
    // The clamp must come before the cast: -1 would turn into 4294967295 ms, a sleep of about 49
    // days.
    platform::SleepMs(static_cast<uint32_t>(std::max(LuaIntegerArgument(L, 1), 0)));
    return ReturnNothing(L);
}

// --- Message boxes ---

platform::MessageBoxAnswer AskWithBox(LuaStateHandle L, platform::MessageBoxButtons buttons) {
    // Reads the text from argument 1 and the title from argument 2, so callers must have checked
    // both as strings beforehand.
    return platform::ShowMessageBox(LuaStringArgument(L, 1), LuaStringArgument(L, 2), buttons);
}

int ZTOkBox(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String, LuaArg::String}, "ZTOkBox", "ZTOkBox(text,title)");
    AskWithBox(L, platform::MessageBoxButtons::Ok);
    return ReturnNothing(L);
}

int ZTYesNoBox(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String, LuaArg::String}, "ZTYesNoBox", "ZTYesNoBox(text,title)");
    // Only an explicit Yes gives true; whatever other answer the box reports counts as no.
    const bool yes = AskWithBox(L, platform::MessageBoxButtons::YesNo) == platform::MessageBoxAnswer::Yes;
    return ReturnBoolean(L, yes);
}

// --- The Lua animation call ---

int ZTLuaAnimationMode(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Boolean}, "ZTLuaAnimationMode", "ZTLuaAnimationMode(boolswitch)");
    LuaAnimation().on = LuaBooleanArgument(L, 1);
    // Cleared whether the call is switched on or off, so the tick of an animation call made before
    // the switch is not carried over.
    LuaAnimation().lastTick = 0;
    return ReturnNothing(L);
}

// A negative interval would wrap to some fifty days; it calls at every step instead.
int ZTLuaAnimationInterval(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTLuaAnimationInterval", "ZTLuaAnimationInterval(intervalms)");
    // Only the interval changes here: lastTick and the on switch keep their values, so a script
    // can set the interval before or after turning the mode on.
    LuaAnimation().interval = static_cast<uint32_t>(std::max(LuaIntegerArgument(L, 1), 0));
    return ReturnNothing(L);
}

// Lets a script run an animation step itself at a point it chooses; the script gets no result from
// it.
int ZTExecAnimation(LuaStateHandle L) {
    UpdateAnimation();
    return ReturnNothing(L);
}

constexpr LuaFunctionRow kRows[] = {
    {"ZTGetWindowSize", LuaEntry<ZTGetWindowSize>},
    {"ZTTimer", LuaEntry<ZTTimer>},
    {"ZTGetMouse", LuaEntry<ZTGetMouse>},
    {"ZTGetClick", LuaEntry<ZTGetClick>},
    {"ZTGetKey", LuaEntry<ZTGetKey>},
    {"ZTDoEvents", LuaEntry<ZTDoEvents>},
    {"ZTSleep", LuaEntry<ZTSleep>},
    {"ZTOkBox", LuaEntry<ZTOkBox>},
    {"ZTYesNoBox", LuaEntry<ZTYesNoBox>},
    {"ZTLuaAnimationInterval", LuaEntry<ZTLuaAnimationInterval>},
    {"ZTLuaAnimationMode", LuaEntry<ZTLuaAnimationMode>},
    {"ZTExecAnimation", LuaEntry<ZTExecAnimation>},
    {"ZTUpdate", LuaEntry<ZTUpdate>},
    {"ZTGetSkip", LuaEntry<ZTGetSkip>},
    {"ZTInvalidate", LuaEntry<ZTInvalidate>},
    {"ZTMouseMode", LuaEntry<ZTMouseMode>},
};

}  // namespace

// The span refers to a constexpr table with static storage, so it stays valid for the whole run
// and callers need not copy the rows.
std::span<const LuaFunctionRow> LuaScreenInputFunctions() { return kRows; }

}  // namespace zent
