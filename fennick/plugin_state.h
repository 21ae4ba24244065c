#pragma once
// The utility plug-in's one module-wide record: what it bound of the host and the Lua bridge,
// the window-mode settings, the input flags and the cursors the script chose.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "include/zent/dib_info.h"
#include "include/zent/ztlua.h"

namespace platform {
class TextField;
}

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
    // The last chosen for the caption and its boxes, and for the borders.
    CursorFile captionShown;
    CursorFile borderShown;
};

// A rectangle in pixels: its top-left corner and its size.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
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
    ZlErrorProc zlError = nullptr;

    int32_t screenWidth = 0;  // the game's picture size, fixed once bound
    int32_t screenHeight = 0;

    // Window modes. `makewindow` opens a second top-level window, the one the player uses,
    // that shows the game window's picture scaled; the game window itself is hidden.
    bool windowSetUp = false;     // the first set-up ran and the second window exists
    uint32_t pluginWindow = 0;    // the second window (platform::TopWindowId), 0 when none
    bool hostHooked = false;      // the game window is hooked once for the whole run
    uint32_t makeDpi = 96;  // by the monitor's scale when the second window is first set up
    double scale = 1.0;
    float opacity = 255.0f;
    bool borderless = false;  // full screen
    bool taskbarHidden = false;  // full screen covers the desktop's panels too
    int32_t minWidth = 0;  // the smallest client area unless shrinking is allowed
    int32_t minHeight = 0;
    // Where the picture starts in the second window, and its extent in full screen.
    int32_t contentOffsetX = 0;
    int32_t contentOffsetY = 0;
    PixelRect contentRect;
    int32_t sizeState = 0;  // 0 normal, 1 enlarged, 2 full screen asked for while enlarged
    PixelRect savedClient;  // x, y, width, height before enlarging
    std::optional<int64_t> modeChangeTime;  // seconds on the engine's clock
    // Mode letters of `makewindow`.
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
    bool cursorOutside = false;  // the pointer lies off the picture in full screen

    std::string fileTimePath;  // `getfiletime` without a path asks about this one again

    bool copyWatcherStarted = false;  // second copies are watched for once for the whole run

    int32_t textFieldState = 0;  // 1 while a text field is open
    PixelRect textField;          // game pixels: x, y, width, height
    platform::TextField* openTextField = nullptr;
    bool textFieldKeepFont = false;  // its text keeps its size on screen whatever the scale
    int32_t textFieldFontHeight = 26;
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
