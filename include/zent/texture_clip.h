#pragma once
#include <cstdint>

namespace zent {

// A copy of the w x h area at (sx, sy) of a texture to (dx, dy) of a screen.
struct TextureRect {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t sx = 0;
    int32_t sy = 0;
};

// Cuts the copy to what lies on both the screen and the texture; false when nothing does.
// Shared by the host's drawing and the outside texture library, so both clip alike.
inline bool ClipTextureRect(TextureRect& r, int32_t screenWidth, int32_t screenHeight, int32_t textureWidth,
                            int32_t textureHeight) {
    if (r.dx >= screenWidth || r.dy >= screenHeight || r.sx >= textureWidth || r.sy >= textureHeight) return false;
    // A negative start on either side moves both starts together, so pixels stay paired.
    const int32_t leftCut = r.dx < 0 || r.sx < 0 ? -(r.dx < r.sx ? r.dx : r.sx) : 0;
    const int32_t topCut = r.dy < 0 || r.sy < 0 ? -(r.dy < r.sy ? r.dy : r.sy) : 0;
    r.w -= leftCut, r.dx += leftCut, r.sx += leftCut;
    r.h -= topCut, r.dy += topCut, r.sy += topCut;
    if (r.dx + r.w > screenWidth) r.w = screenWidth - r.dx;
    if (r.dy + r.h > screenHeight) r.h = screenHeight - r.dy;
    if (r.sx + r.w > textureWidth) r.w = textureWidth - r.sx;
    if (r.sy + r.h > textureHeight) r.h = textureHeight - r.sy;
    return r.w > 0 && r.h > 0;
}

}  // namespace zent
