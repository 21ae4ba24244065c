#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "host/graphics/surfaces/dib_surface.h"
#include "include/zent/texture_clip.h"
#include "include/zent/ztdx.h"

namespace zent {

// The texture layer of the Lua scripts: 64 numbered 32-bit pictures drawn straight onto the
// screen, by the host or by the outside texture library.

constexpr int kTextureCount = 64;
constexpr int kTextureProcCount = 64;

// Top-down rows of 0xAARRGGBB pixels (B, G, R, A bytes in memory).
struct Texture {
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    bool Loaded() const { return !pixels.empty(); }
    uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

struct TextureLibrary {
    ZtdxInitializeProc initialize = nullptr;
    ZtdxFinalizeProc finalize = nullptr;
    ZtdxClearProc clear = nullptr;
    ZtdxFillProc fill = nullptr;
    ZtdxSceneProc beginScene = nullptr;
    ZtdxSceneProc endScene = nullptr;
    ZtdxSceneProc present = nullptr;
    ZtdxCreateTextureProc createTexture = nullptr;
    ZtdxDeleteTextureProc deleteTexture = nullptr;
    ZtdxBltProc blt = nullptr;
};

struct TextureLayerState {
    std::array<Texture, kTextureCount> textures;
    TextureLibrary library;
    bool dllMode = false;    // the library's Initialize said yes: it clears, fills, blits, presents
    bool sceneOpen = false;  // a scene was begun in the library and not yet ended
    bool offMode = false;    // software drawing goes to the picture being composed
    std::vector<ZtdxTextureProc> procs;  // ZTDDLL's numbered procedures
};

TextureLayerState& TextureLayer();

inline bool IsTextureNumber(int n) { return n >= 0 && n < kTextureCount; }
Texture& TextureAt(int n);  // n must be a texture number

// A w x h texture of one colour; w and h must be 1..kMaxImageSide.
void MakeFilledTexture(Texture& texture, int32_t w, int32_t h, uint32_t argb);

// Binds the outside library from "ztdx.dll", else "dll\ztdx.dll", and starts it; false when
// the game ships neither (nothing bound then).
bool BindTextureLibrary();
// Ends the library when the program ends, once, if it was bound.
void FinalizeTextureLibrary();
// Hands a texture to the library in DLL mode; nothing otherwise.
void UploadTexture(int n);

// What software drawing writes to: the window's picture, or in off mode the one being composed;
// null while that surface does not have the screen's size.
DIBSurface* TextureTarget();

enum class TextureBlend { Alpha, Add };

// Plain copy (no blending) of the clipped rectangle.
void CopyTextureRect(DIBSurface& target, const Texture& texture, TextureRect r);
// Clipped rectangle with the texel's alpha scaled by `alpha` (0..255).
void DrawTextureRect(DIBSurface& target, const Texture& texture, TextureRect r, int32_t alpha, TextureBlend blend);

struct RotatedDraw {
    int32_t centreX = 0;  // destination centre
    int32_t centreY = 0;
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t w = 0;
    int32_t h = 0;
    double xScale = 1;
    double yScale = 1;
    double degrees = 0;  // positive turns clockwise on the screen
};
void DrawTextureRotated(DIBSurface& target, const Texture& texture, const RotatedDraw& d, int32_t alpha,
                        TextureBlend blend);

struct QuadPoint {
    double x = 0;
    double y = 0;
};
// The source rectangle's top-left, top-right, bottom-left and bottom-right corners go to
// `corners` in that order.
struct QuadDraw {
    std::array<QuadPoint, 4> corners;
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t w = 0;
    int32_t h = 0;
};
void DrawTextureQuad(DIBSurface& target, const Texture& texture, const QuadDraw& d, int32_t alpha,
                     TextureBlend blend);

}  // namespace zent
