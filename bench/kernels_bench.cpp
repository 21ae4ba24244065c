// Effect kernels on an 800 x 600 screen-sized buffer: the separable blur (also at 400 x 300
// and 1600 x 1200) and a blend, each beside a plain single-threaded loop doing the same
// arithmetic, then level kernels, "oil" and a blend on a small sprite. The kernels run with
// every core and with one ("threads" 0 and 1); those with a plain loop report how many times
// faster than it they are in the same run ("x_plain"). Where OpenCV is installed, the blur
// also reports its best time and OpenCV's Gaussian blur's on the same picture ("kernel_ms",
// "opencv_ms") and how many times as long it takes ("ratio_to_opencv").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/best_time.h"
#include "bench/opencv_gauss.h"
#include "layer/effects/kernels/blend_modes.h"
#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/levels_palettes.h"
#include "layer/effects/kernels/painterly.h"

namespace {

using namespace zent::kernels;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kStride = Stride24(kWidth);

std::vector<uint8_t> NoiseImage(uint32_t seed, int32_t stride = kStride, int32_t height = kHeight) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stride) * height + 1);
  for (auto& byte : bytes) {
    seed = seed * 214013u + 2531011u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// The size of the picture a blur benchmark works on: its second argument is the width, the
// height three quarters of it.
struct PictureSize {
  int32_t width = kWidth;
  int32_t height = kHeight;
  int32_t Stride() const { return Stride24(width); }
  int64_t Pixels() const { return int64_t{width} * height; }
};

PictureSize SizeOf(const benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(1));
  return {width, width * 3 / 4};
}

FilterTarget ScreenTarget(std::vector<uint8_t>& pixels, const uint8_t* areaMask = nullptr, PictureSize size = {}) {
  return {pixels.data(), size.Stride(), areaMask, {0, size.width - 1, size.height},
          {0, size.width - 1, 0, size.height - 1}, 0.8f};
}

// Rounds of work timed on the wall clock, for the ratio the kernel benchmarks report.
template <class Work>
double SecondsFor(int rounds, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    work();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `kernel` as the benchmark (with the thread count of the argument: 0 = every core, 1 = one
// core), then the plain loop and the kernel again for the same rounds, and reports pixels a
// second and how many times faster than the plain loop the kernel is.
template <class Kernel, class Plain>
void MeasureAgainstPlain(benchmark::State& state, Kernel&& kernel, Plain&& plain, int64_t pixelsPerRun = kWidth * kHeight) {
  SetKernelThreadCount(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    kernel();
    benchmark::ClobberMemory();
  }
  const int rounds = static_cast<int>(std::clamp<int64_t>(state.iterations(), 3, 20));
  const double plainSeconds = SecondsFor(rounds, plain);
  const double kernelSeconds = SecondsFor(rounds, kernel);
  SetKernelThreadCount(0);
  state.counters["px/s"] =
      benchmark::Counter(static_cast<double>(pixelsPerRun), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["x_plain"] = plainSeconds / kernelSeconds;
}

// The horizontal and vertical weighted passes in one thread, pixel by pixel, without the frame.
void PlainGaussBlur(std::vector<uint8_t>& pixels, std::vector<uint8_t>& copy, const std::vector<float>& weights,
                    PictureSize size = {}) {
  const float s = 0.8f;
  const int32_t stride = size.Stride();
  auto pass = [&](const uint8_t* from, uint8_t* to, bool horizontal) {
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) {
        const int32_t pos = horizontal ? x : y;
        const int32_t last = horizontal ? size.width - 1 : size.height - 1;
        const std::ptrdiff_t step = horizontal ? 3 : stride;
        const std::ptrdiff_t centre = PixelOffset(x, y, stride);
        float sum[3] = {0, 0, 0}, weightSum = 0;
        for (int32_t k = std::max(-4, -pos); k <= std::min(4, last - pos); ++k) {
          const float w = weights[4 + k];
          for (int c = 0; c < 3; ++c) sum[c] = std::fma(w, static_cast<float>(from[centre + k * step + c]), sum[c]);
          weightSum += w;
        }
        for (int c = 0; c < 3; ++c) {
          to[centre + c] = TruncToByte(FilterStrengthMix(pixels[centre + c], sum[c] * (1.0f / weightSum), s));
        }
      }
    }
  };
  pass(pixels.data(), copy.data(), true);
  pass(copy.data(), pixels.data(), false);
}

#ifdef ZENT_BENCH_OPENCV
using bench::OpenCvGaussBlur;
using bench::SetOpenCvThreadCount;

// Runs the kernel and OpenCV's blur by turns with the argument's thread count and reports both
// best times and the kernel's over OpenCV's.
template <class Kernel>
void ReportRatioToOpenCv(benchmark::State& state, Kernel&& kernel, std::vector<uint8_t>& pixels, PictureSize size) {
  OpenCvGaussBlur reference(pixels.data(), size.width, size.height);
  SetKernelThreadCount(static_cast<int32_t>(state.range(0)));
  SetOpenCvThreadCount(state.range(0));
  const bench::PairedBest best = bench::BestByTurns(kernel, reference);
  SetKernelThreadCount(0);
  SetOpenCvThreadCount(0);
  state.counters["kernel_ms"] = 1000 * best.first;
  state.counters["opencv_ms"] = 1000 * best.second;
  state.counters["ratio_to_opencv"] = best.first / best.second;
}

void BM_GaussBlurOpenCv(benchmark::State& state) {
  const PictureSize size = SizeOf(state);
  std::vector<uint8_t> pixels = NoiseImage(1, size.Stride(), size.height);
  OpenCvGaussBlur blur(pixels.data(), size.width, size.height);
  SetOpenCvThreadCount(state.range(0));
  for (auto _ : state) {
    blur();
    benchmark::ClobberMemory();
  }
  SetOpenCvThreadCount(0);
  state.counters["px/s"] = benchmark::Counter(static_cast<double>(size.Pixels()), benchmark::Counter::kIsIterationInvariantRate);
}
#endif

// The blur's cost per pixel should not grow with the picture: a small one, the screen, and
// one four times the screen.
void BlurSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "width"})->ArgsProduct({{0, 1}, {400, kWidth, 1600}});
}
#ifdef ZENT_BENCH_OPENCV
BENCHMARK(BM_GaussBlurOpenCv)->Apply(BlurSizes)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

// The effect hands the kernels its area mask, clear where no area was set.
void BM_GaussBlurKernel(benchmark::State& state) {
  const PictureSize size = SizeOf(state);
  std::vector<uint8_t> pixels = NoiseImage(1, size.Stride(), size.height);
  std::vector<uint8_t> copy = pixels;
  const std::vector<uint8_t> clearMask(pixels.size(), 0);
  const std::vector<float> weights = GaussWeights(4);
  auto kernel = [&] { GaussBlurKernel(ScreenTarget(pixels, clearMask.data(), size), weights.data(), 4, 1); };
  MeasureAgainstPlain(state, kernel, [&] { PlainGaussBlur(pixels, copy, weights, size); }, size.Pixels());
#ifdef ZENT_BENCH_OPENCV
  ReportRatioToOpenCv(state, kernel, pixels, size);
#endif
}
BENCHMARK(BM_GaussBlurKernel)->Apply(BlurSizes)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GaussBlurPlainLoop(benchmark::State& state) {
  std::vector<uint8_t> pixels = NoiseImage(1);
  std::vector<uint8_t> copy = pixels;
  const std::vector<float> weights = GaussWeights(4);
  for (auto _ : state) {
    PlainGaussBlur(pixels, copy, weights);
    benchmark::ClobberMemory();
  }
  state.counters["px/s"] = benchmark::Counter(kWidth * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GaussBlurPlainLoop)->Unit(benchmark::kMillisecond);

BlendJob ScreenBlend(std::vector<uint8_t>& target, const std::vector<uint8_t>& source,
                     int32_t width = kWidth, int32_t height = kHeight) {
  BlendJob job;
  job.base = job.output = target.data();
  job.targetStride = job.sourceStride = Stride24(width);
  job.source = source.data();
  job.tileWidth = width;
  job.tileHeight = height;
  job.endColumn = width;
  job.endRow = height;
  job.clip = {0, width - 1, 0, height - 1};
  job.strength = 0.6f;
  return job;
}

void PlainSoftLight(std::vector<uint8_t>& target, const std::vector<uint8_t>& source) {
  const float a = 0.6f;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth * 3; ++x) {
      const std::ptrdiff_t p = static_cast<std::ptrdiff_t>(y) * kStride + x;
      const int32_t b = target[p];
      const int32_t u = source[p];
      const int32_t f = std::clamp(((255 - 2 * u) * b * b) / 65025 + (2 * b * u) / 255, 0, 255);
      target[p] = TruncToByte(StrengthMix(static_cast<float>(b), static_cast<float>(f), a));
    }
  }
}

void BM_SoftLightBlendKernel(benchmark::State& state) {
  std::vector<uint8_t> target = NoiseImage(2);
  const std::vector<uint8_t> source = NoiseImage(3);
  MeasureAgainstPlain(
      state, [&] { BlendKernel(BlendMode::kSoft, ScreenBlend(target, source)); },
      [&] { PlainSoftLight(target, source); });
}
BENCHMARK(BM_SoftLightBlendKernel)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SoftLightBlendPlainLoop(benchmark::State& state) {
  std::vector<uint8_t> target = NoiseImage(2);
  const std::vector<uint8_t> source = NoiseImage(3);
  for (auto _ : state) {
    PlainSoftLight(target, source);
    benchmark::ClobberMemory();
  }
  state.counters["px/s"] = benchmark::Counter(kWidth * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SoftLightBlendPlainLoop)->Unit(benchmark::kMillisecond);

// Times `kernel` with the thread count of the argument (0 = every core, 1 = one core).
template <class Kernel>
void MeasureKernel(benchmark::State& state, int64_t pixelsPerRun, Kernel&& kernel) {
  SetKernelThreadCount(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    kernel();
    benchmark::ClobberMemory();
  }
  SetKernelThreadCount(0);
  state.counters["px/s"] = benchmark::Counter(static_cast<double>(pixelsPerRun), benchmark::Counter::kIsIterationInvariantRate);
}

KernelFrame ScreenFrame(std::vector<uint8_t>& pixels) {
  KernelFrame frame;
  frame.pixels = pixels.data();
  frame.stride = kStride;
  frame.width = kWidth;
  frame.height = kHeight;
  frame.clip = frame.area = {0, kWidth - 1, 0, kHeight - 1};
  frame.strength = 0.8f;
  return frame;
}

// A power per channel: much arithmetic for each byte.
void BM_GammaKernel(benchmark::State& state) {
  std::vector<uint8_t> pixels = NoiseImage(4);
  MeasureKernel(state, kWidth * kHeight, [&] { GammaKernel(ScreenFrame(pixels), 150.0f); });
}
BENCHMARK(BM_GammaKernel)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A few operations per byte: the cost of sharing the work out shows most here.
void BM_InvertKernel(benchmark::State& state) {
  std::vector<uint8_t> pixels = NoiseImage(5);
  MeasureKernel(state, kWidth * kHeight, [&] { InvertKernel(ScreenFrame(pixels)); });
}
BENCHMARK(BM_InvertKernel)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A histogram over a window per pixel: rows of heavy work.
void BM_OilKernel(benchmark::State& state) {
  std::vector<uint8_t> pixels = NoiseImage(6);
  std::vector<uint8_t> copy = pixels;
  const WorkImage cellCopy{copy.data(), kStride, 0};
  MeasureKernel(state, kWidth * kHeight, [&] { OilKernel(ScreenTarget(pixels), cellCopy, 2, 20.0f); });
}
BENCHMARK(BM_OilKernel)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A 48 x 48 sprite: too little work to be worth waking other threads.
void BM_SmallSoftLightBlendKernel(benchmark::State& state) {
  constexpr int32_t kSide = 48;
  std::vector<uint8_t> target = NoiseImage(7, Stride24(kSide), kSide);
  const std::vector<uint8_t> source = NoiseImage(8, Stride24(kSide), kSide);
  MeasureKernel(state, kSide * kSide, [&] { BlendKernel(BlendMode::kSoft, ScreenBlend(target, source, kSide, kSide)); });
}
BENCHMARK(BM_SmallSoftLightBlendKernel)->ArgName("threads")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
