#pragma once
// A small transparent picture and a fake host sprite for the glyph library's tests.
#include <cstdint>
#include <vector>

#include "glyph/glyph_drawing.h"
#include "glyph/sprite_exports.h"

namespace glyph {

class TestCanvas {
public:
    TestCanvas(int32_t width, int32_t height)
        : width_(width), height_(height), pixels_(4 * static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

    Canvas View() { return {pixels_.data(), width_, height_}; }
    uint8_t* Data() { return pixels_.data(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const uint8_t* At(int32_t x, int32_t y) const { return &pixels_[4 * (static_cast<size_t>(y) * width_ + x)]; }
    uint8_t Alpha(int32_t x, int32_t y) const { return At(x, y)[3]; }
    bool Covered(int32_t x, int32_t y) const { return Alpha(x, y) != 0; }
    // Covered pixels of the rectangle [left, right) x [top, bottom).
    int Count(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
        int count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) count += Covered(x, y);
        return count;
    }
    int CountAll() const { return Count(0, 0, width_, height_); }
    void Fill(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
        for (size_t i = 0; i < pixels_.size(); i += 4) {
            pixels_[i] = blue;
            pixels_[i + 1] = green;
            pixels_[i + 2] = red;
            pixels_[i + 3] = alpha;
        }
    }

private:
    int32_t width_, height_;
    std::vector<uint8_t> pixels_;
};

// One host sprite slot (number 1) the library reads through its bound exports; any other
// number reads as not loaded.
struct FakeSprite {
    int32_t width = 0;  // whole image, mask columns included
    int32_t height = 0;
    int32_t cellCount = 1;
    bool maskBeside = false;
    std::vector<uint8_t> bits;  // 24-bit rows, bottom row first, padded to 4 bytes

    size_t Stride() const { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }
    // Grey level of image pixel (x, y), y counted from the top.
    void Set(int32_t x, int32_t y, uint8_t level) {
        uint8_t* p = &bits[static_cast<size_t>(height - 1 - y) * Stride() + 3 * static_cast<size_t>(x)];
        p[0] = p[1] = p[2] = level;
    }
    void Make(int32_t w, int32_t h, int32_t cells, bool mask, uint8_t level) {
        width = w;
        height = h;
        cellCount = cells;
        maskBeside = mask;
        bits.assign(Stride() * static_cast<size_t>(h), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) Set(x, y, level);
    }
};

inline FakeSprite& TheFakeSprite() {
    static FakeSprite sprite;
    return sprite;
}

inline void FakeGetSpriteDIB(int32_t sprite, DibInfo* out) {
    const FakeSprite& fake = TheFakeSprite();
    if (sprite != 1 || fake.bits.empty()) {
        out->width = 0;
        return;
    }
    *out = DibInfo{fake.width, fake.height, 0, const_cast<uint8_t*>(fake.bits.data())};
}

inline int32_t FakeGetSpriteData(int32_t sprite, int32_t* cellWidth, int32_t* height, int32_t* cellCount) {
    const FakeSprite& fake = TheFakeSprite();
    const bool loaded = sprite == 1 && !fake.bits.empty();
    *cellCount = loaded ? fake.cellCount : 1;
    *cellWidth = loaded ? fake.width / fake.cellCount / (fake.maskBeside ? 2 : 1) : 0;
    *height = loaded ? fake.height : 0;
    return *cellCount;
}

// Binds the fake exports before the library would look for the real ones.
inline void UseFakeSprites() {
    SpriteBinding() = SpriteExports{FakeGetSpriteDIB, FakeGetSpriteData, true};
    TheFakeSprite() = FakeSprite{};
}

}  // namespace glyph
