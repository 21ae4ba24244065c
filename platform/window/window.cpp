#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/gdi/png_file.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/end_signals.h"
#include "platform/system/process.h"
#include "platform/system/program_exit.h"
#include "platform/window/automation_hooks.h"
#include "platform/window/cursors.h"
#include "platform/window/frame_rows.h"
#include "platform/window/top_windows.h"
#include "platform/window/window_hooks.h"
#include "platform/window/window_renderer.h"

namespace platform {
namespace {

struct TimerEntry {
    uint32_t id;
    uint32_t interval;
    uint32_t due;
    uint32_t window;
};

constexpr int kNoWindowFocused = -1;

struct Accelerator {
    int virtualKey;
    bool alt;
    uint16_t command;
};

struct WindowState {
    bool headless = false;
    bool sdlReady = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    WindowProcedure procedure = nullptr;
    int width = 640;
    int height = 480;
    int focusedWindow = kMainWindowId;  // the window with the keyboard, or none
    bool shown = false;
    bool hiddenFromPlayer = false;  // another window shows the picture instead
    bool fullScreen = false;
    int menuStrip = 0;  // height of the menu bar's strip above the picture in a window
    bool inputMethodOn = true;
    std::deque<Message> queue;
    std::vector<TimerEntry> timers;
    std::vector<Accelerator> accelerators;
    Message last;
    std::array<bool, 256> keys{};
    int pointerX = 0;
    int pointerY = 0;
    std::vector<uint8_t> frame;  // top-down RGB of what the window shows, made when asked for
    // The picture as handed over (bottom-up BGR rows), turned into `frame` only when a shot or
    // a mirror asks. Without a renderer nothing looks at a frame but a shot, so it is kept only
    // while shots are to come.
    std::vector<uint8_t> presented;
    bool framePending = false;
    bool textureStale = true;  // the texture lost its picture (new, or the size changed)
    // The window's output may not show the kept picture (never drawn, or uncovered or resized
    // since): until it is drawn whole, even a frame that changes nothing is shown.
    bool screenStale = true;
    // The renderer draws into the window's surface, which keeps the last frame shown.
    bool drawsIntoSurface = false;
    bool pictureMade = false;  // the window was created: before it there is no picture to shoot
    uint64_t frameSerial = 0;    // counts the frames given, so mirrors upload each once
    WindowHooks hooks;
    AutomationHooks automation;
    std::vector<WindowHook> chain;  // oldest first
    SDL_Renderer* shotRenderer = nullptr;  // headless: draws the widgets into shots
};

WindowState& Window() {
    static WindowState state;
    return state;
}

int VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE: return vk::Back;
        case SDLK_TAB: return vk::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return vk::Return;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return vk::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return vk::Control;
        case SDLK_LALT:
        case SDLK_RALT: return vk::Menu;
        case SDLK_PAUSE: return vk::Pause;
        case SDLK_ESCAPE: return vk::Escape;
        case SDLK_SPACE: return vk::Space;
        case SDLK_PAGEUP: return vk::Prior;
        case SDLK_PAGEDOWN: return vk::Next;
        case SDLK_END: return vk::End;
        case SDLK_HOME: return vk::Home;
        case SDLK_LEFT: return vk::Left;
        case SDLK_UP: return vk::Up;
        case SDLK_RIGHT: return vk::Right;
        case SDLK_DOWN: return vk::Down;
        case SDLK_INSERT: return vk::Insert;
        case SDLK_DELETE: return vk::Delete;
        default: return 0;
    }
}

// Whether the plain keys of the keyboard type their characters through the window's text
// input (it runs while the input method is on), which arrives as text of its own beside the key.
bool TextInputTypesKeys() {
    const WindowState& w = Window();
    return w.inputMethodOn && !w.headless;
}

// The character a key press types besides its key message, as the system's key translation
// does: the control keys always; the plain keys unless the text input types them.
int CharacterOf(int virtualKey, bool textInputTypes) {
    switch (virtualKey) {
        case vk::Back: return 8;
        case vk::Tab: return 9;
        case vk::Return: return 13;
        case vk::Escape: return 27;
        default: break;
    }
    const WindowState& w = Window();
    if (textInputTypes) return 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') return w.keys[vk::Shift] ? virtualKey : virtualKey + ('a' - 'A');
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == vk::Space) return virtualKey;
    return 0;
}

uintptr_t MouseButtonBits() {
    const WindowState& w = Window();
    uintptr_t bits = 0;
    if (w.keys[vk::LButton]) bits |= mk::LButton;
    if (w.keys[vk::RButton]) bits |= mk::RButton;
    if (w.keys[vk::MButton]) bits |= mk::MButton;
    if (w.keys[vk::Shift]) bits |= mk::Shift;
    if (w.keys[vk::Control]) bits |= mk::Control;
    return bits;
}

void Enqueue(const Message& m) { Window().queue.push_back(m); }

void ServiceScriptedInput() {
    if (const auto service = Window().automation.serviceInput) service();
}

bool AreShotsAhead() {
    const auto shotsAhead = Window().automation.shotsAhead;
    return shotsAhead && shotsAhead();
}

// SDL reports points of the whole client area; the game's start below the menu strip.
int PointerY(int clientY) { return clientY - PictureTop(); }

// A key of the keyboard, or one that comes from elsewhere (scripted input) and so never passes
// through the text input: its character is then typed as if the text input were off.
void EnqueueKey(int virtualKey, bool down, uint32_t window, bool textInputTypes) {
    bool alt = Window().keys[vk::Menu] || virtualKey == vk::Menu;
    uint32_t id = down ? (alt ? msg::SysKeyDown : msg::KeyDown) : (alt ? msg::SysKeyUp : msg::KeyUp);
    Enqueue({id, static_cast<uintptr_t>(virtualKey), 0, window});
    if (!down || alt) return;
    if (int c = CharacterOf(virtualKey, textInputTypes)) Enqueue({msg::Char, static_cast<uintptr_t>(c), 0, window});
}

// Keys and typed text go to the window that has the keyboard.
uint32_t KeyboardWindow() {
    const int focused = Window().focusedWindow;
    return focused == kNoWindowFocused ? kMainWindowId : static_cast<uint32_t>(focused);
}

void EnqueueMouseButton(uint8_t button, bool down, int x, int y) {
    static const uint32_t downIds[] = {msg::LButtonDown, msg::MButtonDown, msg::RButtonDown};
    static const uint32_t upIds[] = {msg::LButtonUp, msg::MButtonUp, msg::RButtonUp};
    if (button < SDL_BUTTON_LEFT || button > SDL_BUTTON_RIGHT) return;
    int index = button - SDL_BUTTON_LEFT;
    Enqueue({down ? downIds[index] : upIds[index], 0, MakePointParam(x, y)});
}

// SDL makes the window's surface anew, blank, as soon as it learns of a resize, and an
// uncovered window lost its picture on the screen. A watch hears of both when SDL does, even
// while a message box runs the events, so that no frame is drawn in part over a lost picture.
int WatchMainWindow(void*, SDL_Event* e) {
    WindowState& w = Window();
    if (e->type == SDL_WINDOWEVENT && w.window && e->window.windowID == SDL_GetWindowID(w.window) &&
        (e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e->window.event == SDL_WINDOWEVENT_EXPOSED))
        w.screenStale = true;
    return 0;
}

void TranslateSdlEvent(const SDL_Event& e) {
    if (TranslateTopWindowEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT: Enqueue({msg::Close, 0, 0}); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) Enqueue({msg::Close, 0, 0});
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Enqueue({msg::Paint, 0, 0});  // paint it again
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Enqueue({msg::Activate, 1, 0});
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Enqueue({msg::Activate, 0, 0});
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (int key = VirtualKeyOf(e.key.keysym.sym))
                EnqueueKey(key, e.type == SDL_KEYDOWN, KeyboardWindow(), TextInputTypesKeys());
            break;
        case SDL_TEXTINPUT:
            for (unsigned char c : Utf8ToCp932(e.text.text))
                if (c >= 0x20) Enqueue({msg::Char, c, 0, KeyboardWindow()});
            break;
        case SDL_MOUSEMOTION: Enqueue({msg::MouseMove, 0, MakePointParam(e.motion.x, PointerY(e.motion.y))}); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            EnqueueMouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, PointerY(e.button.y));
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.y != 0) {
                int16_t delta = static_cast<int16_t>(e.wheel.y > 0 ? 120 : -120);
                Enqueue({msg::MouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, 0});
            }
            break;
        default:
            if (Window().hooks.rawEvent) Window().hooks.rawEvent(e);
            break;
    }
}

// Keeps the input state as the messages are taken, so key and pointer reads agree with the
// order in which the procedure sees events (scripted input included).
void TrackInputState(Message& m) {
    WindowState& w = Window();
    switch (m.id) {
        case msg::KeyDown:
        case msg::SysKeyDown: w.keys[m.wParam & 0xFF] = true; break;
        case msg::KeyUp:
        case msg::SysKeyUp: w.keys[m.wParam & 0xFF] = false; break;
        case msg::Activate:
            if (m.wParam != 0) w.focusedWindow = static_cast<int>(m.window);
            else if (w.focusedWindow == static_cast<int>(m.window)) w.focusedWindow = kNoWindowFocused;
            break;
        case msg::LButtonDown: w.keys[vk::LButton] = true; break;
        case msg::LButtonUp: w.keys[vk::LButton] = false; break;
        case msg::RButtonDown: w.keys[vk::RButton] = true; break;
        case msg::RButtonUp: w.keys[vk::RButton] = false; break;
        case msg::MButtonDown: w.keys[vk::MButton] = true; break;
        case msg::MButtonUp: w.keys[vk::MButton] = false; break;
        default: break;
    }
    if (m.id >= msg::MouseMove && m.id <= msg::MButtonUp) {
        m.wParam = MouseButtonBits();
        if (m.window != kMainWindowId) return;  // a further window's points are its own
        w.pointerX = PointParamX(m.lParam);
        w.pointerY = PointParamY(m.lParam);
    }
}

void ApplyAccelerators(Message& m) {
    if (m.id != msg::SysKeyDown && m.id != msg::KeyDown) return;
    bool alt = Window().keys[vk::Menu];
    for (const Accelerator& a : Window().accelerators) {
        if (a.virtualKey == static_cast<int>(m.wParam) && a.alt == alt) {
            m = {msg::Command, a.command, 0};
            return;
        }
    }
}

void PollSdl() {
    if (!Window().sdlReady) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

bool TakeDueTimer(Message& out) {
    uint32_t now = TickCount();
    for (TimerEntry& t : Window().timers) {
        if (ClockReached(now, t.due)) {
            t.due = now + t.interval;
            out = {msg::Timer, t.id, 0, t.window};
            return true;
        }
    }
    return false;
}

bool TakeMessage(Message& out) {
    ServiceEndSignal();
    PollSdl();
    AnimateCursor();
    ServiceScriptedInput();
    WindowState& w = Window();
    if (!w.queue.empty()) {
        out = w.queue.front();
        w.queue.pop_front();
        return true;
    }
    return TakeDueTimer(out);
}

std::optional<intptr_t> RunHooks(const Message& m) {
    // A hook may remove itself or add another while it runs: walk a copy.
    const std::vector<WindowHook> chain = Window().chain;
    for (auto hook = chain.rbegin(); hook != chain.rend(); ++hook)
        if (std::optional<intptr_t> answer = (*hook)(m)) return answer;
    return std::nullopt;
}

intptr_t DeliverToMainWindow(const Message& m) {
    if (std::optional<intptr_t> answer = RunHooks(m)) return *answer;
    WindowState& w = Window();
    w.last = m;
    return w.procedure ? w.procedure(m) : 0;
}

void Dispatch(Message m) {
    TrackInputState(m);
    if (m.window != kMainWindowId) {
        if (TakeDisabledWindowInput(m)) return;
        // The accelerators are the program's, whichever of its windows has the keyboard.
        ApplyAccelerators(m);
        if (m.id == msg::Command) DeliverToMainWindow({m.id, m.wParam, m.lParam, kMainWindowId});
        else DispatchTopWindowMessage(m);
        return;
    }
    if (Window().hooks.filterMessage && Window().hooks.filterMessage(m)) return;
    ApplyAccelerators(m);
    DeliverToMainWindow(m);
}

// The client area holds the menu strip and the picture below it; full screen scales both.
void ApplyLogicalSize() {
    WindowState& w = Window();
    if (w.renderer) SDL_RenderSetLogicalSize(w.renderer, w.width, w.height + PictureTop());
}

void RecreateTexture() {
    WindowState& w = Window();
    if (!w.renderer) return;
    if (w.texture) SDL_DestroyTexture(w.texture);
    // 32-bit B, G, R, x: the picture's bytes as they are, which every renderer takes without
    // converting them again.
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w.width, w.height);
    w.textureStale = true;
    w.screenStale = true;
    ApplyLogicalSize();
}

void CentreWindow() {
    WindowState& w = Window();
    if (!w.window) return;
    SDL_SetWindowSize(w.window, w.width, w.height + PictureTop());
    SDL_SetWindowPosition(w.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

size_t RowBytes() { return static_cast<size_t>(Window().width) * 3; }

// Bottom-up BGR rows of `stride` bytes into top-down RGB rows of the window's width.
void ConvertToFrame(const uint8_t* pixels, int stride, std::vector<uint8_t>& frame) {
    const WindowState& w = Window();
    for (int row = 0; row < w.height; ++row) {
        const uint8_t* src = pixels + static_cast<size_t>(w.height - 1 - row) * stride;
        SwapRedBlueRow(src, frame.data() + row * RowBytes(), w.width);
    }
}

size_t FrameBytes() { return RowBytes() * Window().height; }

// The kept picture is made black only when a frame first needs it, so that a window that is
// never shown or shot costs no picture-sized buffers.
std::vector<uint8_t>& KeptPicture() {
    WindowState& w = Window();
    if (w.presented.size() != FrameBytes()) w.presented.assign(FrameBytes(), 0);
    return w.presented;
}

const std::vector<uint8_t>& ShownFrame() {
    WindowState& w = Window();
    if (w.pictureMade && w.frame.size() != FrameBytes()) w.frame.assign(FrameBytes(), 0);
    if (w.framePending) {
        ConvertToFrame(KeptPicture().data(), w.width * 3, w.frame);
        w.framePending = false;
    }
    return w.frame;
}

void ResetFrame() {
    WindowState& w = Window();
    w.frame.clear();
    w.presented.clear();
    w.framePending = false;
    w.pictureMade = true;
    w.textureStale = true;
}

// Top-down rows of the window, `first` to `last` inclusive.
struct RowBand {
    int first = 0;
    int last = -1;
    bool Empty() const { return last < first; }
    int Height() const { return last - first + 1; }
};

// Rows of a bottom-up picture of the window's size, widened into 32-bit rows `pitch` bytes
// apart from `widened` on (when given); with `keep` each also replaces the kept picture's row
// on the way, so that every row is read once.
void WidenRows(RowBand band, const uint8_t* pixels, size_t stride, bool keep, uint8_t* widened, int pitch) {
    WindowState& w = Window();
    uint8_t* kept = KeptPicture().data();
    for (int row = band.first; row <= band.last; ++row) {
        const size_t pictureRow = static_cast<size_t>(w.height - 1 - row);
        const uint8_t* src = pixels + pictureRow * stride;
        if (keep) std::memcpy(kept + pictureRow * RowBytes(), src, RowBytes());
        if (widened) WidenBgrRow(src, widened + static_cast<size_t>(row - band.first) * pitch, w.width);
    }
}

// The rows go into the texture unless it waits for a whole upload.
void TakeRows(RowBand band, const uint8_t* pixels, size_t stride, bool keep) {
    WindowState& w = Window();
    if (band.Empty()) return;
    const SDL_Rect rows{0, band.first, w.width, band.Height()};
    void* locked = nullptr;
    int pitch = 0;
    if (!w.texture || w.textureStale || SDL_LockTexture(w.texture, &rows, &locked, &pitch) != 0) locked = nullptr;
    WidenRows(band, pixels, stride, keep, static_cast<uint8_t*>(locked), pitch);
    if (locked) SDL_UnlockTexture(w.texture);
}

// How many output pixels a side of a picture pixel covers when the client area fills the
// output at a whole scale; 0 when bars lie beside it or rows are spread unevenly.
int WholeScale() {
    const WindowState& w = Window();
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(w.renderer, &width, &height) != 0 || width % w.width != 0) return 0;
    const int scale = width / w.width;
    return height == scale * (w.height + PictureTop()) ? scale : 0;
}

// Clearing is needed only where the picture leaves part of the output uncovered: the menu
// strip, or bars round a scaled picture.
bool PictureFillsOutput() { return PictureTop() == 0 && WholeScale() != 0; }

void DrawMainWindow() {
    WindowState& w = Window();
    if (w.textureStale) {
        w.textureStale = false;  // first, so that the rows go into the texture
        TakeRows({0, w.height - 1}, KeptPicture().data(), RowBytes(), false);
    }
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    if (!PictureFillsOutput()) SDL_RenderClear(w.renderer);
    const SDL_Rect picture{0, PictureTop(), w.width, w.height};
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &picture);
    if (w.hooks.drawOverlay) w.hooks.drawOverlay(w.renderer);
}

bool MainWindowDrawable() {
    const WindowState& w = Window();
    return w.renderer && w.texture && w.shown && !w.hiddenFromPlayer;
}

void RenderFrame() {
    WindowState& w = Window();
    RenderMirrors(w.width, w.height, w.frameSerial);
    if (!MainWindowDrawable()) return;
    DrawMainWindow();
    SDL_RenderPresent(w.renderer);
    w.screenStale = false;
}

// The band's place in the client area, in game pixels.
SDL_Rect PlaceOf(RowBand band) { return {0, PictureTop() + band.first, Window().width, band.Height()}; }

// Whether the widgets may draw anywhere in `area` of the client area.
bool OverlayReaches(const SDL_Rect& area) {
    const WindowHooks& hooks = Window().hooks;
    if (!hooks.drawOverlay) return false;
    if (!hooks.overlayBounds) return true;
    SDL_Rect bounds{};
    return hooks.overlayBounds(bounds) && SDL_HasIntersection(&bounds, &area);
}

// Outside the band, the output surely shows the last frame: the renderer draws into the
// window's surface, which keeps it, and the window was drawn whole since it was last
// uncovered, resized or given a new texture. The widgets are drawn again whole whenever they
// change, but none may lie over the band's rows: it would have to be drawn again over them.
bool RestOfOutputKept(RowBand band) {
    const WindowState& w = Window();
    return w.drawsIntoSurface && !w.screenStale && MainWindowDrawable() && !OverlayReaches(PlaceOf(band));
}

// The window's surface, when the client area lies in it pixel for pixel and the rest of it
// is kept, so that changed rows can be widened straight into it; otherwise null.
SDL_Surface* SurfaceTakingRows(RowBand band) {
    const WindowState& w = Window();
    if (!RestOfOutputKept(band) || WholeScale() != 1) return nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    return surface && surface->w == w.width && surface->h == w.height + PictureTop() ? surface : nullptr;
}

// The rows are widened straight into the window's surface and only they are sent to the
// screen: no upload into the texture, no copy of it into the surface. The texture is left
// behind and takes the whole picture again at the next whole draw.
void WriteRowsToSurface(SDL_Surface* surface, RowBand band, const uint8_t* pixels, size_t stride) {
    WindowState& w = Window();
    SDL_RenderFlush(w.renderer);  // nothing the renderer was given lands over the rows later
    const SDL_Rect place = PlaceOf(band);
    uint8_t* first = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(place.y) * surface->pitch;
    WidenRows(band, pixels, stride, true, first, surface->pitch);
    w.textureStale = true;
    SDL_UpdateWindowSurfaceRects(w.window, &place, 1);
}

// At a whole scale a band of the texture lands on exactly the pixels a whole draw gives it.
bool BandDrawable(RowBand band) { return RestOfOutputKept(band) && !Window().textureStale && WholeScale() != 0; }

// Shows a frame that differs from the last shown in `band` alone.
void ShowChangedRows(RowBand band, const uint8_t* pixels, size_t stride) {
    WindowState& w = Window();
    if (SDL_Surface* surface = SurfaceTakingRows(band)) {
        WriteRowsToSurface(surface, band, pixels, stride);
        RenderMirrors(w.width, w.height, w.frameSerial);
        return;
    }
    TakeRows(band, pixels, stride, true);
    if (!BandDrawable(band)) {
        RenderFrame();
        return;
    }
    RenderMirrors(w.width, w.height, w.frameSerial);
    const SDL_Rect rows{0, band.first, w.width, band.Height()};
    const SDL_Rect place = PlaceOf(band);
    SDL_RenderCopy(w.renderer, w.texture, &rows, &place);
    SDL_RenderPresent(w.renderer);
}

// What the window shows of a picture (top-down RGB of the game's size): the picture below the
// menu strip of `top` rows, the widgets over both, all scaled to an output of `width` x
// `height` with the aspect kept and black beside it, drawn by the one software renderer that
// lives as long as the program (the widget layer keeps its font texture per renderer). The
// output's pixels, or nothing.
std::optional<std::vector<uint8_t>> DrawAsShown(const std::vector<uint8_t>& picture, int top, int width, int height) {
    WindowState& w = Window();
    SDL_Renderer* r = ShotRenderer();
    if (!r || width <= 0 || height <= 0) return std::nullopt;
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_TARGET, width, height);
    SDL_Texture* game = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC, w.width, w.height);
    std::optional<std::vector<uint8_t>> shown;
    if (target && game && SDL_SetRenderTarget(r, target) == 0) {
        SDL_RenderSetLogicalSize(r, w.width, w.height + top);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_UpdateTexture(game, nullptr, picture.data(), w.width * 3);
        const SDL_Rect place{0, top, w.width, w.height};
        SDL_RenderCopy(r, game, nullptr, &place);
        DrawOverlay(r);
        // The whole target is read, bars included, not the logical size's part of it.
        SDL_RenderSetScale(r, 1.0f, 1.0f);
        SDL_RenderSetViewport(r, nullptr);
        shown.emplace(static_cast<size_t>(width) * height * 3);
        if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, shown->data(), width * 3) != 0) shown.reset();
        SDL_RenderSetLogicalSize(r, 0, 0);  // the renderer's other users draw in its own pixels
        SDL_SetRenderTarget(r, nullptr);
    }
    if (game) SDL_DestroyTexture(game);
    if (target) SDL_DestroyTexture(target);
    return shown;
}

// Headless there is no window to draw the widgets over the picture, yet a shot must show what
// the player would see.
void DrawWidgetsOver(std::vector<uint8_t>& picture) {
    const WindowState& w = Window();
    if (!w.hooks.drawOverlay) return;
    if (std::optional<std::vector<uint8_t>> shown = DrawAsShown(picture, 0, w.width, w.height)) picture = std::move(*shown);
}

// Whether the renderer draws into the window's surface, which keeps what was drawn from one
// present to the next, in the texture's pixel layout. SDL's software renderer does, though
// SDL does not promise it, so a colour cleared to is looked for there. A GL back buffer is
// undefined after a present, and a GL window is never asked for a surface.
bool DrawsIntoWindowSurface(SDL_Window* window, SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(surface)) return false;
    SDL_SetRenderDrawColor(renderer, 0x12, 0x34, 0x56, 255);
    SDL_RenderClear(renderer);
    SDL_RenderFlush(renderer);
    uint32_t pixel = 0;
    std::memcpy(&pixel, surface->pixels, sizeof pixel);
    return (pixel & 0xFFFFFF) == 0x123456;
}

// SDL's own log lines would land on stderr, which belongs to the message boxes; every failure
// the engine acts on comes back as a result.
void IgnoreSdlLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

bool InitDisplay(bool headless) {
    WindowState& w = Window();
    w.headless = headless;
    SDL_LogSetOutputFunction(IgnoreSdlLog, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the engine's own handlers end it (end_signals.h)
    if (headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    // Closing a window is the game's affair (it may ask first), never a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    w.sdlReady = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // Programs the engine started tell the main window of their end.
    SetExitMessagePost([](uint32_t message) { PostMessage(message); });
    return w.sdlReady;
}

bool IsHeadless() { return Window().headless; }

void CreateMainWindow(int clientWidth, int clientHeight, WindowProcedure procedure) {
    WindowState& w = Window();
    w.procedure = procedure;
    w.width = clientWidth;
    w.height = clientHeight;
    ResetFrame();
    if (w.sdlReady && !w.headless) {
        w.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight,
                                    SDL_WINDOW_HIDDEN);
        if (w.window) w.renderer = CreateWindowRenderer(w.window);
        w.drawsIntoSurface = w.renderer && DrawsIntoWindowSurface(w.window, w.renderer);
        if (w.window) SDL_AddEventWatch(WatchMainWindow, nullptr);
        RecreateTexture();
    }
    Dispatch({msg::Create, 0, 0});
}

void ResizeMainWindow(int clientWidth, int clientHeight) {
    WindowState& w = Window();
    w.width = clientWidth;
    w.height = clientHeight;
    ResetFrame();
    ++w.frameSerial;
    CentreWindow();
    RecreateTexture();
}

void ShowMainWindow() {
    WindowState& w = Window();
    w.shown = true;
    if (w.window && !w.hiddenFromPlayer) SDL_ShowWindow(w.window);
    RenderFrame();
}

bool SetFullScreen(bool on) {
    WindowState& w = Window();
    if (!w.window) return w.headless;
    if (SDL_SetWindowFullscreen(w.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    w.fullScreen = on;
    ApplyLogicalSize();
    if (!on) CentreWindow();
    RenderFrame();
    return true;
}

void MinimizeMainWindow() {
    if (Window().window) SDL_MinimizeWindow(Window().window);
}

void RaiseMainWindow() {
    WindowState& w = Window();
    if (!w.window) return;
    SDL_RestoreWindow(w.window);
    SDL_RaiseWindow(w.window);
}

void SetMainWindowTitle(std::string_view cp932Title) {
    if (Window().window) SDL_SetWindowTitle(Window().window, Cp932ToUtf8(cp932Title).c_str());
}

void DestroyMainWindow() {
    WindowState& w = Window();
    if (!w.procedure) return;
    WindowProcedure procedure = w.procedure;
    w.procedure = nullptr;
    w.shown = false;
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) {
        SDL_DelEventWatch(WatchMainWindow, nullptr);
        SDL_DestroyWindow(w.window);
    }
    w.texture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
    procedure({msg::Destroy, 0, 0});
}

bool MainWindowExists() { return Window().procedure != nullptr; }

void EndOnSignal() {
    CheckTimeLimit();
    if (!TakeEndSignal()) return;
    if (WindowProcedure procedure = Window().procedure) procedure({msg::EndSession, 0, 0});
    EndProgram(0);
}

void AddAccelerator(int virtualKey, bool alt, uint16_t command) {
    Window().accelerators.push_back({virtualKey, alt, command});
}

// A plug-in's window procedure or hook, or a step it runs on this thread, may have run Lua
// that reached the program's end, which Lua could only hold: it goes on once they returned.
int ProcessOneMessage() {
    RunMainThreadServices();
    ResumeHeldProgramEnd();
    Message m;
    if (!TakeMessage(m)) {
        // Under the virtual clock an idle poll stands for the time a real one takes, so a
        // wait that only polls still reaches its end.
        if (IsVirtualClock()) AdvanceVirtualClock(1);
        else CheckTimeLimit();
        return 0;
    }
    Dispatch(m);
    ResumeHeldProgramEnd();
    return 1;
}

int ProcessOneMessageOrSleep() {
    Message m;
    if (!TakeMessage(m)) {
        SleepMs(5);
        return 0;
    }
    Dispatch(m);
    ResumeHeldProgramEnd();
    return 1;
}

void PostMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) { Enqueue({id, wParam, lParam}); }

void PostWindowMessage(const Message& message) { Enqueue(message); }

intptr_t SendToMainWindow(const Message& message) {
    Message m = message;
    m.window = kMainWindowId;
    TrackInputState(m);
    if (Window().hooks.filterMessage && Window().hooks.filterMessage(m)) return 0;
    return DeliverToMainWindow(m);
}

void AddWindowHook(WindowHook hook) {
    std::vector<WindowHook>& chain = Window().chain;
    if (std::find(chain.begin(), chain.end(), hook) == chain.end()) chain.push_back(hook);
}

void RemoveWindowHook(WindowHook hook) {
    std::vector<WindowHook>& chain = Window().chain;
    chain.erase(std::remove(chain.begin(), chain.end(), hook), chain.end());
}

std::optional<Message> RemoveMessage(uint32_t first, uint32_t last) {
    ServiceEndSignal();
    PollSdl();
    ServiceScriptedInput();
    auto& q = Window().queue;
    auto it = std::find_if(q.begin(), q.end(), [&](const Message& m) { return m.id >= first && m.id <= last; });
    if (it == q.end()) return std::nullopt;
    Message m = *it;
    q.erase(it);
    TrackInputState(m);
    return m;
}

const Message& LastMessage() { return Window().last; }

void SetTimer(uint32_t id, uint32_t intervalMs, uint32_t window) {
    KillTimer(id, window);
    Window().timers.push_back({id, intervalMs, TickCount() + intervalMs, window});
}

void KillTimer(uint32_t id, uint32_t window) {
    auto& timers = Window().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const TimerEntry& t) { return t.id == id && t.window == window; }),
                 timers.end());
}

bool IsMainWindowForeground() { return Window().headless || Window().focusedWindow != kNoWindowFocused; }

uint16_t AsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255 || !IsMainWindowForeground()) return 0;
    return Window().keys[virtualKey] ? 0x8000 : 0;
}

void PointerPosition(int& x, int& y) {
    x = Window().pointerX;
    y = Window().pointerY;
}

// The picture may be scaled in the window (full screen), so game pixels are mapped to window
// points first. Headless, the move arrives as the motion message a real warp produces.
void WarpPointer(int x, int y) {
    WindowState& w = Window();
    w.pointerX = x;
    w.pointerY = y;
    if (w.headless || !w.window) {
        Enqueue({msg::MouseMove, MouseButtonBits(), MakePointParam(x, y)});
        return;
    }
    int windowX = x;
    int windowY = y + PictureTop();
    if (w.renderer)
        SDL_RenderLogicalToWindow(w.renderer, static_cast<float>(x), static_cast<float>(y + PictureTop()), &windowX,
                                  &windowY);
    SDL_WarpMouseInWindow(w.window, windowX, windowY);
}

void SetInputMethodOn(bool on) {
    WindowState& w = Window();
    w.inputMethodOn = on;
    if (w.headless || !w.sdlReady) return;
    on ? SDL_StartTextInput() : SDL_StopTextInput();
}

bool InputMethodOn() { return Window().inputMethodOn; }

bool SetClipboardText(std::string_view cp932Text) {
    return Window().sdlReady && SDL_SetClipboardText(Cp932ToUtf8(cp932Text).c_str()) == 0;
}

std::string ClipboardText() {
    if (!Window().sdlReady) return {};
    char* utf8 = SDL_GetClipboardText();  // SDL hands out an empty text when there is none
    if (!utf8) return {};
    std::string text = Utf8ToCp932(utf8);
    SDL_free(utf8);
    return text;
}

namespace {

bool Held(const PaintUpdate& update, int x, int y) {
    for (const PaintUpdate::Box& b : update.held)
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return true;
    return false;
}

// Without a renderer nothing looks at a frame but a shot: the picture is kept as handed over
// only while shots are to come, and converted when one is taken.
void KeepForShots(const uint8_t* pixels, int stride) {
    WindowState& w = Window();
    if (!AreShotsAhead()) return;
    w.presented.resize(FrameBytes());
    if (static_cast<size_t>(stride) == RowBytes()) {
        std::memcpy(w.presented.data(), pixels, FrameBytes());
    } else {
        for (int row = 0; row < w.height; ++row)
            std::memcpy(w.presented.data() + row * RowBytes(), pixels + static_cast<size_t>(row) * stride, RowBytes());
    }
    w.framePending = true;
}

// The band of window rows from the first to the last that differ from the kept picture,
// looked for from the top and from the bottom, so the rows between are not compared. Most
// frames change a few rows (a line of text, a moving sprite), and only those are taken.
RowBand ChangedBand(const uint8_t* pixels, int stride) {
    WindowState& w = Window();
    const uint8_t* kept = KeptPicture().data();
    auto differs = [&](int row) {
        const size_t pictureRow = static_cast<size_t>(w.height - 1 - row);
        return std::memcmp(kept + pictureRow * RowBytes(), pixels + pictureRow * stride, RowBytes()) != 0;
    };
    RowBand band{0, w.height - 1};
    while (!band.Empty() && !differs(band.first)) ++band.first;
    while (!band.Empty() && !differs(band.last)) --band.last;
    return band;
}

// The new picture replaces the kept one but for the held rectangles, which stay as they
// were last shown; the whole texture takes the result.
void KeepOutsideHeld(const uint8_t* pixels, int stride, const PaintUpdate& update) {
    WindowState& w = Window();
    uint8_t* picture = KeptPicture().data();
    for (int row = 0; row < w.height; ++row) {
        const uint8_t* src = pixels + static_cast<size_t>(w.height - 1 - row) * stride;
        uint8_t* kept = picture + static_cast<size_t>(w.height - 1 - row) * RowBytes();
        for (int x = 0; x < w.width; ++x)
            if (!Held(update, x, row)) std::memcpy(kept + 3 * x, src + 3 * x, 3);
    }
    TakeRows({0, w.height - 1}, picture, RowBytes(), false);
}

}  // namespace

void PresentFrame(const uint8_t* pixels, int width, int height, int stride) {
    WindowState& w = Window();
    if (width != w.width || height != w.height) return;
    PaintUpdate update;
    RunHooks({msg::Paint, 0, reinterpret_cast<intptr_t>(&update)});
    if (update.wholeHeld) return;
    ++w.frameSerial;
    if (!w.renderer && update.held.empty()) {
        KeepForShots(pixels, stride);
        return;
    }
    if (update.held.empty()) {
        const RowBand changed = ChangedBand(pixels, stride);
        // The screen shows this picture already: nothing is drawn or presented again.
        if (changed.Empty() && !w.screenStale) return;
        w.framePending |= !changed.Empty();
        ShowChangedRows(changed, pixels, static_cast<size_t>(stride));
        return;
    }
    KeepOutsideHeld(pixels, stride, update);
    w.framePending = true;
    RenderFrame();
}

bool SaveWindowPicture(const std::string& utf8Path) {
    const WindowState& w = Window();
    std::vector<uint8_t> picture = ShownFrame();
    // A shot due before the window exists (a start-up message box moves the clock) has nothing
    // to write.
    if (w.width <= 0 || picture.size() != static_cast<size_t>(w.width) * w.height * 3) return false;
    if (!w.renderer) DrawWidgetsOver(picture);
    return WritePngFileAtPath(utf8Path, picture.data(), w.width, w.height, 3, w.width * 3);
}

void InjectInput(const Message& message) { Enqueue(message); }

void InjectKey(int virtualKey, bool down, uint32_t window) { EnqueueKey(virtualKey, down, window, false); }

WindowHooks InstallWindowHooks(const WindowHooks& hooks) { return std::exchange(Window().hooks, hooks); }

void InstallAutomationHooks(const AutomationHooks& hooks) { Window().automation = hooks; }

std::optional<MessageBoxAnswer> TakeScriptedAnswer() {
    const auto take = Window().automation.takeAnswer;
    return take ? take() : std::nullopt;
}

std::optional<MessageBoxAnswer> TakeDueScriptedAnswer() {
    const auto take = Window().automation.takeDueAnswer;
    return take ? take() : std::nullopt;
}

bool ModalDialogOpen() { return Window().hooks.modalOpen && Window().hooks.modalOpen(); }

int PictureTop() {
    const WindowState& w = Window();
    return w.window && !w.fullScreen && !w.hiddenFromPlayer ? w.menuStrip : 0;
}

bool MainWindowShownToPlayer() { return !Window().hiddenFromPlayer; }

void SetMenuStrip(int height) {
    WindowState& w = Window();
    if (w.menuStrip == height) return;
    w.menuStrip = height;
    if (w.window && !w.fullScreen) SDL_SetWindowSize(w.window, w.width, w.height + PictureTop());
    ApplyLogicalSize();
    RenderFrame();
}

// The client area in the output's own pixels: in full screen it is the whole display, the
// picture scaled with bars beside. It is drawn again in software rather than read back from
// the window's renderer, whose drawable (GL's) may lag behind the window's new size.
bool SaveWindowScreen(const std::string& utf8Path) {
    WindowState& w = Window();
    if (!w.renderer || !w.texture) return SaveWindowPicture(utf8Path);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    const std::optional<std::vector<uint8_t>> screen = DrawAsShown(ShownFrame(), PictureTop(), width, height);
    return screen && WritePngFileAtPath(utf8Path, screen->data(), width, height, 3, width * 3);
}

void HideMainWindowFromPlayer(bool hidden) {
    WindowState& w = Window();
    w.hiddenFromPlayer = hidden;
    ApplyLogicalSize();
    if (!w.window) return;
    if (hidden) SDL_HideWindow(w.window);
    else if (w.shown) SDL_ShowWindow(w.window);
    RenderFrame();
}

SDL_Renderer* ShotRenderer() {
    WindowState& w = Window();
    if (!w.shotRenderer) {
        SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 24, SDL_PIXELFORMAT_RGB24);
        w.shotRenderer = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
        if (!w.shotRenderer) SDL_FreeSurface(canvas);
    }
    return w.shotRenderer;
}

void DrawOverlay(SDL_Renderer* renderer) {
    if (Window().hooks.drawOverlay) Window().hooks.drawOverlay(renderer);
}

bool OverlayShown() {
    const WindowHooks& hooks = Window().hooks;
    SDL_Rect bounds{};
    return hooks.drawOverlay && (!hooks.overlayBounds || hooks.overlayBounds(bounds));
}

const std::vector<uint8_t>& MainWindowFrame() { return ShownFrame(); }
uint64_t MainFrameSerial() { return Window().frameSerial; }
SDL_Window* MainSdlWindow() { return Window().window; }
SDL_Renderer* MainSdlRenderer() { return Window().renderer; }
void MainClientSize(int& width, int& height) {
    width = Window().width;
    height = Window().height;
}
void RepaintMainWindow() { RenderFrame(); }

}  // namespace platform
