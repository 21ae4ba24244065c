// The texture library the engine binds as "ztdx.dll": it keeps its own copies of the textures
// and draws them onto the very picture the engine's window shows, found through the engine's
// exports, so its drawing and the engine's own texture drawing land in one picture, in order.
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <vector>

#include "include/zent/texture_clip.h"
#include "include/zent/ztdx.h"

#define ZTDX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kTextures = 64;

struct LibraryTexture {
    std::vector<uint32_t> pixels;  // top row first, B, G, R, A bytes
    int width = 0;
    int height = 0;
};

struct Library {
    decltype(&ZentGetDestDIB) getDest = nullptr;
    void (*refreshWindow)() = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    std::array<LibraryTexture, kTextures> textures;
};

Library& State() {
    static Library library;
    return library;
}

bool IsTexture(int number) { return number >= 0 && number < kTextures; }

// The picture to draw on, when the engine has one of the size it told us.
bool Screen(DibInfo& screen) {
    const Library& lib = State();
    if (!lib.getDest) return false;
    lib.getDest(&screen);
    return screen.bits && screen.width == lib.screenWidth && screen.height == lib.screenHeight;
}

uint8_t* PixelOf(const DibInfo& screen, int x, int y) {
    const size_t stride = (static_cast<size_t>(screen.width) * 3 + 3) & ~size_t{3};
    return static_cast<uint8_t*>(screen.bits) + stride * static_cast<size_t>(screen.height - 1 - y) + 3 * size_t(x);
}

void FillArea(int left, int top, int right, int bottom, uint8_t red, uint8_t green, uint8_t blue) {
    DibInfo screen{};
    if (!Screen(screen)) return;
    left = left < 0 ? 0 : left, top = top < 0 ? 0 : top;
    right = right > screen.width ? screen.width : right, bottom = bottom > screen.height ? screen.height : bottom;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            uint8_t* p = PixelOf(screen, x, y);
            p[0] = blue, p[1] = green, p[2] = red;
        }
}

}  // namespace

// The engine's exports live in the running program; without them there is nothing to draw on.
ZTDX_EXPORT int Initialize(void*, int screenWidth, int screenHeight) {
    Library& lib = State();
    void* program = dlopen(nullptr, RTLD_LAZY);
    if (!program) return 0;
    lib.getDest = reinterpret_cast<decltype(lib.getDest)>(dlsym(program, "ZentGetDestDIB"));
    lib.refreshWindow = reinterpret_cast<void (*)()>(dlsym(program, "ZentRefreshWindow"));
    dlclose(program);
    lib.screenWidth = screenWidth;
    lib.screenHeight = screenHeight;
    return lib.getDest && lib.refreshWindow && screenWidth > 0 && screenHeight > 0 ? 1 : 0;
}

ZTDX_EXPORT void Finalize() {
    Library& lib = State();
    for (LibraryTexture& texture : lib.textures) texture = LibraryTexture{};
    lib.getDest = nullptr;
    lib.refreshWindow = nullptr;
}

ZTDX_EXPORT void Clear(int, int, int) { FillArea(0, 0, State().screenWidth, State().screenHeight, 0, 0, 0); }

ZTDX_EXPORT void Fill(int left, int top, int right, int bottom, int red, int green, int blue) {
    FillArea(left, top, right, bottom, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
             static_cast<uint8_t>(blue));
}

// Drawing goes straight to the picture, so a scene needs no buffer of its own.
ZTDX_EXPORT void BeginScene() {}
ZTDX_EXPORT void EndScene() {}

ZTDX_EXPORT void Present() {
    if (State().refreshWindow) State().refreshWindow();
}

ZTDX_EXPORT void CreateTexture(int number, int width, int height, const uint32_t* pixels) {
    if (!IsTexture(number) || !pixels || width <= 0 || height <= 0) return;
    LibraryTexture& texture = State().textures[static_cast<size_t>(number)];
    texture.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    texture.width = width;
    texture.height = height;
}

ZTDX_EXPORT void DeleteTexture(int number) {
    if (IsTexture(number)) State().textures[static_cast<size_t>(number)] = LibraryTexture{};
}

// A plain copy, no blending: the texels' alpha is not looked at.
ZTDX_EXPORT void Blt(int number, int dx, int dy, int width, int height, int sx, int sy) {
    DibInfo screen{};
    if (!IsTexture(number) || !Screen(screen)) return;
    const LibraryTexture& texture = State().textures[static_cast<size_t>(number)];
    zent::TextureRect r{dx, dy, width, height, sx, sy};
    if (texture.pixels.empty() || !zent::ClipTextureRect(r, screen.width, screen.height, texture.width, texture.height))
        return;
    for (int y = 0; y < r.h; ++y) {
        const uint32_t* from = &texture.pixels[size_t(r.sy + y) * size_t(texture.width) + size_t(r.sx)];
        uint8_t* to = PixelOf(screen, r.dx, r.dy + y);
        for (int x = 0; x < r.w; ++x, to += 3) {
            const uint32_t texel = from[x];
            to[0] = static_cast<uint8_t>(texel), to[1] = static_cast<uint8_t>(texel >> 8),
            to[2] = static_cast<uint8_t>(texel >> 16);
        }
    }
}
