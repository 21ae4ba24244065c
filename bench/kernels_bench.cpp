// Effect kernels on an 800 x 600 screen-sized buffer: the separable blur and a blend, each
// beside a plain single-threaded loop doing the same arithmetic.
#include <benchmark/benchmark.h>

#include <vector>

#include "layer/effects/kernels/blend_modes.h"
#include "layer/effects/kernels/blur.h"

namespace {

using namespace zent::kernels;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kStride = Stride24(kWidth);

std::vector<uint8_t> NoiseImage(uint32_t seed) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(kStride) * kHeight + 1);
  for (auto& byte : bytes) {
    seed = seed * 214013u + 2531011u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

FilterTarget ScreenTarget(std::vector<uint8_t>& pixels) {
  return {pixels.data(), kStride, nullptr, {0, kWidth - 1, kHeight}, {0, kWidth - 1, 0, kHeight - 1}, 0.8f};
}

void BM_GaussBlurKernel(benchmark::State& state) {
  std::vector<uint8_t> pixels = NoiseImage(1);
  std::vector<uint8_t> copy = pixels;
  const std::vector<float> weights = GaussWeights(4);
  const WorkImage cellCopy{copy.data(), kStride, 0};
  for (auto _ : state) {
    GaussHorizontalKernel(ScreenTarget(pixels), cellCopy, weights.data(), 4, 1);
    GaussVerticalKernel(ScreenTarget(pixels), cellCopy, weights.data(), 4, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GaussBlurKernel)->Unit(benchmark::kMillisecond);

// The same horizontal and vertical weighted passes in one thread, without the frame.
void BM_GaussBlurPlainLoop(benchmark::State& state) {
  std::vector<uint8_t> pixels = NoiseImage(1);
  std::vector<uint8_t> copy = pixels;
  const std::vector<float> weights = GaussWeights(4);
  const float s = 0.8f;
  auto pass = [&](const uint8_t* from, uint8_t* to, bool horizontal) {
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t pos = horizontal ? x : y;
        const int32_t last = horizontal ? kWidth - 1 : kHeight - 1;
        const std::ptrdiff_t step = horizontal ? 3 : kStride;
        const std::ptrdiff_t centre = PixelOffset(x, y, kStride);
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
  for (auto _ : state) {
    pass(pixels.data(), copy.data(), true);
    pass(copy.data(), pixels.data(), false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GaussBlurPlainLoop)->Unit(benchmark::kMillisecond);

BlendJob ScreenBlend(std::vector<uint8_t>& target, const std::vector<uint8_t>& source) {
  BlendJob job;
  job.base = job.output = target.data();
  job.targetStride = job.sourceStride = kStride;
  job.source = source.data();
  job.tileWidth = kWidth;
  job.tileHeight = kHeight;
  job.endColumn = kWidth;
  job.endRow = kHeight;
  job.clip = {0, kWidth - 1, 0, kHeight - 1};
  job.strength = 0.6f;
  return job;
}

void BM_SoftLightBlendKernel(benchmark::State& state) {
  std::vector<uint8_t> target = NoiseImage(2);
  const std::vector<uint8_t> source = NoiseImage(3);
  for (auto _ : state) {
    BlendKernel(BlendMode::kSoft, ScreenBlend(target, source));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoftLightBlendKernel)->Unit(benchmark::kMillisecond);

void BM_SoftLightBlendPlainLoop(benchmark::State& state) {
  std::vector<uint8_t> target = NoiseImage(2);
  const std::vector<uint8_t> source = NoiseImage(3);
  const float a = 0.6f;
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth * 3; ++x) {
        const std::ptrdiff_t p = static_cast<std::ptrdiff_t>(y) * kStride + x;
        const int32_t b = target[p];
        const int32_t u = source[p];
        const int32_t f = std::clamp(((255 - 2 * u) * b * b) / 65025 + (2 * b * u) / 255, 0, 255);
        target[p] = TruncToByte(StrengthMix(static_cast<float>(b), static_cast<float>(f), a));
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoftLightBlendPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
