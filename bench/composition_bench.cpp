// A full 800 x 600 composition (background and ten alpha sprites: five opaque pictures at
// alpha 128, five with a soft mask beside them) through ComposeScreen, against a plain loop
// doing the same blends with the alpha table in the same run. Both must give the same bytes.
// The frame scene (eight masked 400 x 300 sprites) is also held against pixman drawing it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_scene.h"
#include "host/core/engine/app_context.h"
#include "host/graphics/composition/blend_rows.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/sprite_tables.h"

namespace {

using namespace zent;

// The scene of BuildScene. Its last sprite starts at x = 40 + 50 * 9 = 490 and would end at 810,
// so the composition also has to clip at the right edge.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kSprites = 10, kSpriteWidth = 320, kSpriteHeight = 240;

// Gives the surface a repeatable pattern, with the seed shifting it so that the pictures differ.
// Only the 3 * width pixel bytes of a row are written, not any padding after them.
void Fill(DIBSurface& surface, int width, int height, uint32_t seed) {
    SurfaceCreateBlank(surface, width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = WritableRow(surface, y);
        for (int i = 0; i < 3 * width; ++i) row[i] = static_cast<uint8_t>((i * 7 + y * 3 + seed * 31) & 0xFF);
    }
}

// Opaque inside an ellipse, a soft edge, clear outside: most mask pixels are 0 or 255.
int SoftMask(int x, int y) {
    // Distances are scaled so that the ellipse touches the middle of each side at d = 1. Between
    // 0.7 and 1.0 the mask rises in a straight line: d = 0.85 gives 127.
    const double dx = (x - kSpriteWidth / 2.0) / (kSpriteWidth / 2.0), dy = (y - kSpriteHeight / 2.0) / (kSpriteHeight / 2.0);
    const double d = dx * dx + dy * dy;
    return d < 0.7 ? 0 : d > 1.0 ? 255 : static_cast<int>((d - 0.7) / 0.3 * 255);
}

void BuildScene() {
    Screen().width = kWidth;
    Screen().height = kHeight;
    RecreateScreenSurfaces();
    Fill(Screens().background, kWidth, kHeight, 1);
    // Fills sprite slots 10 to 19. Odd i makes a masked sprite and even i one with a constant
    // alpha, five of each.
    for (int i = 0; i < kSprites; ++i) {
        const int n = 10 + i;
        DIBSurface& s = Sprites().surfaces[n];
        const bool masked = i % 2 == 1;
        // A masked surface is twice as wide, with the picture on the left and its mask on the
        // right. Fill covers both halves, and the loop below then replaces the right one with the
        // mask, the same value in all three channels.
        Fill(s, masked ? 2 * kSpriteWidth : kSpriteWidth, kSpriteHeight, static_cast<uint32_t>(i + 2));
        if (masked) {
            s.transMode = kTransMaskBeside;
            for (int y = 0; y < kSpriteHeight; ++y)
                for (int x = 0; x < kSpriteWidth; ++x)
                    std::memset(WritablePixel(s, kSpriteWidth + x, y), SoftMask(x, y), 3);
        } else {
            s.alpha = 128;
        }
        Sprites().x[n] = 40 + 50 * i;
        Sprites().y[n] = 30 + 30 * i;
        Sprites().visible[n] = 1;
        Scene().spriteTags.Set(n, "s" + std::to_string(n));
    }
}

// The same picture by the plain table loops: background, then sprites 19 down to 10.
void ReferenceCompose(std::vector<uint8_t>& picture) {
    const int stride = DibStride(24, kWidth);
    std::memcpy(picture.data(), Screens().background.desc.bits, picture.size());
    // Drawn from the highest number down, so sprite 10 goes on last and lies on top. Blending
    // depends on this order; another one would give different bytes.
    for (int n = 10 + kSprites - 1; n >= 10; --n) {
        const DIBSurface& s = Sprites().surfaces[n];
        const int x0 = Sprites().x[n], y0 = Sprites().y[n];
        // Clips at the right and bottom edges only, which is enough because all positions in this
        // scene are positive. The sprite at x = 490 keeps 800 - 490 = 310 of its 320 columns.
        const int width = std::min(kSpriteWidth, kWidth - x0), height = std::min(kSpriteHeight, kHeight - y0);
        for (int y = 0; y < height; ++y) {
            // Rows are stored bottom first, so screen row 0 is the last in memory. The top row of
            // sprite 10, at y = 30, lands in stored row 600 - 1 - 30 = 569.
            uint8_t* d = picture.data() + static_cast<size_t>(stride) * (kHeight - 1 - (y0 + y)) + 3 * x0;
            const uint8_t* row = s.desc.bits + SurfaceRowAddress(s.desc, y);
            if (s.transMode == kTransMaskBeside)
                reference::BlendMaskRow(d, row, row + 3 * kSpriteWidth, width);
            else
                reference::BlendAlphaRow(d, row, width, s.alpha);
        }
    }
}

// Needs the scene from BuildScene. Both benchmarks of that scene call this, and whichever runs
// first does the comparison; a difference ends the program, so no timings are reported for
// pictures that disagree.
void CheckSamePicture() {
    static bool checked = false;
    if (checked) return;
    checked = true;
    std::vector<uint8_t> plain(static_cast<size_t>(DibStride(24, kWidth)) * kHeight);
    ReferenceCompose(plain);
    ComposeScreen(nullptr);
    if (std::memcmp(plain.data(), Screens().newPicture.desc.bits, plain.size()) != 0) {
        std::fprintf(stderr, "ComposeScreen and the reference loop differ\n");
        std::abort();
    }
}

void BM_ComposeScreen(benchmark::State& state) {
    BuildScene();
    CheckSamePicture();
    for (auto _ : state) {
        ComposeScreen(nullptr);
        benchmark::DoNotOptimize(Screens().newPicture.desc.bits);
    }
    // Items are screen pixels, 480,000 a frame. BM_ReferenceLoop counts them the same way, so the
    // two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ComposeScreen)->Unit(benchmark::kMillisecond);

void BM_ReferenceLoop(benchmark::State& state) {
    BuildScene();
    CheckSamePicture();
    // Allocated once outside the loop; each pass starts by copying the background over it, so
    // nothing carries over from the previous frame.
    std::vector<uint8_t> picture(static_cast<size_t>(DibStride(24, kWidth)) * kHeight);
    for (auto _ : state) {
        ReferenceCompose(picture);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ReferenceLoop)->Unit(benchmark::kMillisecond);

void BuildFrameScene() {
    Screen().width = bench::kFrameWidth;
    Screen().height = bench::kFrameHeight;
    RecreateScreenSurfaces();
    // Hides every sprite first. This scene fills fewer slots than BuildScene, whose remaining
    // sprites would otherwise still be drawn if it ran earlier in the same process.
    for (int n = 0; n < kSpriteCount; ++n) Sprites().visible[n] = 0;
    DIBSurface& background = Screens().background;
    SurfaceCreateBlank(background, bench::kFrameWidth, bench::kFrameHeight);
    for (int y = 0; y < bench::kFrameHeight; ++y)
        for (int x = 0; x < bench::kFrameWidth; ++x) {
            const uint32_t bgr = bench::FrameBackgroundPixel(x, y);
            // Copies the three low bytes of the pixel, which on a little-endian machine leaves out
            // the unused top byte.
            std::memcpy(WritablePixel(background, x, y), &bgr, 3);
        }
    for (int i = 0; i < bench::kFrameSprites; ++i) {
        const int n = 10 + i;
        DIBSurface& s = Sprites().surfaces[n];
        // The same side-by-side layout as in BuildScene: the picture in the left half, its mask in
        // the right.
        SurfaceCreateBlank(s, 2 * bench::kFrameSpriteWidth, bench::kFrameSpriteHeight);
        s.transMode = kTransMaskBeside;
        for (int y = 0; y < bench::kFrameSpriteHeight; ++y) {
            uint8_t* row = WritableRow(s, y);
            for (int x = 0; x < bench::kFrameSpriteWidth; ++x) {
                const uint32_t bgr = bench::FrameSpritePixel(x, y);
                std::memcpy(row + 3 * x, &bgr, 3);
                std::memset(row + 3 * (bench::kFrameSpriteWidth + x), bench::FrameSpriteMask(x, y), 3);
            }
        }
        SharePixelsByKey(s.desc, "sprite");  // as the loader shares eight loads of one file
        Sprites().x[n] = bench::FrameSpriteX(i);
        Sprites().y[n] = bench::FrameSpriteY(i);
        Sprites().visible[n] = 1;
        Scene().spriteTags.Set(n, "s" + std::to_string(n));
    }
}

void BM_ComposeFrameScene(benchmark::State& state) {
    BuildFrameScene();
    for (auto _ : state) {
        ComposeScreen(nullptr);
        benchmark::DoNotOptimize(Screens().newPicture.desc.bits);
    }
    // Measured after the benchmark loop, so pixman's drawing is not in the loop's time. A ratio
    // above 1 means ComposeScreen takes longer than pixman for the frame.
    bench::PixmanFrame pixman;
    const double reference = pixman.SecondsPerFrame();
    const double ours = bench::BestSecondsPerRun([] { ComposeScreen(nullptr); });
    state.counters["pixman_ms"] = 1000 * reference;
    state.counters["ratio_to_pixman"] = ours / reference;
}
BENCHMARK(BM_ComposeFrameScene)->Unit(benchmark::kMillisecond);

// Pixman drawing alone, as a benchmark of its own. The frame object is made before the loop, so
// its setup is not timed.
void BM_PixmanFrameScene(benchmark::State& state) {
    bench::PixmanFrame pixman;
    for (auto _ : state) {
        pixman.Draw();
        benchmark::DoNotOptimize(pixman.Target());
    }
}
BENCHMARK(BM_PixmanFrameScene)->Unit(benchmark::kMillisecond);

}  // namespace
