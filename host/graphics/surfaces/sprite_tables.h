#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

constexpr int kSpriteCount = 1000;
constexpr int kSprite2Count = 256;
constexpr size_t kSprite2NameSize = 256;

// The numbered sprites 0..999 with their screen positions.
struct SpriteTable {
    std::array<DIBSurface, kSpriteCount> surfaces;
    std::array<int32_t, kSpriteCount> x{};
    std::array<int32_t, kSpriteCount> y{};
    std::array<int32_t, kSpriteCount> visible{};
};

// A rotatable, scalable sprite; its surface's alpha is the sprite's alpha.
struct Sprite2 {
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t scaleX = 0;  // percent
    int32_t scaleY = 0;
    int32_t rotation = 0;  // degrees
    char name[kSprite2NameSize] = {};  // the tag; an empty name is never drawn
    int32_t visible = 0;
    int32_t blendOp = 0;  // 0 normal, 1 additive, 2 subtractive
    DIBSurface surface;
};

SpriteTable& Sprites();
std::array<Sprite2, kSprite2Count>& Sprite2Table();

inline bool IsSpriteNumber(int n) { return n >= 0 && n < kSpriteCount; }
inline bool IsSprite2Number(int n) { return n >= 0 && n < kSprite2Count; }

// Whether (x, y), counted from the top-left corner of the current cell, is transparent by the
// surface's mode. Only 24-bit and 8-bit surfaces are tested (others answer false); a point
// outside the visible cell, or a current cell outside the image, is transparent.
bool SurfaceIsTransparentAt(const DIBSurface& surface, int x, int y);

// Index into `buttonSprites` of the sprite button under the screen point, the later button
// winning where they overlap; -1 for none and for the point (-1, -1). With
// `testTransparency` a button is not hit where its sprite's pixel is transparent.
int SpriteButtonHitTest(std::span<const int32_t> buttonSprites, bool testTransparency, int x, int y);

}  // namespace zent
