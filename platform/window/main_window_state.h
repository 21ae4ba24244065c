#pragma once
// The main window's state, one record per concern, shared only by the files that make up the
// main window: the screen (window.cpp), the message path (window_messages.cpp), the input
// state (window_input.cpp) and the pictures kept for shots and mirrors (window_pictures.cpp).
#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/window/automation_hooks.h"
#include "platform/window/top_windows.h"
#include "platform/window/window.h"
#include "platform/window/window_hooks.h"

namespace platform {

// What the player sees: the system window, its renderer and the texture the picture goes into.
struct WindowScreen {
    bool headless = false;
    bool sdlReady = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 640;
    int height = 480;
    bool shown = false;
    bool hiddenFromPlayer = false;  // another window shows the picture instead
    bool fullScreen = false;
    int menuStrip = 0;         // height of the menu bar's strip above the picture in a window
    bool textureStale = true;  // the texture lost its picture (new, or the size changed)
    // The window's output may not show the kept picture (never drawn, or uncovered or resized
    // since): until it is drawn whole, even a frame that changes nothing is shown.
    bool screenStale = true;
    // The renderer draws into the window's surface, which keeps the last frame shown.
    bool drawsIntoSurface = false;
};
WindowScreen& MainScreen();

struct TimerEntry {
    uint32_t id;
    uint32_t interval;
    uint32_t due;
    uint32_t window;
};

struct Accelerator {
    int virtualKey;
    bool alt;
    uint16_t command;
};

// The way messages take to the window's procedure, and the hooks along it.
struct WindowMessages {
    WindowProcedure procedure = nullptr;
    std::deque<Message> queue;
    std::vector<TimerEntry> timers;
    std::vector<Accelerator> accelerators;
    Message last;
    WindowHooks hooks;
    AutomationHooks automation;
    std::vector<WindowHook> chain;  // oldest first
};
WindowMessages& MainMessages();

constexpr int kNoWindowFocused = -1;

// Keys, pointer and focus as the messages are taken.
struct WindowInput {
    int focusedWindow = kMainWindowId;  // the window with the keyboard, or none
    bool inputMethodOn = true;
    std::array<bool, 256> keys{};
    int pointerX = 0;
    int pointerY = 0;
};
WindowInput& MainInput();

// The pictures kept beside the screen, for shots, mirrors and whole draws.
struct WindowPictures {
    std::vector<uint8_t> frame;  // top-down RGB of what the window shows, made when asked for
    // The picture as handed over (bottom-up BGR rows), turned into `frame` only when a shot or
    // a mirror asks. Without a renderer nothing looks at a frame but a shot, so it is kept only
    // while shots are to come.
    std::vector<uint8_t> presented;
    bool framePending = false;
    bool pictureMade = false;              // the window was created: before it there is no picture to shoot
    uint64_t frameSerial = 0;              // counts the frames given, so mirrors upload each once
    SDL_Renderer* shotRenderer = nullptr;  // headless: draws the widgets into shots
};
WindowPictures& MainPictures();

// Top-down rows of the window, `first` to `last` inclusive.
struct RowBand {
    int first = 0;
    int last = -1;
    bool Empty() const { return last < first; }
    int Height() const { return last - first + 1; }
};

// The message path.
void Enqueue(const Message& m);
void Dispatch(Message m);
std::optional<intptr_t> RunHooks(const Message& m);
bool AreShotsAhead();

// The input state.
void PollSdl();
void TrackInputState(Message& m);

// The kept pictures.
size_t RowBytes();
size_t FrameBytes();
std::vector<uint8_t>& KeptPicture();
void ResetFrame();
void KeepForShots(const uint8_t* pixels, int stride);
RowBand ChangedBand(const uint8_t* pixels, int stride);

}  // namespace platform
