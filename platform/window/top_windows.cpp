/*
 * Keeps the program's further top-level windows, which show a scaled mirror of the main window's
 * picture inside a frame drawn here instead of by the desktop. SDL events enter through
 * TranslateTopWindowEvent and become queued messages; DispatchTopWindowMessage later routes them
 * between frame and client area and calls the window's procedure. While a modal dialog is open,
 * TakeDisabledWindowInput takes input away from these windows and hands what the dialog can use to
 * the main window. RenderMirrors uploads the picture and draws it with the overlay and the frame.
 * The window list, the file drops and the last pointer place share one TopWindows state. Headless,
 * a window has no SDL window and its stored client rectangle alone says where it is.
 */
#include "platform/window/top_windows.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/png_file.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/window/cursors.h"
#include "platform/window/desktop_area.h"
#include "platform/window/window_hooks.h"
#include "platform/window/window_renderer.h"

namespace platform {
namespace {

// Move and Size change the client rectangle with each pointer message; Box is a press on a frame
// button, which moves nothing and acts on release.
enum class DragKind { None, Move, Size, Box };

// A press on the frame, followed until the button is released. Its points are relative to the
// client area where it was at the press, since the window itself moves under the pointer.
struct FrameDrag {
    // Anything but None also changes how pointer messages are read: their points are then relative
    // to `start`, not to where the client area is now.
    DragKind kind = DragKind::None;
    int area = 0;
    int pressX = 0;  // screen
    int pressY = 0;
    ClientRect start;
};

// In desktop coordinates, so a stored point keeps its meaning when the window under it moves.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// Both limits are inclusive: a second caption press 500 ms later and 4 pixels off still makes a
// double click, while 501 ms or 5 pixels counts as a new first press.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlack = 4;

// The SDL handles are owned here but no destructor frees them: an entry has to go through
// DestroyRendering before it is dropped.
struct TopWindow {
    TopWindowId id = 0;
    TopWindowProcedure procedure = nullptr;
    SDL_Window* window = nullptr;  // null headless
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;  // the main window's frame, uploaded once per frame
    int pictureWidth = 0;
    int pictureHeight = 0;
    // Serial of the frame now in `picture`; set back to 0 to have the pixels uploaded again.
    uint64_t uploadedSerial = 0;
    // On the screen and without the frame; SDL's own position and size include the frame, so
    // conversions go through the insets.
    ClientRect client;
    ClientRect beforeFullScreen;
    // Where the picture goes, relative to the client area. A width of 0, as at the start, means
    // nothing is rendered yet.
    ClientRect mirror;
    bool fullScreen = false;
    bool shown = true;
    bool acceptsDrops = false;
    bool sizing = true;
    std::string title;  // code page 932
    FrameDrag drag;
    uint32_t clientButtons = 0;  // buttons pressed in the client area and not yet released
    std::optional<ScreenPoint> pointer;  // where the pointer was last seen over the window
    // The caption press that may become the first half of a double click; empty after a completed
    // one.
    std::optional<ScreenPoint> captionPress;
    uint32_t captionPressMs = 0;
};

struct TopWindows {
    // Held by pointer so that a TopWindow stays at its address when the list grows, as it may
    // while a procedure called with that window creates another.
    std::vector<std::unique_ptr<TopWindow>> windows;
    // Ids only count up, so a message still queued for a closed window does not reach a newer one.
    // 0 is what CreateTopWindow returns on failure.
    TopWindowId nextId = 2;
    std::map<uintptr_t, std::vector<std::string>> drops;
    uintptr_t nextDrop = 1;
    std::vector<std::string> gathering;  // SDL hands a drop over one file at a time
    uint32_t gatheringFor = kMainWindowId;
    bool mainAcceptsDrops = false;
    // Answers for the input focus where there is no SDL window; 0 until a window is created.
    TopWindowId active = 0;
    std::optional<ScreenPoint> pointer;         // the last point a further window's input gave
    std::optional<ScreenPoint> desktopPointer;  // where the desktop last reported the pointer
};

TopWindows& Windows() {
    static TopWindows state;
    return state;
}

TopWindow* Find(TopWindowId id) {
    for (auto& w : Windows().windows)
        if (w->id == id) return w.get();
    return nullptr;
}

// Null also for SDL windows that are not in this list, which is how events of the main window are
// left to the caller.
TopWindow* FindSdl(uint32_t sdlWindowId) {
    SDL_Window* window = SDL_GetWindowFromID(sdlWindowId);
    if (!window) return nullptr;
    for (auto& w : Windows().windows)
        if (w->window == window) return w.get();
    return nullptr;
}

// A zero or negative side becomes 1, so a window keeps at least one pixel each way.
int Bounded(int side) { return std::clamp(side, 1, kLargestWindowSide); }

// Derived afresh at each use, since going in or out of full screen changes the shape and with it
// the insets.
FrameShape ShapeOf(const TopWindow& w) { return {!w.fullScreen, w.sizing}; }
FrameInsets InsetsOf(const TopWindow& w) { return FrameInsetsOf(ShapeOf(w)); }

// Takes what SDL reports for the whole window and cuts the frame off. Insets of 4 left and right
// turn an SDL window at x 96, 648 wide, into a client area at x 100, 640 wide. Headless, the
// stored rectangle stands as it is.
void ReadClientFromSdl(TopWindow& w) {
    if (!w.window) return;
    const FrameInsets in = InsetsOf(w);
    SDL_GetWindowPosition(w.window, &w.client.x, &w.client.y);
    SDL_GetWindowSize(w.window, &w.client.width, &w.client.height);
    w.client = {w.client.x + in.left, w.client.y + in.top, w.client.width - in.left - in.right,
                w.client.height - in.top - in.bottom};
}

// The reverse of ReadClientFromSdl. It reads the result back at the end because the desktop may
// place or size the window otherwise than asked.
void PlaceSdlWindow(TopWindow& w) {
    if (!w.window) return;
    const FrameInsets in = InsetsOf(w);
    SDL_SetWindowSize(w.window, w.client.width + in.left + in.right, w.client.height + in.top + in.bottom);
    SDL_SetWindowPosition(w.window, w.client.x - in.left, w.client.y - in.top);
    ReadClientFromSdl(w);
}

// Queued, so the procedure sees it when the message is dispatched; Deliver is the immediate way.
void Post(const TopWindow& w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    PostWindowMessage({id, wParam, lParam, w.id});
}

// SDL's points are the whole window's; during a frame drag they come from the pointer's place on
// the screen, relative to where the client area was at the press.
intptr_t ClientPointParam(const TopWindow& w, int windowX, int windowY) {
    // RoutePointer adds `start` again, so the screen point survives the trip even if the window
    // moves in between: start (100, 100) and pointer (130, 90) travel as (30, -10) and come out as
    // (130, 90).
    if (w.drag.kind != DragKind::None) {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return MakePointParam(x - w.drag.start.x, y - w.drag.start.y);
    }
    // Points on the left or top of the frame come out negative, which the signed words of the
    // parameter can carry.
    const FrameInsets in = InsetsOf(w);
    return MakePointParam(windowX - in.left, windowY - in.top);
}

void PostMouseButton(const TopWindow& w, const SDL_MouseButtonEvent& e) {
    static const uint32_t downIds[] = {msg::LButtonDown, msg::MButtonDown, msg::RButtonDown};
    static const uint32_t upIds[] = {msg::LButtonUp, msg::MButtonUp, msg::RButtonUp};
    // SDL numbers left, middle and right as 1, 2 and 3, the order of both tables; further buttons
    // have no message here and are dropped.
    if (e.button < SDL_BUTTON_LEFT || e.button > SDL_BUTTON_RIGHT) return;
    const int index = e.button - SDL_BUTTON_LEFT;
    Post(w, e.type == SDL_MOUSEBUTTONDOWN ? downIds[index] : upIds[index], 0, ClientPointParam(w, e.x, e.y));
}

void TranslateWindowEvent(TopWindow& w, const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: Post(w, msg::Close, 0, 0); break;
        // SDL sends this for size changes made by the program too, so it only refreshes the stored
        // rectangle. The Size message waits for RESIZED, which stands for a change from outside.
        case SDL_WINDOWEVENT_SIZE_CHANGED: ReadClientFromSdl(w); break;
        case SDL_WINDOWEVENT_RESIZED:
            ReadClientFromSdl(w);
            Post(w, msg::Size, 0, MakePointParam(w.client.width, w.client.height));
            break;
        case SDL_WINDOWEVENT_MOVED:
            ReadClientFromSdl(w);
            Post(w, msg::Move, 0, MakePointParam(w.client.x, w.client.y));
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            // The window's procedure decides how it enlarges (or restores), as the box asks.
            SDL_RestoreWindow(w.window);
            // The same message a click on the frame's maximize box gives, so the procedure has one
            // case to handle.
            Post(w, msg::SysCommand, sc::Maximize, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Post(w, msg::Activate, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Post(w, msg::Activate, 0, 0); break;
        // Forgetting the serial makes the next render upload the picture again even if the frame
        // has not changed.
        case SDL_WINDOWEVENT_EXPOSED: w.uploadedSerial = 0; RepaintMainWindow(); break;
        default: break;
    }
}

// Turns the gathered names into one drop under a new handle. The message carries the handle, not
// the names, which stay in `drops` until FinishDrop.
void QueueGatheredDrop() {
    TopWindows& s = Windows();
    if (s.gathering.empty()) return;
    const uintptr_t drop = s.nextDrop++;
    s.drops[drop] = std::move(s.gathering);
    // A moved-from vector has no promised contents, and the emptiness test above must hold for the
    // next drop.
    s.gathering.clear();
    PostWindowMessage({msg::DropFiles, drop, 0, s.gatheringFor});
}

bool Accepts(uint32_t window) {
    if (window == kMainWindowId) return Windows().mainAcceptsDrops;
    const TopWindow* w = Find(window);
    return w && w->acceptsDrops;
}

bool TranslateDrop(const SDL_DropEvent& e) {
    TopWindows& s = Windows();
    const TopWindow* w = FindSdl(e.windowID);
    const uint32_t target = w ? w->id : kMainWindowId;
    if (e.type == SDL_DROPFILE) {
        // A file for another window closes the drop gathered so far, so that names for two windows
        // don't end up in one message.
        if (target != s.gatheringFor) QueueGatheredDrop();
        s.gatheringFor = target;
        if (Accepts(target)) s.gathering.push_back(Utf8ToCp932(e.file));
        // SDL leaves the string to the receiver, so it is freed whether or not the window took the
        // file.
        SDL_free(e.file);
    } else if (e.type == SDL_DROPCOMPLETE) {
        QueueGatheredDrop();
    }
    return true;
}

// Draws the picture into its rectangle with the widgets over it at the same scale.
void DrawMirror(SDL_Renderer* r, SDL_Texture* picture, const ClientRect& place, int pictureWidth,
                int pictureHeight) {
    if (place.width <= 0 || place.height <= 0) return;
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_RenderCopy(r, picture, nullptr, &target);
    if (!OverlayShown()) return;
    // The viewport is set while the scale is still 1, because SDL reads its rectangle in scaled
    // units. The overlay then draws in picture coordinates: a 640-wide picture shown 1280 wide
    // gets a scale of 2.
    SDL_RenderSetViewport(r, &target);
    SDL_RenderSetScale(r, static_cast<float>(place.width) / pictureWidth, static_cast<float>(place.height) / pictureHeight);
    DrawOverlay(r);
    // Undone in the reverse order, so that the frame drawn afterwards is neither scaled nor cut to
    // the picture.
    SDL_RenderSetScale(r, 1.0f, 1.0f);
    SDL_RenderSetViewport(r, nullptr);
}

// The client area from (originX, originY) of the target, black around the picture where its
// aspect differs from the window's, and the frame round it when `framed`.
void DrawWindow(SDL_Renderer* r, const TopWindow& w, SDL_Texture* picture, int pictureWidth, int pictureHeight,
                bool framed) {
    const FrameInsets in = framed ? InsetsOf(w) : FrameInsets{};
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // The mirror is relative to the client area, the target to the frame's corner: a mirror at (0,
    // 60) with insets of 4 left and 24 top lands at (4, 84). Without the frame the insets are
    // zero.
    const ClientRect place{w.mirror.x + in.left, w.mirror.y + in.top, w.mirror.width, w.mirror.height};
    DrawMirror(r, picture, place, pictureWidth, pictureHeight);
    if (framed) DrawFrame(r, ShapeOf(w), w.client.width, w.client.height, w.title);
}

SDL_Texture* MakePictureTexture(SDL_Renderer* r, int width, int height, int access) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, access, width, height);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// Width and height must be those of MainWindowFrame, whose rows are read as tightly packed RGB.
void RenderMirror(TopWindow& w, int width, int height, uint64_t serial) {
    if (!w.renderer || !w.shown || w.mirror.width <= 0) return;
    // A texture can't change its size, so a new picture size needs a new one, and its empty
    // contents call for an upload.
    if (!w.picture || w.pictureWidth != width || w.pictureHeight != height) {
        if (w.picture) SDL_DestroyTexture(w.picture);
        w.picture = MakePictureTexture(w.renderer, width, height, SDL_TEXTUREACCESS_STREAMING);
        w.pictureWidth = width;
        w.pictureHeight = height;
        w.uploadedSerial = 0;
    }
    if (!w.picture) return;
    // Repaints that only concern the frame, the overlay or the mirror's place skip the upload.
    if (w.uploadedSerial != serial) {
        SDL_UpdateTexture(w.picture, nullptr, MainWindowFrame().data(), width * 3);
        w.uploadedSerial = serial;
    }
    DrawWindow(w.renderer, w, w.picture, width, height, true);
    SDL_RenderPresent(w.renderer);
}

// What the window shows as top-down RGB rows: the client area alone, or the whole window.
std::optional<std::vector<uint8_t>> ReadWindowPixels(const TopWindow& w, bool framed, int width, int height) {
    // Headless windows have no renderer of their own, so a shared one draws the shot. The textures
    // are made new because a texture belongs to the renderer that created it.
    SDL_Renderer* r = w.renderer ? w.renderer : ShotRenderer();
    if (!r) return std::nullopt;
    const std::vector<uint8_t>& frame = MainWindowFrame();
    int pictureWidth = 0;
    int pictureHeight = 0;
    MainClientSize(pictureWidth, pictureHeight);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0);
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_TARGET, width, height);
    SDL_Texture* picture = MakePictureTexture(r, pictureWidth, pictureHeight, SDL_TEXTUREACCESS_STATIC);
    bool drawn = false;
    if (target && picture && SDL_SetRenderTarget(r, target) == 0) {
        SDL_UpdateTexture(picture, nullptr, frame.data(), pictureWidth * 3);
        DrawWindow(r, w, picture, pictureWidth, pictureHeight, framed);
        // Has to come before the target is reset, as SDL reads from the current target. A failure
        // here gives no picture rather than a black one.
        drawn = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, pixels.data(), width * 3) == 0;
        SDL_SetRenderTarget(r, nullptr);
    }
    if (picture) SDL_DestroyTexture(picture);
    if (target) SDL_DestroyTexture(target);
    if (!drawn) return std::nullopt;
    return pixels;
}

// The custom pointer's picture blended over RGB rows, its hot spot at (x, y).
void DrawPointer(std::vector<uint8_t>& rgb, int width, int height, const CursorImage& image, int x, int y) {
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            // The hot spot, not the picture's corner, lies on (x, y); pixels that fall outside the
            // shot are left out one by one, so a pointer at the edge is cut.
            const int px = x - image.hotX + column;
            const int py = y - image.hotY + row;
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            const uint32_t argb = image.argb[static_cast<size_t>(row) * image.width + column];
            const uint32_t alpha = argb >> 24;
            uint8_t* p = rgb.data() + (static_cast<size_t>(py) * width + px) * 3;
            for (int channel = 0; channel < 3; ++channel) {
                const uint32_t ink = (argb >> (16 - 8 * channel)) & 0xFF;
                // Plain alpha over the pixel below: ink 200 at alpha 128 over 100 gives (200 * 128
                // + 100 * 127) / 255 = 150. The shift takes red, green and blue in turn from bits
                // 16, 8 and 0.
                p[channel] = static_cast<uint8_t>((ink * alpha + p[channel] * (255 - alpha)) / 255);
            }
        }
    }
}

bool WritePng(const std::string& utf8Path, const std::vector<uint8_t>& rgb, int width, int height) {
    return WritePngFileAtPath(utf8Path, rgb.data(), width, height, 3, width * 3);
}

// Texture, then renderer, then window, since each depends on the next. Clearing the handles makes
// a second call do nothing.
void DestroyRendering(TopWindow& w) {
    if (w.picture) SDL_DestroyTexture(w.picture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w.picture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
}

}  // namespace

// Returns the new id, or 0 if SDL gives no window or no renderer; nothing is added to the list
// then.
TopWindowId CreateTopWindow(int clientWidth, int clientHeight, bool resizable, TopWindowProcedure procedure) {
    TopWindows& s = Windows();
    auto w = std::make_unique<TopWindow>();
    w->id = s.nextId;
    w->procedure = procedure;
    w->sizing = resizable;
    const AreaSize desktop = DesktopSize();
    const FrameInsets in = InsetsOf(*w);
    w->client = {0, 0, Bounded(clientWidth), Bounded(clientHeight)};
    // Centres the window with its frame, then steps in to the client area: a desktop 1920 wide, a
    // client 800 wide and insets of 4 give (1920 - 800 - 8) / 2 + 4 = 560.
    w->client.x = (desktop.width - w->client.width - in.left - in.right) / 2 + in.left;
    w->client.y = (desktop.height - w->client.height - in.top - in.bottom) / 2 + in.top;
    if (!IsHeadless()) {
        // The layer draws the frame, so the desktop must not draw one too.
        w->window = SDL_CreateWindow("", w->client.x - in.left, w->client.y - in.top, w->client.width + in.left + in.right,
                                     w->client.height + in.top + in.bottom, SDL_WINDOW_BORDERLESS);
        if (!w->window) return 0;
        w->renderer = CreateWindowRenderer(w->window);
        if (!w->renderer) {
            DestroyRendering(*w);
            return 0;
        }
        // The desktop may have chosen another place or size than the one asked for.
        ReadClientFromSdl(*w);
    }
    // Only counted once nothing can fail any more, so a failed attempt uses up no id.
    ++s.nextId;
    s.active = w->id;
    s.windows.push_back(std::move(w));
    return s.windows.back()->id;
}

// Messages still queued for the window are dropped by DispatchTopWindowMessage, which no longer
// finds it. An unknown id does nothing.
void DestroyTopWindow(TopWindowId window) {
    auto& windows = Windows().windows;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if ((*it)->id != window) continue;
        DestroyRendering(**it);
        windows.erase(it);
        return;
    }
}

// Asks SDL again instead of relying on the stored rectangle, since events about a move or resize
// may still be waiting.
ClientRect TopWindowClient(TopWindowId window) {
    TopWindow* w = Find(window);
    if (!w) return {};
    ReadClientFromSdl(*w);
    return w->client;
}

FrameInsets TopWindowFrame(TopWindowId window) {
    const TopWindow* w = Find(window);
    // The insets of the framed window even while it is in full screen, unlike InsetsOf.
    return w ? FrameInsetsOf({true, w->sizing}) : FrameInsets{};
}

void PlaceTopWindow(TopWindowId window, const ClientRect& client) {
    TopWindow* w = Find(window);
    // Ignored in full screen, so the place kept for the return is not disturbed.
    if (!w || w->fullScreen) return;
    w->client = {client.x, client.y, Bounded(client.width), Bounded(client.height)};
    PlaceSdlWindow(*w);
}

void SetTopWindowTitle(TopWindowId window, std::string_view cp932Title) {
    TopWindow* w = Find(window);
    if (!w) return;
    w->title = cp932Title;
    if (w->window) SDL_SetWindowTitle(w->window, Cp932ToUtf8(cp932Title).c_str());
    // The caption is drawn with the frame, so a new title needs a render to show.
    RepaintMainWindow();
}

// No frame in full screen: the client area is the whole window.
void SetTopWindowFullScreen(TopWindowId window, bool on, bool wholeDesktop) {
    TopWindow* w = Find(window);
    // Asking for the present state does nothing, so going from the usable area to the whole
    // desktop means leaving full screen first.
    if (!w || w->fullScreen == on) return;
    // Set before any placing or reading of the window, because the insets depend on it: on the way
    // in the frame no longer counts, on the way back it does again.
    w->fullScreen = on;
    if (on) w->beforeFullScreen = w->client;
    const AreaSize area = wholeDesktop ? DesktopSize() : UsableDesktopArea();
    if (!w->window) {
        w->client = on ? ClientRect{0, 0, area.width, area.height} : w->beforeFullScreen;
        return;
    }
    if (on && wholeDesktop) {
        SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (on) {
        // Starts as the fallback that stays in place if SDL can't give the display's bounds. The
        // display index is held at 0 or above because SDL returns a negative one on failure.
        SDL_Rect usable{0, 0, area.width, area.height};
        SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(w->window)), &usable);
        SDL_SetWindowPosition(w->window, usable.x, usable.y);
        SDL_SetWindowSize(w->window, usable.w, usable.h);
    } else {
        SDL_SetWindowFullscreen(w->window, 0);
        // Put back after SDL has left full screen, as events or reads in between have overwritten
        // the client rectangle.
        w->client = w->beforeFullScreen;
        PlaceSdlWindow(*w);
    }
    ReadClientFromSdl(*w);
}

void SetTopWindowOpacity(TopWindowId window, float opacity) {
    TopWindow* w = Find(window);
    if (w && w->window) SDL_SetWindowOpacity(w->window, std::clamp(opacity, 0.0f, 1.0f));
}

void RaiseTopWindow(TopWindowId window) {
    TopWindow* w = Find(window);
    if (!w) return;
    if (w->window) SDL_RaiseWindow(w->window);
    Windows().active = window;
}

void ShowTopWindow(TopWindowId window, bool shown) {
    TopWindow* w = Find(window);
    if (!w) return;
    w->shown = shown;
    if (w->window) shown ? SDL_ShowWindow(w->window) : SDL_HideWindow(w->window);
}

bool IsTopWindowActive(TopWindowId window) {
    const TopWindow* w = Find(window);
    if (!w) return false;
    // Headless there is no focus to ask for, so the window last created, raised or activated by
    // message counts as active.
    if (!w->window) return Windows().active == window;
    return (SDL_GetWindowFlags(w->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SetMirrorRect(TopWindowId window, const ClientRect& picture) {
    TopWindow* w = Find(window);
    if (!w) return;
    w->mirror = picture;
    RepaintMainWindow();
}

bool TopWindowExists(TopWindowId window) { return Find(window) != nullptr; }

// The client area only, with no frame or pointer. False if the window is unknown, nothing could be
// drawn or the file could not be written.
bool SaveTopWindowPicture(TopWindowId window, const std::string& utf8Path) {
    const TopWindow* w = Find(window);
    if (!w) return false;
    const std::optional<std::vector<uint8_t>> pixels = ReadWindowPixels(*w, false, w->client.width, w->client.height);
    return pixels && WritePng(utf8Path, *pixels, w->client.width, w->client.height);
}

bool SaveTopWindowScreen(TopWindowId window, const std::string& utf8Path) {
    const TopWindow* w = Find(window);
    if (!w) return false;
    const FrameInsets in = InsetsOf(*w);
    const int width = w->client.width + in.left + in.right;
    const int height = w->client.height + in.top + in.bottom;
    std::optional<std::vector<uint8_t>> pixels = ReadWindowPixels(*w, true, width, height);
    if (!pixels) return false;
    const CursorImage* pointer = ShownCursorImage();
    // The pointer is kept in screen coordinates and the shot starts at the frame's outer corner,
    // so that corner is subtracted. A window the pointer was not seen over gets none.
    if (pointer && w->pointer)
        DrawPointer(*pixels, width, height, *pointer, w->pointer->x - (w->client.x - in.left),
                    w->pointer->y - (w->client.y - in.top));
    return WritePng(utf8Path, *pixels, width, height);
}

void AcceptDroppedFiles(TopWindowId window, bool accept) {
    if (window == kMainWindowId) {
        Windows().mainAcceptsDrops = accept;
        return;
    }
    if (TopWindow* w = Find(window)) w->acceptsDrops = accept;
}

// The reference holds until FinishDrop is called for this handle; other drops arriving meanwhile
// don't move it. An unknown handle gives an empty list.
const std::vector<std::string>& DroppedFileNames(uintptr_t drop) {
    static const std::vector<std::string> none;
    const auto found = Windows().drops.find(drop);
    return found == Windows().drops.end() ? none : found->second;
}

void FinishDrop(uintptr_t drop) { Windows().drops.erase(drop); }

void InjectDrop(TopWindowId window, const std::vector<std::string>& cp932Names) {
    TopWindows& s = Windows();
    if (cp932Names.empty() || !Accepts(window)) return;
    // Sends off a drop SDL is still handing over, under its own handle, before the names are
    // replaced.
    QueueGatheredDrop();
    s.gatheringFor = window;
    s.gathering = cp932Names;
    QueueGatheredDrop();
}

void WarpPointerInTopWindow(TopWindowId window, int x, int y) {
    TopWindow* w = Find(window);
    if (!w) return;
    // Held where the motion message can carry it, so the point it delivers agrees.
    const intptr_t held = MakePointParam(x, y);
    x = PointParamX(held);
    y = PointParamY(held);
    // Recorded at once in screen coordinates, so PointerOnScreen agrees before the motion message
    // has been handled.
    Windows().pointer = {w->client.x + x, w->client.y + y};
    const FrameInsets in = InsetsOf(*w);
    // SDL's warp brings a motion event of its own; headless, the message is posted here in its
    // place.
    if (w->window) SDL_WarpMouseInWindow(w->window, x + in.left, y + in.top);
    else Post(*w, msg::MouseMove, 0, MakePointParam(x, y));
}

// The desktop reports the pointer also off the program's windows, where no input reaches
// them; input of the program's own (scripted lines move no real pointer) counts until the
// real pointer moves again.
void PointerOnScreen(int& x, int& y) {
    TopWindows& s = Windows();
    if (!IsHeadless()) {
        ScreenPoint desktop;
        SDL_GetGlobalMouseState(&desktop.x, &desktop.y);
        // The first call has nothing to compare with and so reports no move. With input at (50,
        // 60) and the desktop staying at (300, 300), the answer remains (50, 60); once the desktop
        // says (301, 300), that point takes over.
        const bool moved = s.desktopPointer && (s.desktopPointer->x != desktop.x || s.desktopPointer->y != desktop.y);
        if (moved || !s.pointer) s.pointer = desktop;
        s.desktopPointer = desktop;
    }
    const ScreenPoint at = s.pointer.value_or(ScreenPoint{});
    x = at.x;
    y = at.y;
}

void ClipPointer(TopWindowId window, const ClientRect& area) {
    TopWindow* w = Find(window);
    if (!w || !w->window) return;
    const FrameInsets in = InsetsOf(*w);
    const SDL_Rect rect{area.x + in.left, area.y + in.top, area.width, area.height};
    // An empty area lifts the limit.
    SDL_SetWindowMouseRect(w->window, area.width > 0 && area.height > 0 ? &rect : nullptr);
}

void CaptureMouse(bool on) {
    // Captured, motion and the release still arrive when the pointer leaves the window, which a
    // frame drag needs to end.
    if (!IsHeadless()) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

// True means the event was used up here. Drops are taken for the main window as well; other events
// of windows not in the list return false.
bool TranslateTopWindowEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_DROPFILE:
        case SDL_DROPCOMPLETE: return TranslateDrop(e.drop);
        case SDL_WINDOWEVENT:
            if (TopWindow* w = FindSdl(e.window.windowID)) {
                TranslateWindowEvent(*w, e.window);
                return true;
            }
            return false;
        case SDL_MOUSEMOTION:
            if (TopWindow* w = FindSdl(e.motion.windowID)) {
                Post(*w, msg::MouseMove, 0, ClientPointParam(*w, e.motion.x, e.motion.y));
                return true;
            }
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (TopWindow* w = FindSdl(e.button.windowID)) {
                PostMouseButton(*w, e.button);
                return true;
            }
            return false;
        case SDL_MOUSEWHEEL:
            if (TopWindow* w = FindSdl(e.wheel.windowID)) {
                if (e.wheel.y != 0) {
                    // The step goes into the upper word of wParam as a signed 16-bit value: 120
                    // gives 0x00780000, and -120, which is 0xFF88, gives 0xFF880000. The cast
                    // through uint16_t keeps the sign from filling the bits above.
                    const uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(e.wheel.y > 0 ? 120 : -120));
                    Post(*w, msg::MouseWheel, static_cast<uintptr_t>(delta) << 16, 0);
                }
                return true;
            }
            return false;
        default: return false;
    }
}

namespace {

// The wheel lies above this range on purpose of the routing: its message carries no point to route
// by.
bool IsPointerMessage(uint32_t id) { return id >= msg::MouseMove && id <= msg::MButtonUp; }

// 0 for motion, which leaves the held buttons untouched when RoutePointer clears the bit.
uint32_t ButtonBit(uint32_t id) {
    switch (id) {
        case msg::LButtonDown:
        case msg::LButtonUp: return mk::LButton;
        case msg::RButtonDown:
        case msg::RButtonUp: return mk::RButton;
        case msg::MButtonDown:
        case msg::MButtonUp: return mk::MButton;
        default: return 0;
    }
}

// Calls the procedure at once and returns its answer, which SetCursor needs, as do Moving and
// Sizing with their pointers to a local rectangle.
intptr_t Deliver(TopWindow& w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    return w.procedure(w.id, {id, wParam, lParam, w.id});
}

// The hit test works from the client's corner: with the client area at (100, 100), the screen
// point (90, 80) is tested as (-10, -20).
int AreaAt(const TopWindow& w, ScreenPoint at) {
    return HitTestFrame(ShapeOf(w), w.client.width, w.client.height, at.x - w.client.x, at.y - w.client.y);
}

SystemCursor SystemCursorFor(int area) {
    switch (area) {
        case ht::Left:
        case ht::Right: return SystemCursor::SizeWestEast;
        case ht::Top:
        case ht::Bottom: return SystemCursor::SizeNorthSouth;
        case ht::TopLeft:
        case ht::BottomRight: return SystemCursor::SizeNorthwestSoutheast;
        case ht::TopRight:
        case ht::BottomLeft: return SystemCursor::SizeNortheastSouthwest;
        default: return SystemCursor::Arrow;
    }
}

// The procedure picks the cursor for the area; when it leaves the choice, the system's shows.
void AskForCursor(TopWindow& w, int area, uint32_t mouseMessage) {
    // The caption under a mouse move, for instance, packs ht::Caption (2) and 0x0200 into
    // 0x02000002.
    const intptr_t lParam = static_cast<intptr_t>(static_cast<uint32_t>(area) | mouseMessage << 16);
    if (Deliver(w, msg::SetCursor, 0, lParam) == 0) UseSystemCursor(SystemCursorFor(area));
}

bool IsDoubleClick(TopWindow& w, ScreenPoint at) {
    const uint32_t now = TickCount();
    // Unsigned subtraction keeps the interval right when the clock wraps: from 0xFFFFFF00 to
    // 0x00000064 is 356 ms.
    const bool twice = w.captionPress && now - w.captionPressMs <= kDoubleClickMs &&
                       std::abs(at.x - w.captionPress->x) <= kDoubleClickSlack &&
                       std::abs(at.y - w.captionPress->y) <= kDoubleClickSlack;
    if (twice) {
        // Forgotten after a pair, so a quick third press starts a new one instead of making a
        // second double click.
        w.captionPress.reset();
    } else {
        w.captionPress = at;
        w.captionPressMs = now;
    }
    return twice;
}

// The first caption press starts a move like any other; a second one in time sends the double
// click and starts no drag.
void BeginFrameDrag(TopWindow& w, int area, ScreenPoint at) {
    if (area == ht::Caption && IsDoubleClick(w, at)) {
        Deliver(w, msg::NcLButtonDblClk, ht::Caption, MakePointParam(at.x, at.y));
        return;
    }
    if (area == ht::Border) return;
    DragKind kind = DragKind::Box;
    if (area == ht::Caption) kind = DragKind::Move;
    else if (SizingEdgeOf(area) != 0) kind = DragKind::Size;
    // Positions during the drag are worked out from this starting rectangle, so rounding or
    // corrections at one step don't add up over the next.
    w.drag = {kind, area, at.x, at.y, w.client};
    CaptureMouse(true);
}

void PlaceDragged(TopWindow& w, const Edges& r) {
    w.client = {r.left, r.top, Bounded(r.right - r.left), Bounded(r.bottom - r.top)};
    // The client rectangle is read back from SDL here, so the messages sent afterwards tell what
    // the window really took.
    PlaceSdlWindow(w);
}

void MoveDragged(TopWindow& w, ScreenPoint at) {
    const FrameDrag& d = w.drag;
    // The window keeps its distance from the pointer: pressed at x 150 with the client area at x
    // 100, a pointer at x 180 puts it at x 130.
    const int left = d.start.x + at.x - d.pressX;
    const int top = d.start.y + at.y - d.pressY;
    Edges r{left, top, left + d.start.width, top + d.start.height};
    // The procedure may change r through the pointer in lParam. That works because Deliver returns
    // before r goes out of scope; the message must not be queued.
    Deliver(w, msg::Moving, 0, reinterpret_cast<intptr_t>(&r));
    PlaceDragged(w, {r.left, r.top, r.left + d.start.width, r.top + d.start.height});  // a move keeps the size
    Deliver(w, msg::Move, 0, MakePointParam(w.client.x, w.client.y));
}

// The dragged edges follow the pointer; the procedure may correct the rectangle, as it does the
// size a `size` line gives.
void SizeDragged(TopWindow& w, ScreenPoint at) {
    const FrameDrag& d = w.drag;
    const int dx = at.x - d.pressX;
    const int dy = at.y - d.pressY;
    const int a = d.area;
    Edges r{d.start.x, d.start.y, d.start.x + d.start.width, d.start.y + d.start.height};
    // An edge stops one pixel short of the opposite one, so the rectangle can't turn inside out:
    // with edges at 100 and 300, pulling the left one by 250 gives min(350, 299) = 299. A corner
    // passes two of these tests.
    if (a == ht::Left || a == ht::TopLeft || a == ht::BottomLeft) r.left = std::min(r.left + dx, r.right - 1);
    if (a == ht::Right || a == ht::TopRight || a == ht::BottomRight) r.right = std::max(r.right + dx, r.left + 1);
    if (a == ht::Top || a == ht::TopLeft || a == ht::TopRight) r.top = std::min(r.top + dy, r.bottom - 1);
    if (a == ht::Bottom || a == ht::BottomLeft || a == ht::BottomRight) r.bottom = std::max(r.bottom + dy, r.top + 1);
    Deliver(w, msg::Sizing, static_cast<uintptr_t>(SizingEdgeOf(a)), reinterpret_cast<intptr_t>(&r));
    // Taken with whatever the procedure made of it; PlaceDragged still holds the sides in bounds.
    PlaceDragged(w, r);
    Deliver(w, msg::Size, 0, MakePointParam(w.client.width, w.client.height));
}

// A box acts when the button comes up on the box it went down on.
void EndFrameDrag(TopWindow& w, ScreenPoint at) {
    const FrameDrag d = w.drag;
    // Cleared before any message goes out, so the procedure finds no drag under way; the copy
    // serves the rest of the method.
    w.drag = {};
    CaptureMouse(false);
    const int area = AreaAt(w, at);
    // No cursor was asked for during the drag, and the pointer may now lie over another area than
    // at the press.
    if (area != 0) AskForCursor(w, area, msg::LButtonUp);
    if (d.kind != DragKind::Box || area != d.area) return;
    if (area == ht::Close) Deliver(w, msg::Close, 0, 0);
    else if (area == ht::MaxButton) Deliver(w, msg::SysCommand, sc::Maximize, 0);
    else if (w.window) SDL_MinimizeWindow(w.window);
}

void SeePointer(TopWindow& w, ScreenPoint at) {
    w.pointer = at;
    Windows().pointer = at;
}

void FollowFrameDrag(TopWindow& w, uint32_t id, ScreenPoint at) {
    // Other mouse messages during a drag also end up here and don't reach the procedure; only the
    // left button's release ends it.
    SeePointer(w, at);
    if (w.drag.kind == DragKind::Move) MoveDragged(w, at);
    else if (w.drag.kind == DragKind::Size) SizeDragged(w, at);
    if (id == msg::LButtonUp) EndFrameDrag(w, at);
}

// While buttons pressed in the client area are held, or off the window, points stay the
// client's, as for a captured pointer.
void RoutePointer(TopWindow& w, const Message& m) {
    const int x = PointParamX(m.lParam);
    const int y = PointParamY(m.lParam);
    if (w.drag.kind != DragKind::None) return FollowFrameDrag(w, m.id, {w.drag.start.x + x, w.drag.start.y + y});
    const ScreenPoint at{w.client.x + x, w.client.y + y};
    SeePointer(w, at);
    // A press begun in the client area keeps its later points there, so a drag out over the frame
    // neither changes the cursor to a sizing one nor starts a frame drag.
    int area = w.clientButtons != 0 ? ht::Client : AreaAt(w, at);
    if (area == 0) area = ht::Client;
    AskForCursor(w, area, m.id);
    if (area == ht::Client) {
        // The held buttons are updated before the procedure runs, so input it may dispatch itself
        // is already routed by the new state.
        const uint32_t bit = ButtonBit(m.id);
        if (m.id == msg::LButtonDown || m.id == msg::RButtonDown || m.id == msg::MButtonDown) w.clientButtons |= bit;
        else w.clientButtons &= ~bit;
        w.procedure(w.id, m);
    } else if (m.id == msg::LButtonDown) {
        BeginFrameDrag(w, area, at);
    }
}

// What a window must not act on while a dialog is open. Activate, Size and Move are not among them
// and still reach the procedure.
bool IsDisabledWindowInput(uint32_t id) {
    switch (id) {
        case msg::KeyDown:
        case msg::KeyUp:
        case msg::SysKeyDown:
        case msg::SysKeyUp:
        case msg::Char:
        case msg::MouseWheel:
        case msg::DropFiles:
        case msg::Close:
        case msg::SysCommand: return true;
        default: return IsPointerMessage(id);
    }
}

// The game pixel of the mirrored picture under a client point.
intptr_t GamePointParam(const TopWindow& w, intptr_t clientPoint) {
    int width = 0;
    int height = 0;
    MainClientSize(width, height);
    // With no picture shown there is no pixel to name, so the point is put outside it.
    if (w.mirror.width <= 0 || w.mirror.height <= 0) return MakePointParam(-1, -1);
    // Rounded down rather than toward zero, so points just outside stay outside: one pixel left of
    // a 1280-wide mirror of a 640-wide picture is -0.5 and becomes -1, where a plain cast would
    // give 0.
    const double x = std::floor((PointParamX(clientPoint) - w.mirror.x) * static_cast<double>(width) / w.mirror.width);
    const double y = std::floor((PointParamY(clientPoint) - w.mirror.y) * static_cast<double>(height) / w.mirror.height);
    return MakePointParam(static_cast<int>(x), static_cast<int>(y));
}

void PassToModalDialog(TopWindow& w, const Message& m) {
    // The procedure that would have released the names won't see this message, so they are
    // released here.
    if (m.id == msg::DropFiles) return FinishDrop(m.wParam);
    if (m.id == msg::Close || m.id == msg::SysCommand) return;
    if (!IsPointerMessage(m.id)) {
        SendToMainWindow({m.id, m.wParam, m.lParam});
        return;
    }
    const ScreenPoint at{w.client.x + PointParamX(m.lParam), w.client.y + PointParamY(m.lParam)};
    SeePointer(w, at);
    const int area = AreaAt(w, at);
    // Only points on the client area go on, turned into game pixels; presses on the frame are
    // swallowed. Area 0 counts as client, as in RoutePointer.
    if (area == 0 || area == ht::Client) SendToMainWindow({m.id, m.wParam, GamePointParam(w, m.lParam)});
}

}  // namespace

// A frame drag begun before the dialog opened is followed to its end.
bool TakeDisabledWindowInput(const Message& message) {
    // True means the message is used up and should not be dispatched; false leaves it to the usual
    // path.
    if (!IsDisabledWindowInput(message.id) || !ModalDialogOpen()) return false;
    TopWindow* w = Find(message.window);
    if (w && IsPointerMessage(message.id) && w->drag.kind != DragKind::None) return false;
    // Input whose window is not in the list is taken as well, with its drop released.
    if (w) PassToModalDialog(*w, message);
    else if (message.id == msg::DropFiles) FinishDrop(message.wParam);
    return true;
}

bool DispatchTopWindowMessage(const Message& message) {
    TopWindow* w = Find(message.window);
    if (!w) return message.window != kMainWindowId;  // a closed window's leftovers go nowhere
    // With SDL the client rectangle already follows the window; headless, the message is the only
    // source of the new size.
    if (message.id == msg::Size && !w->window) {
        w->client.width = Bounded(PointParamX(message.lParam));
        w->client.height = Bounded(PointParamY(message.lParam));
    }
    if (message.id == msg::Activate && message.wParam != 0) Windows().active = w->id;
    // Pointer input is sorted by area first and may stay with the frame; everything else goes to
    // the procedure as it came.
    if (IsPointerMessage(message.id)) RoutePointer(*w, message);
    else w->procedure(w->id, message);
    return true;
}

// Windows that are headless, hidden or without a mirror rectangle are passed over in RenderMirror.
void RenderMirrors(int width, int height, uint64_t frameSerial) {
    for (auto& w : Windows().windows) RenderMirror(*w, width, height, frameSerial);
}

}  // namespace platform
