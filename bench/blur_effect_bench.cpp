// The blur effect as a game runs it: the plug-in's command "[5]gauss" on a sprite of 400 x 300,
// 800 x 600 and 1600 x 1200, the workers as the plug-in chooses them, beside OpenCV's Gaussian
// blur of the same picture limited to the same processors. "one core" pins the process's
// thread to one processor (as `taskset` would) and gives OpenCV one thread; "all cores" leaves
// both every processor the process may use. Each reports the effect's best time, OpenCV's, and
// how many times as long the effect takes ("ratio_to_opencv"). Without OpenCV only the
// effect's time is reported.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/best_time.h"
#include "bench/opencv_gauss.h"
#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/effect_state.h"
#include "layer/shell/message_command.h"
#include "layer/shell/plugin_bindings.h"

namespace {

// The one sprite the stand-in host holds: a 24-bit picture of noise, bottom row first.
struct BenchSprite {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;
};

BenchSprite& Sprite() {
    static BenchSprite sprite;
    return sprite;
}

int SpriteData(int, int* cellWidth, int* height, int* cellCount) {
    *cellWidth = Sprite().width;
    *height = Sprite().height;
    *cellCount = 1;
    return 1;
}

void SpriteDib(int, DibInfo* out) { *out = DibInfo{Sprite().width, Sprite().height, 0, Sprite().bits.data()}; }

int IgnoreLua(const char*) { return 1; }

void BindStandInHost(int32_t width, int32_t height) {
    BenchSprite& sprite = Sprite();
    sprite = {width, height,
              std::vector<uint8_t>(static_cast<std::size_t>(zent::kernels::Stride24(width)) * height + 1)};
    uint32_t seed = 1;
    for (uint8_t& byte : sprite.bits) {
        seed = seed * 214013u + 2531011u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    zent::morrow::PluginBindings& bindings = zent::morrow::Bindings();
    bindings = zent::morrow::PluginBindings{};
    bindings.getSpriteData = SpriteData;
    bindings.getSpriteDIB = SpriteDib;
    bindings.doString = IgnoreLua;
    bindings.screenWidth = 800;
    bindings.screenHeight = 600;
    bindings.screenStride = zent::kernels::Stride24(800);
    zent::morrow::EffectStateRecord() = zent::morrow::EffectStates{};
    zent::morrow::AppendEffectState();
    zent::morrow::AppendEffectState();
}

void RunGaussEffect() {
    int returnValue = 0;
    Message("[5]gauss", &returnValue, nullptr);
    benchmark::ClobberMemory();
}

// Pins the calling thread to the first processor it may use while it lives.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof allowed_, &allowed_);
        int32_t first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed_)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof allowed_, &allowed_); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t allowed_{};
};

// First argument: 1 for one core, 0 for all; second: the width, the height three quarters of it.
void BM_GaussEffect(benchmark::State& state) {
    const bool oneCore = state.range(0) == 1;
    const auto width = static_cast<int32_t>(state.range(1));
    BindStandInHost(width, width * 3 / 4);
    std::optional<OneProcessor> pinned;
    if (oneCore) pinned.emplace();
    for (auto _ : state) RunGaussEffect();
#ifdef ZENT_BENCH_OPENCV
    std::vector<uint8_t> picture = Sprite().bits;
    bench::OpenCvGaussBlur reference(picture.data(), width, width * 3 / 4);
    bench::SetOpenCvThreadCount(oneCore ? 1 : 0);
    const bench::PairedBest best = bench::BestByTurns(RunGaussEffect, reference);
    bench::SetOpenCvThreadCount(0);
    state.counters["effect_ms"] = 1000 * best.first;
    state.counters["opencv_ms"] = 1000 * best.second;
    state.counters["ratio_to_opencv"] = best.first / best.second;
#endif
    state.counters["workers"] = zent::kernels::KernelThreadCount();
}
BENCHMARK(BM_GaussEffect)
    ->ArgNames({"one_core", "width"})
    ->ArgsProduct({{1, 0}, {400, 800, 1600}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
