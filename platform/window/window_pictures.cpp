// The pictures kept beside the main window's screen: the last one handed over, the frame shots
// and mirrors read, and the shots themselves.
#include <SDL.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/png_file.h"
#include "platform/window/frame_rows.h"
#include "platform/window/main_window_state.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// Bottom-up BGR rows of `stride` bytes into top-down RGB rows of the window's width.
void ConvertToFrame(const uint8_t* pixels, int stride, std::vector<uint8_t>& frame) {
    const WindowScreen& screen = MainScreen();
    for (int row = 0; row < screen.height; ++row) {
        const uint8_t* src = pixels + static_cast<size_t>(screen.height - 1 - row) * stride;
        SwapRedBlueRow(src, frame.data() + row * RowBytes(), screen.width);
    }
}

const std::vector<uint8_t>& ShownFrame() {
    WindowScreen& screen = MainScreen();
    WindowPictures& pictures = MainPictures();
    if (pictures.pictureMade && pictures.frame.size() != FrameBytes()) pictures.frame.assign(FrameBytes(), 0);
    if (pictures.framePending) {
        ConvertToFrame(KeptPicture().data(), screen.width * 3, pictures.frame);
        pictures.framePending = false;
    }
    return pictures.frame;
}

// What the window shows of a picture (top-down RGB of the game's size): the picture below the
// menu strip of `top` rows, the widgets over both, all scaled to an output of `width` x
// `height` with the aspect kept and black beside it, drawn by the one software renderer that
// lives as long as the program (the widget layer keeps its font texture per renderer). The
// output's pixels, or nothing.
std::optional<std::vector<uint8_t>> DrawAsShown(const std::vector<uint8_t>& picture, int top, int width, int height) {
    WindowScreen& screen = MainScreen();
    SDL_Renderer* r = ShotRenderer();
    if (!r || width <= 0 || height <= 0) return std::nullopt;
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_TARGET, width, height);
    SDL_Texture* game =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC, screen.width, screen.height);
    std::optional<std::vector<uint8_t>> shown;
    if (target && game && SDL_SetRenderTarget(r, target) == 0) {
        SDL_RenderSetLogicalSize(r, screen.width, screen.height + top);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_UpdateTexture(game, nullptr, picture.data(), screen.width * 3);
        const SDL_Rect place{0, top, screen.width, screen.height};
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
    const WindowScreen& screen = MainScreen();
    const WindowMessages& messages = MainMessages();
    if (!messages.hooks.drawOverlay) return;
    if (std::optional<std::vector<uint8_t>> shown = DrawAsShown(picture, 0, screen.width, screen.height))
        picture = std::move(*shown);
}

}  // namespace

WindowPictures& MainPictures() {
    static WindowPictures pictures;
    return pictures;
}

size_t RowBytes() { return static_cast<size_t>(MainScreen().width) * 3; }

size_t FrameBytes() { return RowBytes() * MainScreen().height; }

// The kept picture is made black only when a frame first needs it, so that a window that is
// never shown or shot costs no picture-sized buffers.
std::vector<uint8_t>& KeptPicture() {
    WindowPictures& pictures = MainPictures();
    if (pictures.presented.size() != FrameBytes()) pictures.presented.assign(FrameBytes(), 0);
    return pictures.presented;
}

void ResetFrame() {
    WindowScreen& screen = MainScreen();
    WindowPictures& pictures = MainPictures();
    pictures.frame.clear();
    pictures.presented.clear();
    pictures.framePending = false;
    pictures.pictureMade = true;
    screen.textureStale = true;
}

// Without a renderer nothing looks at a frame but a shot: the picture is kept as handed over
// only while shots are to come, and converted when one is taken.
void KeepForShots(const uint8_t* pixels, int stride) {
    WindowScreen& screen = MainScreen();
    WindowPictures& pictures = MainPictures();
    if (!AreShotsAhead()) return;
    pictures.presented.resize(FrameBytes());
    if (static_cast<size_t>(stride) == RowBytes()) {
        std::memcpy(pictures.presented.data(), pixels, FrameBytes());
    } else {
        for (int row = 0; row < screen.height; ++row)
            std::memcpy(pictures.presented.data() + row * RowBytes(), pixels + static_cast<size_t>(row) * stride,
                        RowBytes());
    }
    pictures.framePending = true;
}

// The band of window rows from the first to the last that differ from the kept picture,
// looked for from the top and from the bottom, so the rows between are not compared. Most
// frames change a few rows (a line of text, a moving sprite), and only those are taken.
RowBand ChangedBand(const uint8_t* pixels, int stride) {
    WindowScreen& screen = MainScreen();
    const uint8_t* kept = KeptPicture().data();
    auto differs = [&](int row) {
        const size_t pictureRow = static_cast<size_t>(screen.height - 1 - row);
        return std::memcmp(kept + pictureRow * RowBytes(), pixels + pictureRow * stride, RowBytes()) != 0;
    };
    RowBand band{0, screen.height - 1};
    while (!band.Empty() && !differs(band.first)) ++band.first;
    while (!band.Empty() && !differs(band.last)) --band.last;
    return band;
}

bool SaveWindowPicture(const std::string& utf8Path) {
    const WindowScreen& screen = MainScreen();
    std::vector<uint8_t> picture = ShownFrame();
    // A shot due before the window exists (a start-up message box moves the clock) has nothing
    // to write.
    if (screen.width <= 0 || picture.size() != static_cast<size_t>(screen.width) * screen.height * 3) return false;
    if (!screen.renderer) DrawWidgetsOver(picture);
    return WritePngFileAtPath(utf8Path, picture.data(), screen.width, screen.height, 3, screen.width * 3);
}

// The client area in the output's own pixels: in full screen it is the whole display, the
// picture scaled with bars beside. It is drawn again in software rather than read back from
// the window's renderer, whose drawable (GL's) may lag behind the window's new size.
bool SaveWindowScreen(const std::string& utf8Path) {
    WindowScreen& screen = MainScreen();
    if (!screen.renderer || !screen.texture) return SaveWindowPicture(utf8Path);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(screen.renderer, &width, &height);
    const std::optional<std::vector<uint8_t>> output = DrawAsShown(ShownFrame(), PictureTop(), width, height);
    return output && WritePngFileAtPath(utf8Path, output->data(), width, height, 3, width * 3);
}

SDL_Renderer* ShotRenderer() {
    WindowPictures& pictures = MainPictures();
    if (!pictures.shotRenderer) {
        SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 24, SDL_PIXELFORMAT_RGB24);
        pictures.shotRenderer = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
        if (!pictures.shotRenderer) SDL_FreeSurface(canvas);
    }
    return pictures.shotRenderer;
}

const std::vector<uint8_t>& MainWindowFrame() { return ShownFrame(); }

uint64_t MainFrameSerial() { return MainPictures().frameSerial; }

}  // namespace platform
