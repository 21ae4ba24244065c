#include "platform/window/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/system/codepage.h"
#include "platform/system/process.h"
#include "platform/window/bare_display.h"
#include "platform/window/frame_rows.h"
#include "platform/window/main_window_state.h"
#include "platform/window/top_windows.h"
#include "platform/window/window_renderer.h"

namespace platform {
namespace {

// SDL makes the window's surface anew, blank, as soon as it learns of a resize, and an
// uncovered window lost its picture on the screen. A watch hears of both when SDL does, even
// while a message box runs the events, so that no frame is drawn in part over a lost picture.
int WatchMainWindow(void*, SDL_Event* e) {
    WindowScreen& screen = MainScreen();
    if (e->type == SDL_WINDOWEVENT && screen.window && e->window.windowID == SDL_GetWindowID(screen.window) &&
        (e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e->window.event == SDL_WINDOWEVENT_EXPOSED))
        screen.screenStale = true;
    return 0;
}

// The client area holds the menu strip and the picture below it; full screen scales both.
void ApplyLogicalSize() {
    WindowScreen& screen = MainScreen();
    if (screen.renderer) SDL_RenderSetLogicalSize(screen.renderer, screen.width, screen.height + PictureTop());
}

void RecreateTexture() {
    WindowScreen& screen = MainScreen();
    if (!screen.renderer) return;
    if (screen.texture) SDL_DestroyTexture(screen.texture);
    // 32-bit B, G, R, x: the picture's bytes as they are, which every renderer takes without
    // converting them again.
    screen.texture = SDL_CreateTexture(screen.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                       screen.width, screen.height);
    screen.textureStale = true;
    screen.screenStale = true;
    ApplyLogicalSize();
}

void CentreWindow() {
    WindowScreen& screen = MainScreen();
    if (!screen.window) return;
    SDL_SetWindowSize(screen.window, screen.width, screen.height + PictureTop());
    SDL_SetWindowPosition(screen.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Rows of a bottom-up picture of the window's size, widened into 32-bit rows `pitch` bytes
// apart from `widened` on (when given); with `keep` each also replaces the kept picture's row
// on the way, so that every row is read once.
void WidenRows(RowBand band, const uint8_t* pixels, size_t stride, bool keep, uint8_t* widened, int pitch) {
    WindowScreen& screen = MainScreen();
    uint8_t* kept = KeptPicture().data();
    for (int row = band.first; row <= band.last; ++row) {
        const size_t pictureRow = static_cast<size_t>(screen.height - 1 - row);
        const uint8_t* src = pixels + pictureRow * stride;
        if (keep) std::memcpy(kept + pictureRow * RowBytes(), src, RowBytes());
        if (widened) WidenBgrRow(src, widened + static_cast<size_t>(row - band.first) * pitch, screen.width);
    }
}

// The rows go into the texture unless it waits for a whole upload.
void TakeRows(RowBand band, const uint8_t* pixels, size_t stride, bool keep) {
    WindowScreen& screen = MainScreen();
    if (band.Empty()) return;
    const SDL_Rect rows{0, band.first, screen.width, band.Height()};
    void* locked = nullptr;
    int pitch = 0;
    if (!screen.texture || screen.textureStale || SDL_LockTexture(screen.texture, &rows, &locked, &pitch) != 0)
        locked = nullptr;
    WidenRows(band, pixels, stride, keep, static_cast<uint8_t*>(locked), pitch);
    if (locked) SDL_UnlockTexture(screen.texture);
}

// How many output pixels a side of a picture pixel covers when the client area fills the
// output at a whole scale; 0 when bars lie beside it or rows are spread unevenly.
int WholeScale() {
    const WindowScreen& screen = MainScreen();
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(screen.renderer, &width, &height) != 0 || width % screen.width != 0) return 0;
    const int scale = width / screen.width;
    return height == scale * (screen.height + PictureTop()) ? scale : 0;
}

// Clearing is needed only where the picture leaves part of the output uncovered: the menu
// strip, or bars round a scaled picture.
bool PictureFillsOutput() { return PictureTop() == 0 && WholeScale() != 0; }

void DrawMainWindow() {
    WindowScreen& screen = MainScreen();
    WindowMessages& messages = MainMessages();
    if (screen.textureStale) {
        screen.textureStale = false;  // first, so that the rows go into the texture
        TakeRows({0, screen.height - 1}, KeptPicture().data(), RowBytes(), false);
    }
    SDL_SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
    if (!PictureFillsOutput()) SDL_RenderClear(screen.renderer);
    const SDL_Rect picture{0, PictureTop(), screen.width, screen.height};
    SDL_RenderCopy(screen.renderer, screen.texture, nullptr, &picture);
    if (messages.hooks.drawOverlay) messages.hooks.drawOverlay(screen.renderer);
}

bool MainWindowDrawable() {
    const WindowScreen& screen = MainScreen();
    return screen.renderer && screen.texture && screen.shown && !screen.hiddenFromPlayer;
}

void RenderFrame() {
    WindowScreen& screen = MainScreen();
    WindowPictures& pictures = MainPictures();
    RenderMirrors(screen.width, screen.height, pictures.frameSerial);
    if (!MainWindowDrawable()) return;
    DrawMainWindow();
    SDL_RenderPresent(screen.renderer);
    screen.screenStale = false;
}

// The band's place in the client area, in game pixels.
SDL_Rect PlaceOf(RowBand band) { return {0, PictureTop() + band.first, MainScreen().width, band.Height()}; }

// Whether the widgets may draw anywhere in `area` of the client area.
bool OverlayReaches(const SDL_Rect& area) {
    const WindowHooks& hooks = MainMessages().hooks;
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
    const WindowScreen& screen = MainScreen();
    return screen.drawsIntoSurface && !screen.screenStale && MainWindowDrawable() && !OverlayReaches(PlaceOf(band));
}

// The window's surface, when the client area lies in it pixel for pixel and the rest of it
// is kept, so that changed rows can be widened straight into it; otherwise null.
SDL_Surface* SurfaceTakingRows(RowBand band) {
    const WindowScreen& screen = MainScreen();
    if (!RestOfOutputKept(band) || WholeScale() != 1) return nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(screen.window);
    return surface && surface->w == screen.width && surface->h == screen.height + PictureTop() ? surface : nullptr;
}

// The rows are widened straight into the window's surface and only they are sent to the
// screen: no upload into the texture, no copy of it into the surface. The texture is left
// behind and takes the whole picture again at the next whole draw.
void WriteRowsToSurface(SDL_Surface* surface, RowBand band, const uint8_t* pixels, size_t stride) {
    WindowScreen& screen = MainScreen();
    SDL_RenderFlush(screen.renderer);  // nothing the renderer was given lands over the rows later
    const SDL_Rect place = PlaceOf(band);
    uint8_t* first = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(place.y) * surface->pitch;
    WidenRows(band, pixels, stride, true, first, surface->pitch);
    screen.textureStale = true;
    SDL_UpdateWindowSurfaceRects(screen.window, &place, 1);
}

// At a whole scale a band of the texture lands on exactly the pixels a whole draw gives it.
bool BandDrawable(RowBand band) { return RestOfOutputKept(band) && !MainScreen().textureStale && WholeScale() != 0; }

// Shows a frame that differs from the last shown in `band` alone.
void ShowChangedRows(RowBand band, const uint8_t* pixels, size_t stride) {
    WindowScreen& screen = MainScreen();
    WindowPictures& pictures = MainPictures();
    if (SDL_Surface* surface = SurfaceTakingRows(band)) {
        WriteRowsToSurface(surface, band, pixels, stride);
        RenderMirrors(screen.width, screen.height, pictures.frameSerial);
        return;
    }
    TakeRows(band, pixels, stride, true);
    if (!BandDrawable(band)) {
        RenderFrame();
        return;
    }
    RenderMirrors(screen.width, screen.height, pictures.frameSerial);
    const SDL_Rect rows{0, band.first, screen.width, band.Height()};
    const SDL_Rect place = PlaceOf(band);
    SDL_RenderCopy(screen.renderer, screen.texture, &rows, &place);
    SDL_RenderPresent(screen.renderer);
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

bool Held(const PaintUpdate& update, int x, int y) {
    for (const PaintUpdate::Box& b : update.held)
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return true;
    return false;
}

// The new picture replaces the kept one but for the held rectangles, which stay as they
// were last shown; the whole texture takes the result.
void KeepOutsideHeld(const uint8_t* pixels, int stride, const PaintUpdate& update) {
    WindowScreen& screen = MainScreen();
    uint8_t* picture = KeptPicture().data();
    for (int row = 0; row < screen.height; ++row) {
        const uint8_t* src = pixels + static_cast<size_t>(screen.height - 1 - row) * stride;
        uint8_t* kept = picture + static_cast<size_t>(screen.height - 1 - row) * RowBytes();
        for (int x = 0; x < screen.width; ++x)
            if (!Held(update, x, row)) std::memcpy(kept + 3 * x, src + 3 * x, 3);
    }
    TakeRows({0, screen.height - 1}, picture, RowBytes(), false);
}

// Without a display SDL falls back to drivers that show nothing, and the player would wait for
// a window that never comes: those count only where asked for, headless or by the user's own
// choice of driver.
bool ShowsNothingUnasked(bool headless) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (headless || (chosen && *chosen) || !driver) return false;
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace

WindowScreen& MainScreen() {
    static WindowScreen screen;
    return screen;
}

bool InitDisplay(bool headless) {
    WindowScreen& screen = MainScreen();
    screen.headless = headless;
    SDL_LogSetOutputFunction(IgnoreSdlLog, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the engine's own handlers end it (end_signals.h)
    if (headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    // Closing a window is the game's affair (it may ask first), never a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    screen.sdlReady = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (screen.sdlReady && ShowsNothingUnasked(headless)) {
        SDL_Quit();
        screen.sdlReady = false;
    }
    // Programs the engine started tell the main window of their end.
    SetExitMessagePost([](uint32_t message) { PostMessage(message); });
    return screen.sdlReady;
}

bool IsHeadless() { return MainScreen().headless; }

std::string DisplayNamed() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
    }
    return named.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : named;
}

void CreateMainWindow(int clientWidth, int clientHeight, WindowProcedure procedure) {
    WindowScreen& screen = MainScreen();
    WindowMessages& messages = MainMessages();
    messages.procedure = procedure;
    screen.width = clientWidth;
    screen.height = clientHeight;
    ResetFrame();
    if (screen.sdlReady && !screen.headless) {
        screen.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight,
                                         SDL_WINDOW_HIDDEN);
        if (screen.window) screen.renderer = CreateWindowRenderer(screen.window);
        screen.drawsIntoSurface = screen.renderer && DrawsIntoWindowSurface(screen.window, screen.renderer);
        if (screen.window) SDL_AddEventWatch(WatchMainWindow, nullptr);
        RecreateTexture();
    }
    Dispatch({msg::Create, 0, 0});
}

void ResizeMainWindow(int clientWidth, int clientHeight) {
    WindowScreen& screen = MainScreen();
    WindowPictures& pictures = MainPictures();
    screen.width = clientWidth;
    screen.height = clientHeight;
    ResetFrame();
    ++pictures.frameSerial;
    CentreWindow();
    RecreateTexture();
}

void ShowMainWindow() {
    WindowScreen& screen = MainScreen();
    screen.shown = true;
    if (screen.window && !screen.hiddenFromPlayer) SDL_ShowWindow(screen.window);
    RenderFrame();
}

bool SetFullScreen(bool on) {
    WindowScreen& screen = MainScreen();
    if (!screen.window) return screen.headless;
    if (SDL_SetWindowFullscreen(screen.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    if (on) CoverDisplayWithoutWindowManager(screen.window);
    screen.fullScreen = on;
    ApplyLogicalSize();
    if (!on) CentreWindow();
    RenderFrame();
    return true;
}

void MinimizeMainWindow() {
    if (MainScreen().window) SDL_MinimizeWindow(MainScreen().window);
}

void RaiseMainWindow() {
    WindowScreen& screen = MainScreen();
    if (!screen.window) return;
    SDL_RestoreWindow(screen.window);
    SDL_RaiseWindow(screen.window);
}

void SetMainWindowTitle(std::string_view cp932Title) {
    if (MainScreen().window) SDL_SetWindowTitle(MainScreen().window, Cp932ToUtf8(cp932Title).c_str());
}

void DestroyMainWindow() {
    WindowScreen& screen = MainScreen();
    WindowMessages& messages = MainMessages();
    if (!messages.procedure) return;
    WindowProcedure procedure = messages.procedure;
    messages.procedure = nullptr;
    screen.shown = false;
    if (screen.texture) SDL_DestroyTexture(screen.texture);
    if (screen.renderer) SDL_DestroyRenderer(screen.renderer);
    if (screen.window) {
        SDL_DelEventWatch(WatchMainWindow, nullptr);
        SDL_DestroyWindow(screen.window);
    }
    screen.texture = nullptr;
    screen.renderer = nullptr;
    screen.window = nullptr;
    procedure({msg::Destroy, 0, 0});
}

bool MainWindowExists() { return MainMessages().procedure != nullptr; }

bool MainWindowOnScreen() { return MainScreen().renderer && MainScreen().shown; }

void PresentFrame(const uint8_t* pixels, int width, int height, int stride) {
    WindowScreen& screen = MainScreen();
    WindowPictures& pictures = MainPictures();
    if (width != screen.width || height != screen.height) return;
    PaintUpdate update;
    RunHooks({msg::Paint, 0, reinterpret_cast<intptr_t>(&update)});
    if (update.wholeHeld) return;
    ++pictures.frameSerial;
    if (!screen.renderer && update.held.empty()) {
        KeepForShots(pixels, stride);
        return;
    }
    if (update.held.empty()) {
        const RowBand changed = ChangedBand(pixels, stride);
        // The screen shows this picture already: nothing is drawn or presented again.
        if (changed.Empty() && !screen.screenStale) return;
        pictures.framePending |= !changed.Empty();
        ShowChangedRows(changed, pixels, static_cast<size_t>(stride));
        return;
    }
    KeepOutsideHeld(pixels, stride, update);
    pictures.framePending = true;
    RenderFrame();
}

int PictureTop() {
    const WindowScreen& screen = MainScreen();
    return screen.window && !screen.fullScreen && !screen.hiddenFromPlayer ? screen.menuStrip : 0;
}

bool MainWindowShownToPlayer() { return !MainScreen().hiddenFromPlayer; }

void SetMenuStrip(int height) {
    WindowScreen& screen = MainScreen();
    if (screen.menuStrip == height) return;
    screen.menuStrip = height;
    if (screen.window && !screen.fullScreen)
        SDL_SetWindowSize(screen.window, screen.width, screen.height + PictureTop());
    ApplyLogicalSize();
    RenderFrame();
}

void HideMainWindowFromPlayer(bool hidden) {
    WindowScreen& screen = MainScreen();
    screen.hiddenFromPlayer = hidden;
    ApplyLogicalSize();
    if (!screen.window) return;
    if (hidden) SDL_HideWindow(screen.window);
    else if (screen.shown) SDL_ShowWindow(screen.window);
    RenderFrame();
}

void DrawOverlay(SDL_Renderer* renderer) {
    if (MainMessages().hooks.drawOverlay) MainMessages().hooks.drawOverlay(renderer);
}

bool OverlayShown() {
    const WindowHooks& hooks = MainMessages().hooks;
    SDL_Rect bounds{};
    return hooks.drawOverlay && (!hooks.overlayBounds || hooks.overlayBounds(bounds));
}

SDL_Window* MainSdlWindow() { return MainScreen().window; }

SDL_Renderer* MainSdlRenderer() { return MainScreen().renderer; }

void MainClientSize(int& width, int& height) {
    width = MainScreen().width;
    height = MainScreen().height;
}

void RepaintMainWindow() { RenderFrame(); }

}  // namespace platform
