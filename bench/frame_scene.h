#pragma once
// The frame the engine's composition is held against: an 800 x 600 background and eight
// 400 x 300 sprites with a soft elliptic mask (opaque middle, soft rim, clear corners), each
// 50 pixels right and 40 down from the one before (wrapping round inside larger screens for
// more sprites). PixmanFrame draws the same frame the way the best-known software compositor
// does it (copy, then premultiplied OVER per sprite), at any screen size and sprite count.
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "bench/best_time.h"

namespace bench {

constexpr int kFrameWidth = 800, kFrameHeight = 600;
constexpr int kFrameSprites = 8, kFrameSpriteWidth = 400, kFrameSpriteHeight = 300;

inline int FrameSpriteX(int i, int screenWidth = kFrameWidth) { return 50 * i % (screenWidth - kFrameSpriteWidth + 1); }
inline int FrameSpriteY(int i, int screenHeight = kFrameHeight) { return 40 * i % (screenHeight - kFrameSpriteHeight + 1); }

// 0 opaque .. 255 clear, as the engine's masks count.
inline int FrameSpriteMask(int x, int y) {
    const double dx = (x - kFrameSpriteWidth / 2.0) / (kFrameSpriteWidth / 2.0);
    const double dy = (y - kFrameSpriteHeight / 2.0) / (kFrameSpriteHeight / 2.0);
    const double d = dx * dx + dy * dy;
    return d < 0.7 ? 0 : d > 1.0 ? 255 : static_cast<int>((d - 0.7) / 0.3 * 255);
}

// B, G, R of the pictures.
inline uint32_t FrameBackgroundPixel(int x, int y) {
    return static_cast<uint32_t>((x * 7 + y) & 0xFF) | static_cast<uint32_t>((y * 3) & 0xFF) << 8 |
           static_cast<uint32_t>((x + y) & 0xFF) << 16;
}
inline uint32_t FrameSpritePixel(int x, int y) {
    return static_cast<uint32_t>((x * 5) & 0xFF) | static_cast<uint32_t>((y * 2) & 0xFF) << 8 | 128u << 16;
}

class PixmanFrame {
public:
    explicit PixmanFrame(int width = kFrameWidth, int height = kFrameHeight, int sprites = kFrameSprites)
        : width_(width), height_(height), sprites_(sprites), background_(Pixels(width, height)), target_(background_.size()) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) background_[y * width + x] = 0xFF000000u | FrameBackgroundPixel(x, y);
        sprite_ = Pixels(kFrameSpriteWidth, kFrameSpriteHeight);
        for (int y = 0; y < kFrameSpriteHeight; ++y)
            for (int x = 0; x < kFrameSpriteWidth; ++x) sprite_[y * kFrameSpriteWidth + x] = Premultiplied(x, y);
        backgroundImage_ = Image(PIXMAN_x8r8g8b8, width, height, background_);
        spriteImage_ = Image(PIXMAN_a8r8g8b8, kFrameSpriteWidth, kFrameSpriteHeight, sprite_);
        targetImage_ = Image(PIXMAN_x8r8g8b8, width, height, target_);
    }
    ~PixmanFrame() {
        pixman_image_unref(backgroundImage_);
        pixman_image_unref(spriteImage_);
        pixman_image_unref(targetImage_);
    }
    PixmanFrame(const PixmanFrame&) = delete;
    PixmanFrame& operator=(const PixmanFrame&) = delete;

    void Draw() {
        pixman_image_composite32(PIXMAN_OP_SRC, backgroundImage_, nullptr, targetImage_, 0, 0, 0, 0, 0, 0, width_, height_);
        for (int i = sprites_ - 1; i >= 0; --i)
            pixman_image_composite32(PIXMAN_OP_OVER, spriteImage_, nullptr, targetImage_, 0, 0, 0, 0, FrameSpriteX(i, width_),
                                     FrameSpriteY(i, height_), kFrameSpriteWidth, kFrameSpriteHeight);
    }

    const uint32_t* Target() const { return target_.data(); }

    double SecondsPerFrame() {
        return BestSecondsPerRun([this] { Draw(); });
    }
    // Processor time, which a busy machine disturbs less than the wall clock.
    double CpuSecondsPerFrame() {
        return BestCpuSecondsPerRun([this] { Draw(); });
    }

private:
    static std::vector<uint32_t> Pixels(int width, int height) { return std::vector<uint32_t>(static_cast<size_t>(width) * height); }

    static uint32_t Premultiplied(int x, int y) {
        const uint32_t a = 255u - static_cast<uint32_t>(FrameSpriteMask(x, y)), c = FrameSpritePixel(x, y);
        auto scale = [a](uint32_t v) { return (v * a + 127) / 255; };
        return a << 24 | scale(c >> 16 & 0xFF) << 16 | scale(c >> 8 & 0xFF) << 8 | scale(c & 0xFF);
    }

    static pixman_image_t* Image(pixman_format_code_t format, int width, int height, std::vector<uint32_t>& pixels) {
        return pixman_image_create_bits(format, width, height, pixels.data(), width * 4);
    }

    int width_, height_, sprites_;
    std::vector<uint32_t> background_, sprite_, target_;
    pixman_image_t* backgroundImage_ = nullptr;
    pixman_image_t* spriteImage_ = nullptr;
    pixman_image_t* targetImage_ = nullptr;
};

}  // namespace bench
