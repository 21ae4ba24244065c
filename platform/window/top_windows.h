#pragma once
// Further top-level windows beside the main window, each with its own procedure. A plug-in
// uses one to show the game picture scaled: the window mirrors the frame the main window was
// given, drawn by its own renderer into a rectangle of its client area, black around it.
// The layer draws such a window's frame itself (window_frame.h) and carries out its caption
// drags, border drags and boxes, so each area of the frame can show its own cursor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_frame.h"

union SDL_Event;

namespace platform {

// 0 stands for the main window in a Message; further windows are numbered from 2.
using TopWindowId = uint32_t;
constexpr TopWindowId kMainWindowId = 0;

// Receives the messages of one further window: mouse points in its client pixels, keys,
// Size (lParam = client width and height as a point), Move, Activate, Close (the close box),
// SysCommand (the maximise box), DropFiles, its timers, and from its frame SetCursor, Sizing,
// Moving and NcLButtonDblClk (messages.h). Presses on the frame are not client mouse messages.
using TopWindowProcedure = intptr_t (*)(TopWindowId window, const Message& message);

struct ClientRect {
    int x = 0;  // screen position of the client area's top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
};

// A rectangle by its edges, right and bottom one past the last pixel. The lParam of Sizing and
// Moving points to one: the client area the drag puts the window at, in screen coordinates.
struct Edges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Sizes are bounded by the layer: a window is never made larger than this either way.
constexpr int kLargestWindowSide = 16384;

// A new window with a client area of the given size, centred on the desktop, shown, framed by
// the layer: a sizing border when `resizable`, else a thin one. 0 when it cannot be made.
// Headless it exists as a record that shots and scripted input reach, its frame included.
TopWindowId CreateTopWindow(int clientWidth, int clientHeight, bool resizable, TopWindowProcedure procedure);
void DestroyTopWindow(TopWindowId window);
// Whether the further window was made and is not destroyed.
bool TopWindowExists(TopWindowId window);

ClientRect TopWindowClient(TopWindowId window);
// The frame round the client area while the window is not full screen.
FrameInsets TopWindowFrame(TopWindowId window);
// Places and sizes the client area (screen coordinates); no Size message follows.
void PlaceTopWindow(TopWindowId window, const ClientRect& client);
void SetTopWindowTitle(TopWindowId window, std::string_view cp932Title);
// Full screen without changing the display mode: the desktop's own full-screen window over the
// whole display (panels included) when `wholeDesktop`, else a frameless window over the usable
// area. Off brings the frame and the windowed place back.
void SetTopWindowFullScreen(TopWindowId window, bool on, bool wholeDesktop);
// 0.0 transparent .. 1.0 opaque, where the desktop supports it.
void SetTopWindowOpacity(TopWindowId window, float opacity);
void RaiseTopWindow(TopWindowId window);
void ShowTopWindow(TopWindowId window, bool shown);
bool IsTopWindowActive(TopWindowId window);

// Where the game picture is drawn inside the client area (client pixels), scaled there by the
// renderer; an empty rectangle stops the mirror.
void SetMirrorRect(TopWindowId window, const ClientRect& picture);
// Writes the window's client area as the player sees it (UTF-8 path).
bool SaveTopWindowPicture(TopWindowId window, const std::string& utf8Path);
// Writes the whole window as the player sees it: the frame, the client area and the custom
// pointer's picture where the pointer was last seen over the window.
bool SaveTopWindowScreen(TopWindowId window, const std::string& utf8Path);

// Whether dropped files reach the window at all.
void AcceptDroppedFiles(TopWindowId window, bool accept);
// The names (code page 932) of a DropFiles message's drop, whose handle is the wParam;
// the drop is forgotten by FinishDrop.
const std::vector<std::string>& DroppedFileNames(uintptr_t drop);
void FinishDrop(uintptr_t drop);
// A drop made by the input file or by a test: the message is queued for the window.
void InjectDrop(TopWindowId window, const std::vector<std::string>& cp932Names);

// Moves the pointer to a point of the window's client area; the move reaches the window as
// the motion message a real warp produces, and PointerOnScreen follows at once.
void WarpPointerInTopWindow(TopWindowId window, int x, int y);
// Where the pointer is on the screen, also off every window of the program: where the desktop
// last saw it go, or where the last pointer input of a further window (scripted or not) put it,
// whichever came later.
void PointerOnScreen(int& x, int& y);
// Holds the pointer inside a rectangle of the window's client area while the window has the
// keyboard; an empty rectangle lets it go.
void ClipPointer(TopWindowId window, const ClientRect& area);
// Keeps the pointer reporting to the window that has it while a button is held outside.
// A frame drag takes it for itself until the button is released.
void CaptureMouse(bool on);

// The main window's own visibility for the player (the game goes on drawing into it).
void HideMainWindowFromPlayer(bool hidden);

// --- for the main window's pump ---
// A further window's SDL event as its message, queued; false for events of the main window.
bool TranslateTopWindowEvent(const SDL_Event& event);
// While a modal dialog is open (window_hooks.h) a further window is disabled as the main window
// is: its procedure gets no input. The dialog is drawn over the mirrored picture, so pointer
// input on the picture, keys and typed text go to it through the main window's filter, in game
// pixels; drops and presses on the frame are lost. True when the message was such input.
bool TakeDisabledWindowInput(const Message& message);
// Delivers a message meant for a further window; false when it is for the main window. Mouse
// messages, from SDL and from scripted input alike, go through the frame here: the procedure
// is asked for the cursor, and presses on the frame move, size or press a box.
bool DispatchTopWindowMessage(const Message& message);
// Draws every mirroring window from the main window's last frame (top-down RGB).
void RenderMirrors(int width, int height, uint64_t frameSerial);

}  // namespace platform
