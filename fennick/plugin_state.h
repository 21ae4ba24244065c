#pragma once
// The utility plug-in's one module-wide record: what it bound of the host and the Lua bridge,
// the window-mode settings, the input flags and the cursors the script chose.
#include <cstdint>
#include <string>
#include <string_view>

#include "include/zent/dib_info.h"
#include "include/zent/ztlua.h"

namespace fennick {

// A cursor a script chose for one area of the window: the .cur or .ani file it came from,
// empty for none (the system's arrow).
using CursorFile = std::string;

struct AreaCursors {
    CursorFile client;  // the one the client area shows now
    CursorFile byDefault;
    CursorFile click;
    CursorFile hBorder;
    CursorFile vBorder;
    CursorFile corner;
    CursorFile expand;
    CursorFile caption;
    CursorFile button;
    CursorFile move;
};

struct UtilityPluginState {
    bool bound = false;

    // Host exports; null when the running program lacks one.
    void (*zentGetWindowSize)(int*, int*) = nullptr;
    void* (*zentGetWindow)() = nullptr;
    int (*zentExecWord)(const char*) = nullptr;
    int (*zentDoEvents)() = nullptr;
    void (*zentRefreshWindow)() = nullptr;
    void (*getSpriteDIB)(int, DibInfo*) = nullptr;
    // Full screen goes through the host's own switch, so its menu and flag stay in step.
    void (*zentSystemCall)(const char*) = nullptr;

    // Lua bridge operations.
    ZlPushIntegerProc zlPushInteger = nullptr;
    ZlPushStringProc zlPushString = nullptr;
    ZlPushBooleanProc zlPushBoolean = nullptr;
    ZlToIntegerProc zlToInteger = nullptr;
    ZlToStringProc zlToString = nullptr;
    ZlToBooleanProc zlToBoolean = nullptr;
    ZlDoStringProc zlDoString = nullptr;
    ZlIsProc zlIsNil = nullptr;
    ZlPopProc zlPop = nullptr;
    ZlGetTopProc zlGetTop = nullptr;

    int32_t screenWidth = 0;  // the game's picture size, fixed once bound
    int32_t screenHeight = 0;

    // Window modes. The scaled window is the game window itself: the desktop compositor's
    // second window has no counterpart here, so `windowSetUp` marks the first set-up done.
    bool windowSetUp = false;
    uint32_t makeDpi = 96;  // the platform reports no DPI, so the logical 96 stays
    double scale = 1.0;
    float opacity = 255.0f;  // kept for the window to come; the game window has no opacity
    bool borderless = false;  // full screen
    // Mode letters of `makewindow`; those the game window cannot honour are kept for the
    // text field and list tables, which read them too.
    bool hideTaskbar = false;
    bool noAltEnter = false;
    bool clipCursor = false;
    bool noCaptionDoubleClick = false;
    bool allowShrink = false;
    bool fixedFrame = false;

    // Input.
    int32_t mouseMode = 1;  // 0 while the cursor is hidden
    bool captureMouse = false;
    int32_t buttonWaitMode = 0;
    int32_t acceptDroppedFiles = 0;
    AreaCursors cursors;

    // Clicks and wheel turns since `ZTGetClick_ztfennick` last read them.
    bool leftClicked = false;
    bool rightClicked = false;
    bool leftDown = false;
    bool rightDown = false;
    int32_t wheel = 0;  // -1 or +1 by the last turn's direction

    std::string fileTimePath;  // `getfiletime` without a path asks about this one again

    int32_t textFieldState = 0;  // 1 while a text field is open
};

UtilityPluginState& State();

// Binds the host's exports and the Lua bridge; `bound` stays false while the bridge is missing,
// so the next call tries again.
int Initialize();
void EnsureBound();

// A message box over the game window with an empty caption and an OK button.
void ShowPluginMessage(std::string_view cp932Text);

// Runs Lua text in the host's Lua state; nothing when the bridge lacks the operation.
void RunLua(const std::string& chunk);

}  // namespace fennick
