#pragma once
// Pictures made by code for the blit and composition tests, and a small-screen fixture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/layer_plugins.h"
#include "host/graphics/surfaces/sprite_tables.h"

namespace zent::test {

using PixelFunction = std::function<uint32_t(int x, int y)>;  // 0xRRGGBB, y from the top

inline void SetPixel(DIBSurface& surface, int x, int y, uint32_t rgb) {
    uint8_t* p = WritablePixel(surface, x, y);
    p[0] = static_cast<uint8_t>(rgb), p[1] = static_cast<uint8_t>(rgb >> 8), p[2] = static_cast<uint8_t>(rgb >> 16);
}

inline uint32_t Pixel(const DIBSurface& surface, int x, int y) {
    const uint8_t* p = surface.desc.bits + SurfaceRowAddress(surface.desc, y) + 3 * static_cast<size_t>(x);
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// A 24-bit picture of the given size, painted by `pixel`.
inline void Paint(DIBSurface& surface, int width, int height, const PixelFunction& pixel) {
    SurfaceCreateBlank(surface, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(surface, x, y, pixel(x, y));
}

inline PixelFunction Solid(uint32_t rgb) {
    return [rgb](int, int) { return rgb; };
}

// A picture in transparency mode 1: `image` on the left half, the grey mask `mask` (0..255,
// 0 opaque) on the right.
inline void PaintMasked(DIBSurface& surface, int width, int height, const PixelFunction& image,
                        const std::function<int(int x, int y)>& mask) {
    Paint(surface, 2 * width, height, [&](int x, int y) {
        if (x < width) return image(x, y);
        const auto m = static_cast<uint32_t>(mask(x - width, y));
        return m << 16 | m << 8 | m;
    });
    surface.transMode = kTransMaskBeside;
}

// A screen of `width` x `height` with black surfaces and every composition setting, sprite,
// standing image and overlay at its start.
class SmallScreenTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 8, kHeight = 6;

    void SetUp() override { UseScreen(kWidth, kHeight); }

    void TearDown() override {
        ForgetScene();
        Screen() = ScreenGeometry{};
        RecreateScreenSurfaces();
    }

    static void UseScreen(int width, int height) {
        ForgetScene();
        Screen().width = width;
        Screen().height = height;
        RecreateScreenSurfaces();
    }

    static void ForgetScene() {
        Composition() = CompositionState{};
        Dirty() = DirtyRect{};
        SpriteTable& sprites = Sprites();
        for (int n = 0; n < kSpriteCount; ++n) {
            SurfaceReset(sprites.surfaces[n]);
            sprites.x[n] = sprites.y[n] = sprites.visible[n] = 0;
        }
        for (Sprite2& sprite : Sprite2Table()) {
            SurfaceReset(sprite.surface);
            sprite.name[0] = '\0';
            sprite.visible = 0;
        }
        SceneState& scene = Scene();
        for (size_t n = 0; n < kSpriteCount; ++n) scene.spriteTags.Set(n, "");
        for (StandingImage& image : scene.standing) {
            SurfaceReset(image.surface);
            image.tag[0] = '\0';
        }
        OverlayState& overlays = Overlays();
        overlays.bars.fill(BarSlot{});
        overlays.numbers.fill(NumberSlot{});
        for (LayerPluginRecord& layer : LayerPlugins()) layer = LayerPluginRecord{};
    }

    // Sprite n, visible, at (x, y) with the tag "t<n>"; the caller paints its surface.
    static DIBSurface& ShowSprite(int n, int x, int y) {
        Sprites().x[n] = x;
        Sprites().y[n] = y;
        Sprites().visible[n] = 1;
        Scene().spriteTags.Set(n, "t" + std::to_string(n));
        return Sprites().surfaces[n];
    }

    static DIBSurface& ShowStanding(int position, int x, int y) {
        StandingImage& image = Scene().standing[position];
        image.x = x;
        image.y = y;
        std::snprintf(image.tag, kTagTextSize, "man%d.bmp", position);
        return image.surface;
    }

    static void PaintBackground(uint32_t rgb) { Paint(Screens().background, Screen().width, Screen().height, Solid(rgb)); }

    // Fills the new picture with a colour no step draws, to see which pixels a compose rebuilt.
    static void MarkNewPicture(uint32_t rgb = 0x5A5A5A) {
        Paint(Screens().newPicture, Screen().width, Screen().height, Solid(rgb));
    }

    static uint32_t Composed(int x, int y) { return Pixel(Screens().newPicture, x, y); }
};

}  // namespace zent::test
