// One frame of the cross-fade over an 800 x 600 screen: the engine's kernel against a plain
// loop doing the same arithmetic without the alpha table.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/transitions/picture_ops.h"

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

}  // namespace
