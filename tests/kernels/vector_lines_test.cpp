#include <gtest/gtest.h>

#include <vector>

#include "layer/effects/kernels/blend_modes.h"
#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/vector_lines.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels {
namespace {

using testing::TestImage;

std::vector<uint8_t> Noise(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes) {
    seed = seed * 214013u + 2531011u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// Strengths outside 0 .. 1 push results past both ends of the byte.
constexpr float kStrengths[] = {1.0f, 0.8f, 0.37f, 0.0f, -0.5f, 1.7f};

TEST(VectorLines, WeightedLineMatchesThePlainLoopByteForByte) {
  if (!VectorLinesAvailable()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  const std::vector<float> weights = GaussWeights(7);
  const std::vector<uint8_t> samples = Noise(4096, 11);
  const std::vector<uint8_t> before = Noise(200, 12);
  for (const int32_t radius : {0, 1, 4, 7}) {
    for (const std::ptrdiff_t sampleStep : {3, 6, 101}) {
      for (const float s : kStrengths) {
        for (const int32_t count : {0, 5, 8, 31, 32, 45, 100}) {
          WeightedLine line;
          line.centre = samples.data() + 7 * 101;
          line.sampleStep = sampleStep;
          line.weights = weights.data() + 7;
          line.radius = radius;
          line.scale = 1.0f / 3.3f;
          line.before = before.data();
          line.strength = s;
          line.count = count;
          std::vector<uint8_t> plain(count + 1, 7);
          std::vector<uint8_t> vector(count + 1, 7);
          line.out = plain.data();
          WeightedLinePlain(line);
          line.out = vector.data();
          WeightedLineVector(line);
          ASSERT_EQ(plain, vector) << radius << " " << sampleStep << " " << s << " " << count;
        }
      }
    }
  }
}

TEST(VectorLines, SoftLightMatchesThePlainLoopForEveryPairOfBytes) {
  if (!VectorLinesAvailable()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  std::vector<uint8_t> lower(65536 + 3);
  std::vector<uint8_t> upper(65536 + 3);
  for (int i = 0; i < 65536; ++i) {
    lower[i] = static_cast<uint8_t>(i >> 8);
    upper[i] = static_cast<uint8_t>(i);
  }
  for (const float s : kStrengths) {
    BlendLine line;
    line.lower = lower.data();
    line.upper = upper.data();
    line.count = 65536 + 3;  // the last three through the tail
    line.strength = s;
    std::vector<uint8_t> plain(line.count);
    line.out = plain.data();
    SoftLightLinePlain(line);
    std::vector<uint8_t> inPlace = lower;  // the kernel's usual case: output over the lower layer
    line.lower = line.out = inPlace.data();
    SoftLightLineVector(line);
    ASSERT_EQ(plain, inPlace) << s;
  }
}

// "gauss" pixel by pixel as the kernel rules put it: taps cut at the cell's sides, weights
// normalised by those taken, the filter mix against the untouched pixel, locked pixels left.
void PlainGaussPass(TestImage& image, const WorkImage& copy, const float* weights, int32_t radius,
                    int32_t step, bool horizontal, const ClipRect& clip, float s) {
  const FilterTarget target = image.Target(s);
  for (int32_t y = clip.firstRow; y <= clip.lastRow; ++y) {
    for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
      if (IsAreaLocked(target.areaMask, PixelOffset(x, y, target.stride))) continue;
      uint8_t* pixel = image.At(x, y);
      float average[3];
      if (horizontal) {
        WeightedAverage(pixel, 3 * step, StepOffsets(x, 0, image.cellWidth - 1, radius, step), weights + radius, average);
      } else {
        WeightedAverage(copy.At(x, y), static_cast<std::ptrdiff_t>(copy.stride) * step,
                        StepOffsets(y, 0, image.height - 1, radius, step), weights + radius, average);
      }
      uint8_t* out = horizontal ? copy.At(x, y) : pixel;
      for (int c = 0; c < 3; ++c) out[c] = FilterMixByte(pixel[c], average[c], s);
    }
  }
}

TEST(GaussBlur, LinesAndCutEdgesGiveThePlainPixelByPixelBytes) {
  struct Case {
    int32_t width, height, radius, step;
    ClipRect clip;
    float strength;
  };
  const Case cases[] = {
      {61, 40, 4, 1, {0, 60, 0, 39}, 0.8f},
      {61, 40, 4, 2, {3, 50, 5, 33}, 1.0f},  // a clip inside the cell: taps still reach past it
      {9, 9, 6, 1, {0, 8, 0, 8}, 1.0f},      // no pixel has all its taps
      {300, 230, 3, 1, {0, 299, 0, 229}, 1.3f},  // large enough to share among threads
  };
  for (const Case& c : cases) {
    const std::vector<float> weights = GaussWeights(c.radius);
    TestImage expected(c.width, c.height);
    expected.FillRandom(static_cast<uint32_t>(c.width));
    for (int32_t y = 0; y < c.height; y += 4) expected.Lock((y * 7) % c.width, y);
    for (int32_t x = 10; x < 20 && x < c.width; ++x) expected.Lock(x, c.height / 2);
    const TestImage original = expected;
    std::vector<uint8_t> expectedStorage;
    const WorkImage expectedCopy = expected.CellCopy(expectedStorage);
    PlainGaussPass(expected, expectedCopy, weights.data(), c.radius, c.step, true, c.clip, c.strength);
    PlainGaussPass(expected, expectedCopy, weights.data(), c.radius, c.step, false, c.clip, c.strength);
    for (const int threads : {1, 4}) {
      testing::ThreadCountScope scope(threads);
      TestImage run = original;
      std::vector<uint8_t> storage;
      const WorkImage copy = run.CellCopy(storage);
      FilterTarget target = run.Target(c.strength);
      target.clip = c.clip;
      GaussHorizontalKernel(target, copy, weights.data(), c.radius, c.step);
      GaussVerticalKernel(target, copy, weights.data(), c.radius, c.step);
      EXPECT_EQ(run.bytes, expected.bytes) << c.width << "x" << c.height << " r" << c.radius << " threads " << threads;
    }
  }
}

TEST(SoftLightBlend, LinesGiveThePlainPixelByPixelBytes) {
  // Placed once, tiled with a clip, and with the layers swapped; locked pixels in each.
  struct Case {
    int32_t tileWidth, tileHeight, originColumn, originRow;
    ClipRect clip;
    bool tiled;
    uint8_t rev;
  };
  const Case cases[] = {
      {300, 210, 0, 0, {0, 299, 0, 209}, false, 0},
      {7, 5, -3, -2, {2, 290, 1, 200}, true, 0},
      {50, 40, 20, 30, {0, 299, 0, 209}, false, 1},
  };
  for (const Case& c : cases) {
    TestImage target(300, 210);
    TestImage source(c.tileWidth, c.tileHeight);
    target.FillRandom(31);
    source.FillRandom(32);
    for (int32_t y = 0; y < 210; y += 3) target.Lock((y * 13) % 300, y);
    const TestImage original = target;
    BlendJob job;
    job.base = job.output = target.bytes.data();
    job.targetStride = target.stride;
    job.source = source.bytes.data();
    job.sourceStride = source.stride;
    job.tileWidth = c.tileWidth;
    job.tileHeight = c.tileHeight;
    job.originColumn = c.originColumn;
    job.originRow = c.originRow;
    job.endColumn = c.tiled ? 300 : c.originColumn + 1;  // "ble" places one tile
    job.endRow = c.tiled ? 210 : c.originRow + 1;
    job.clip = c.clip;
    job.strength = 0.6f;
    job.rev = c.rev;
    job.areaMask = target.areaMask.data();
    BlendKernel(BlendMode::kSoft, job);

    TestImage expected = original;
    for (int32_t y = c.clip.firstRow; y <= c.clip.lastRow; ++y) {
      for (int32_t x = c.clip.firstColumn; x <= c.clip.lastColumn; ++x) {
        const int32_t i = x - c.originColumn;
        const int32_t j = y - c.originRow;
        const bool placed = i >= 0 && j >= 0 && i / c.tileWidth * c.tileWidth + c.originColumn < job.endColumn &&
                            j / c.tileHeight * c.tileHeight + c.originRow < job.endRow;
        if (!placed || IsAreaLocked(expected.areaMask.data(), PixelOffset(x, y, expected.stride))) continue;
        const uint8_t* t = expected.At(x, y);
        const uint8_t* u = source.At(i % c.tileWidth, j % c.tileHeight);
        uint8_t mixed[3];
        for (int ch = 0; ch < 3; ++ch) {
          const int32_t lower = c.rev ? u[ch] : t[ch];
          const int32_t upper = c.rev ? t[ch] : u[ch];
          mixed[ch] = TruncToByte(StrengthMix(static_cast<float>(lower),
                                              static_cast<float>(SoftLightChannel(lower, upper)), 0.6f));
        }
        expected.Set(x, y, mixed[0], mixed[1], mixed[2]);
      }
    }
    EXPECT_EQ(target.bytes, expected.bytes) << c.tileWidth << "x" << c.tileHeight;
  }
}

}  // namespace
}  // namespace zent::kernels
