// One frame of the cross-fade over an 800 x 600 screen: the engine's kernel against a plain
// loop doing the same arithmetic without the alpha table. And one frame of the hard rule:
// the whole transition as the engine runs it against the least a plain loop does per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/transitions/effect_settings.h"
#include "host/graphics/transitions/picture_ops.h"
#include "host/graphics/transitions/transitions.h"
#include "platform/system/clock.h"
#include "tests/graphics/archive_writers.h"
#include "tests/support/bmp_writer.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct FadePictures {
    zent::DIBSurface oldPicture, newPicture, work;
    FadePictures() {
        for (zent::DIBSurface* s : {&oldPicture, &newPicture, &work}) zent::SurfaceCreateBlank(*s, kWidth, kHeight);
        const size_t bytes = static_cast<size_t>(oldPicture.desc.imageBytes);
        uint8_t* oldBits = zent::WritableBits(oldPicture.desc);
        uint8_t* newBits = zent::WritableBits(newPicture.desc);
        for (size_t i = 0; i < bytes; ++i) {
            oldBits[i] = static_cast<uint8_t>(i * 7);
            newBits[i] = static_cast<uint8_t>(i * 13 + 5);
        }
    }
};

FadePictures& Pictures() {
    static FadePictures pictures;
    return pictures;
}

void BM_CrossFadeFrame(benchmark::State& state) {
    FadePictures& p = Pictures();
    const zent::ScreenRect area{0, 0, kWidth - 1, kHeight - 1};
    int level = 1;
    for (auto _ : state) {
        zent::CrossFadeBytes(p.work, p.oldPicture, p.newPicture, area, level, level & 1);
        benchmark::DoNotOptimize(p.work.desc.bits);
        level = level % 254 + 1;
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3 / 2);
}
BENCHMARK(BM_CrossFadeFrame);

void BM_CrossFadeFramePlainLoop(benchmark::State& state) {
    FadePictures& p = Pictures();
    const size_t stride = static_cast<size_t>(zent::DibStride(24, kWidth));
    int level = 1;
    for (auto _ : state) {
        for (int row = 0; row < kHeight; ++row) {
            const size_t start = stride * static_cast<size_t>(row);
            const uint8_t* n = p.newPicture.desc.bits + start;
            const uint8_t* o = p.oldPicture.desc.bits + start;
            uint8_t* out = zent::WritableBits(p.work.desc) + start;
            for (int i = level & 1; i < kWidth * 3; i += 2) {
                out[i] = static_cast<uint8_t>(n[i] * level / 255 + o[i] * (255 - level) / 255);
            }
        }
        benchmark::DoNotOptimize(p.work.desc.bits);
        level = level % 254 + 1;
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 3 / 2);
}
BENCHMARK(BM_CrossFadeFramePlainLoop);

// The rule's grey level at a pixel: a diagonal sweep broken up by a fine pattern, so that
// each frame's pixels lie scattered over the whole screen.
int RuleLevel(int x, int y) { return ((x + y) * 255 / (kWidth + kHeight) + (x * 7 + y * 13) % 17) % 256; }

// The engine's screens at 800 x 600, old and new pictures as in the cross-fade, a rule image
// in a game folder and the virtual clock, so that the transition shows every threshold once.
struct HardRuleScene {
    zent::test::TempGameFolder folder;
    HardRuleScene() {
        platform::UseVirtualClock(true);
        zent::Screen().width = kWidth;
        zent::Screen().height = kHeight;
        zent::RecreateScreenSurfaces();
        zent::test::BmpSpec rule;
        rule.width = kWidth;
        rule.height = kHeight;
        rule.pixel = [](int x, int y) { return static_cast<uint32_t>(RuleLevel(x, y)) * 0x010101u; };
        folder.Write("rule.bmp", zent::test::MakeBmp(rule));
    }
};

constexpr int kHardRuleFrames = 254;  // thresholds 1 .. 254, one a frame under the virtual clock
constexpr int32_t kHardRuleMs = 256 * 10;

void BM_HardRuleFrame(benchmark::State& state) {
    static HardRuleScene scene;
    FadePictures& p = Pictures();
    for (auto _ : state) {
        zent::PlaceWhole(zent::Screens().screen, p.oldPicture, 0, 0);
        zent::PlaceWhole(zent::Screens().newPicture, p.newPicture, 0, 0);
        zent::RunTransition("rule.bmp", zent::kEffectRuleHard, kHardRuleMs, nullptr);
        benchmark::DoNotOptimize(zent::Screens().screen.desc.bits);
    }
    state.counters["frames"] = kHardRuleFrames;
    state.SetItemsProcessed(state.iterations() * kHardRuleFrames);
}
BENCHMARK(BM_HardRuleFrame)->Unit(benchmark::kMillisecond);

// The least work of the same frames: the levels read once, then each frame scans them and
// copies the pixels its threshold reached. No picture is loaded or shown.
void BM_HardRuleFramePlainScan(benchmark::State& state) {
    FadePictures& p = Pictures();
    const size_t stride = static_cast<size_t>(zent::DibStride(24, kWidth));
    std::vector<uint8_t> levels(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) levels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(RuleLevel(x, y));
    for (auto _ : state) {
        uint8_t* out = zent::WritableBits(p.work.desc);
        const uint8_t* in = p.newPicture.desc.bits;
        for (int threshold = 1; threshold <= kHardRuleFrames; ++threshold) {
            for (int y = 0; y < kHeight; ++y) {
                const uint8_t* rowLevels = levels.data() + static_cast<size_t>(y) * kWidth;
                const size_t row = stride * static_cast<size_t>(kHeight - 1 - y);
                for (int x = 0; x < kWidth; ++x) {
                    if (rowLevels[x] != threshold && !(threshold == 1 && rowLevels[x] == 0)) continue;
                    for (int c = 0; c < 3; ++c) out[row + 3 * x + c] = in[row + 3 * x + c];
                }
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["frames"] = kHardRuleFrames;
    state.SetItemsProcessed(state.iterations() * kHardRuleFrames);
}
BENCHMARK(BM_HardRuleFramePlainScan)->Unit(benchmark::kMillisecond);

}  // namespace
