#include "platform/window/top_windows.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/system/codepage.h"
#include "platform/window/desktop_area.h"
#include "platform/window/window_hooks.h"

namespace platform {
namespace {

struct TopWindow {
    TopWindowId id = 0;
    TopWindowProcedure procedure = nullptr;
    SDL_Window* window = nullptr;  // null headless
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;  // the main window's frame, uploaded once per frame
    int pictureWidth = 0;
    int pictureHeight = 0;
    uint64_t uploadedSerial = 0;
    ClientRect client;
    ClientRect beforeFullScreen;
    ClientRect mirror;
    bool fullScreen = false;
    bool shown = true;
    bool acceptsDrops = false;
};

struct TopWindows {
    std::vector<std::unique_ptr<TopWindow>> windows;
    TopWindowId nextId = 2;
    std::map<uintptr_t, std::vector<std::string>> drops;
    uintptr_t nextDrop = 1;
    std::vector<std::string> gathering;  // SDL hands a drop over one file at a time
    uint32_t gatheringFor = kMainWindowId;
    bool mainAcceptsDrops = false;
    TopWindowId active = 0;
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

TopWindow* FindSdl(uint32_t sdlWindowId) {
    SDL_Window* window = SDL_GetWindowFromID(sdlWindowId);
    if (!window) return nullptr;
    for (auto& w : Windows().windows)
        if (w->window == window) return w.get();
    return nullptr;
}

int Bounded(int side) { return std::clamp(side, 1, kLargestWindowSide); }

void ReadClientFromSdl(TopWindow& w) {
    if (!w.window) return;
    SDL_GetWindowPosition(w.window, &w.client.x, &w.client.y);
    SDL_GetWindowSize(w.window, &w.client.width, &w.client.height);
}

void Post(const TopWindow& w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    PostWindowMessage({id, wParam, lParam, w.id});
}

void PostMouseButton(const TopWindow& w, uint8_t button, bool down, int x, int y) {
    static const uint32_t downIds[] = {msg::LButtonDown, msg::MButtonDown, msg::RButtonDown};
    static const uint32_t upIds[] = {msg::LButtonUp, msg::MButtonUp, msg::RButtonUp};
    if (button < SDL_BUTTON_LEFT || button > SDL_BUTTON_RIGHT) return;
    const int index = button - SDL_BUTTON_LEFT;
    Post(w, down ? downIds[index] : upIds[index], 0, MakePointParam(x, y));
}

void TranslateWindowEvent(TopWindow& w, const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: Post(w, msg::Close, 0, 0); break;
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
            Post(w, msg::SysCommand, sc::Maximize, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Post(w, msg::Activate, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Post(w, msg::Activate, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: w.uploadedSerial = 0; RepaintMainWindow(); break;
        default: break;
    }
}

void QueueGatheredDrop() {
    TopWindows& s = Windows();
    if (s.gathering.empty()) return;
    const uintptr_t drop = s.nextDrop++;
    s.drops[drop] = std::move(s.gathering);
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
        if (target != s.gatheringFor) QueueGatheredDrop();
        s.gatheringFor = target;
        if (Accepts(target)) s.gathering.push_back(Utf8ToCp932(e.file));
        SDL_free(e.file);
    } else if (e.type == SDL_DROPCOMPLETE) {
        QueueGatheredDrop();
    }
    return true;
}

// Draws the picture into its rectangle with the widgets over it at the same scale; black
// around, where the picture's aspect differs from the window's.
void DrawMirror(SDL_Renderer* r, SDL_Texture* picture, const ClientRect& place, int pictureWidth,
                int pictureHeight) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (place.width <= 0 || place.height <= 0) return;
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_RenderCopy(r, picture, nullptr, &target);
    if (!OverlayShown()) return;
    SDL_RenderSetViewport(r, &target);
    SDL_RenderSetScale(r, static_cast<float>(place.width) / pictureWidth, static_cast<float>(place.height) / pictureHeight);
    DrawOverlay(r);
    SDL_RenderSetScale(r, 1.0f, 1.0f);
    SDL_RenderSetViewport(r, nullptr);
}

SDL_Texture* MakePictureTexture(SDL_Renderer* r, int width, int height, int access) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, access, width, height);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

void RenderMirror(TopWindow& w, const std::vector<uint8_t>& frame, int width, int height, uint64_t serial) {
    if (!w.renderer || !w.shown || w.mirror.width <= 0) return;
    if (!w.picture || w.pictureWidth != width || w.pictureHeight != height) {
        if (w.picture) SDL_DestroyTexture(w.picture);
        w.picture = MakePictureTexture(w.renderer, width, height, SDL_TEXTUREACCESS_STREAMING);
        w.pictureWidth = width;
        w.pictureHeight = height;
        w.uploadedSerial = 0;
    }
    if (!w.picture) return;
    if (w.uploadedSerial != serial) {
        SDL_UpdateTexture(w.picture, nullptr, frame.data(), width * 3);
        w.uploadedSerial = serial;
    }
    DrawMirror(w.renderer, w.picture, w.mirror, width, height);
    SDL_RenderPresent(w.renderer);
}

void DestroyRendering(TopWindow& w) {
    if (w.picture) SDL_DestroyTexture(w.picture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w.picture = nullptr;
    w.renderer = nullptr;
    w.window = nullptr;
}

}  // namespace

TopWindowId CreateTopWindow(int clientWidth, int clientHeight, bool resizable, TopWindowProcedure procedure) {
    TopWindows& s = Windows();
    auto w = std::make_unique<TopWindow>();
    w->id = s.nextId;
    w->procedure = procedure;
    const AreaSize desktop = DesktopSize();
    w->client = {0, 0, Bounded(clientWidth), Bounded(clientHeight)};
    w->client.x = (desktop.width - w->client.width) / 2;
    w->client.y = (desktop.height - w->client.height) / 2;
    if (!IsHeadless()) {
        const Uint32 flags = resizable ? SDL_WINDOW_RESIZABLE : 0;
        w->window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->client.width,
                                     w->client.height, flags);
        if (!w->window) return 0;
        w->renderer = SDL_CreateRenderer(w->window, -1, 0);
        if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
        if (!w->renderer) {
            DestroyRendering(*w);
            return 0;
        }
        ReadClientFromSdl(*w);
    }
    ++s.nextId;
    s.active = w->id;
    s.windows.push_back(std::move(w));
    return s.windows.back()->id;
}

void DestroyTopWindow(TopWindowId window) {
    auto& windows = Windows().windows;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if ((*it)->id != window) continue;
        DestroyRendering(**it);
        windows.erase(it);
        return;
    }
}

bool TopWindowExists(TopWindowId window) { return Find(window) != nullptr; }

ClientRect TopWindowClient(TopWindowId window) {
    TopWindow* w = Find(window);
    if (!w) return {};
    ReadClientFromSdl(*w);
    return w->client;
}

void PlaceTopWindow(TopWindowId window, const ClientRect& client) {
    TopWindow* w = Find(window);
    if (!w || w->fullScreen) return;
    w->client = {client.x, client.y, Bounded(client.width), Bounded(client.height)};
    if (w->window) {
        SDL_SetWindowSize(w->window, w->client.width, w->client.height);
        SDL_SetWindowPosition(w->window, w->client.x, w->client.y);
        ReadClientFromSdl(*w);
    }
}

void SetTopWindowTitle(TopWindowId window, std::string_view cp932Title) {
    TopWindow* w = Find(window);
    if (w && w->window) SDL_SetWindowTitle(w->window, Cp932ToUtf8(cp932Title).c_str());
}

void SetTopWindowFullScreen(TopWindowId window, bool on, bool wholeDesktop) {
    TopWindow* w = Find(window);
    if (!w || w->fullScreen == on) return;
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
        SDL_SetWindowBordered(w->window, SDL_FALSE);
        SDL_Rect usable{0, 0, area.width, area.height};
        SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(w->window)), &usable);
        SDL_SetWindowPosition(w->window, usable.x, usable.y);
        SDL_SetWindowSize(w->window, usable.w, usable.h);
    } else {
        SDL_SetWindowFullscreen(w->window, 0);
        SDL_SetWindowBordered(w->window, SDL_TRUE);
        SDL_SetWindowSize(w->window, w->beforeFullScreen.width, w->beforeFullScreen.height);
        SDL_SetWindowPosition(w->window, w->beforeFullScreen.x, w->beforeFullScreen.y);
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
    if (!w->window) return Windows().active == window;
    return (SDL_GetWindowFlags(w->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SetMirrorRect(TopWindowId window, const ClientRect& picture) {
    TopWindow* w = Find(window);
    if (!w) return;
    w->mirror = picture;
    RepaintMainWindow();
}

bool SaveTopWindowPicture(TopWindowId window, const std::string& utf8Path) {
    const TopWindow* w = Find(window);
    if (!w) return false;
    const int width = w->client.width;
    const int height = w->client.height;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0);
    SDL_Renderer* r = w->renderer ? w->renderer : ShotRenderer();
    const std::vector<uint8_t>& frame = MainWindowFrame();
    int pictureWidth = 0;
    int pictureHeight = 0;
    MainClientSize(pictureWidth, pictureHeight);
    if (!r) return false;
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_TARGET, width, height);
    SDL_Texture* picture = MakePictureTexture(r, pictureWidth, pictureHeight, SDL_TEXTUREACCESS_STATIC);
    bool drawn = false;
    if (target && picture && SDL_SetRenderTarget(r, target) == 0) {
        SDL_UpdateTexture(picture, nullptr, frame.data(), pictureWidth * 3);
        DrawMirror(r, picture, w->mirror, pictureWidth, pictureHeight);
        drawn = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, pixels.data(), width * 3) == 0;
        SDL_SetRenderTarget(r, nullptr);
    }
    if (picture) SDL_DestroyTexture(picture);
    if (target) SDL_DestroyTexture(target);
    return drawn && stbi_write_png(utf8Path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
}

void AcceptDroppedFiles(TopWindowId window, bool accept) {
    if (window == kMainWindowId) {
        Windows().mainAcceptsDrops = accept;
        return;
    }
    if (TopWindow* w = Find(window)) w->acceptsDrops = accept;
}

const std::vector<std::string>& DroppedFileNames(uintptr_t drop) {
    static const std::vector<std::string> none;
    const auto found = Windows().drops.find(drop);
    return found == Windows().drops.end() ? none : found->second;
}

void FinishDrop(uintptr_t drop) { Windows().drops.erase(drop); }

void InjectDrop(TopWindowId window, const std::vector<std::string>& cp932Names) {
    TopWindows& s = Windows();
    if (cp932Names.empty() || !Accepts(window)) return;
    QueueGatheredDrop();
    s.gatheringFor = window;
    s.gathering = cp932Names;
    QueueGatheredDrop();
}

void WarpPointerInTopWindow(TopWindowId window, int x, int y) {
    TopWindow* w = Find(window);
    if (!w) return;
    if (w->window) SDL_WarpMouseInWindow(w->window, x, y);
    else Post(*w, msg::MouseMove, 0, MakePointParam(x, y));
}

void ClipPointer(TopWindowId window, const ClientRect& area) {
    TopWindow* w = Find(window);
    if (!w || !w->window) return;
    const SDL_Rect rect{area.x, area.y, area.width, area.height};
    SDL_SetWindowMouseRect(w->window, area.width > 0 && area.height > 0 ? &rect : nullptr);
}

void CaptureMouse(bool on) {
    if (!IsHeadless()) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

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
                Post(*w, msg::MouseMove, 0, MakePointParam(e.motion.x, e.motion.y));
                return true;
            }
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (TopWindow* w = FindSdl(e.button.windowID)) {
                PostMouseButton(*w, e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
                return true;
            }
            return false;
        case SDL_MOUSEWHEEL:
            if (TopWindow* w = FindSdl(e.wheel.windowID)) {
                if (e.wheel.y != 0) {
                    const uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(e.wheel.y > 0 ? 120 : -120));
                    Post(*w, msg::MouseWheel, static_cast<uintptr_t>(delta) << 16, 0);
                }
                return true;
            }
            return false;
        default: return false;
    }
}

bool DispatchTopWindowMessage(const Message& message) {
    TopWindow* w = Find(message.window);
    if (!w) return message.window != kMainWindowId;  // a closed window's leftovers go nowhere
    if (message.id == msg::Size && !w->window) {
        w->client.width = Bounded(PointParamX(message.lParam));
        w->client.height = Bounded(PointParamY(message.lParam));
    }
    if (message.id == msg::Activate && message.wParam != 0) Windows().active = w->id;
    w->procedure(w->id, message);
    return true;
}

void RenderMirrors(const std::vector<uint8_t>& rgbFrame, int width, int height, uint64_t frameSerial) {
    for (auto& w : Windows().windows) RenderMirror(*w, rgbFrame, width, height, frameSerial);
}

}  // namespace platform
