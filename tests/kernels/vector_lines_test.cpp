#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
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

// Strengths outside 0 .. 1 push results past both ends of the byte, the huge ones past the
// int range, and NaN must come out as 0.
constexpr float kStrengths[] = {1.0f, 0.8f,  0.37f, 0.0f, -0.5f,
                                1.7f, 3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN()};

TEST(VectorLines, WeightedLineMatchesThePlainLoopByteForByte) {
  if (!VectorLinesAvailable()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  const std::vector<float> weights = GaussWeights(7);
  const std::vector<uint8_t> before = Noise(300, 12);
  // Counts on both sides of the 128- and 64-byte blocks and the 8-byte steps.
  for (const int32_t tapCount : {0, 1, 4, 9, 15}) {
    for (const std::ptrdiff_t spacing : {3, 6, 101}) {
      for (const float s : kStrengths) {
        for (const int32_t count : {0, 5, 8, 31, 32, 45, 63, 64, 65, 100, 127, 128, 129, 135, 200, 264, 300}) {
          // The last tap's samples end the buffer, so that a load past the line's end is caught.
          const std::vector<uint8_t> samples = Noise(50 + std::max(tapCount - 1, 0) * spacing + count, 11);
          std::vector<const uint8_t*> taps;
          for (int32_t t = 0; t < tapCount; ++t) taps.push_back(samples.data() + 50 + t * spacing);
          WeightedLine line;
          line.taps = taps.data();
          line.weights = weights.data() + 15 - tapCount;  // sums whose weights differ tap by tap
          line.tapCount = tapCount;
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
          ASSERT_EQ(plain, vector) << tapCount << " " << spacing << " " << s << " " << count;
          if (!WideLinesAvailable()) continue;
          std::vector<uint8_t> wide(count + 1, 7);
          line.out = wide.data();
          WeightedLineWide(line);
          ASSERT_EQ(plain, wide) << "wide " << tapCount << " " << spacing << " " << s << " " << count;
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
void PlainGaussPass(const FilterTarget& target, const WorkImage& copy, const float* weights, int32_t radius,
                    int32_t step, bool horizontal) {
  const ClipRect& clip = target.clip;
  const CellSpan& cell = target.cell;
  for (int32_t y = clip.firstRow; y <= clip.lastRow; ++y) {
    for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
      if (IsAreaLocked(target.areaMask, PixelOffset(x, y, target.stride))) continue;
      uint8_t* pixel = target.pixels + PixelOffset(x, y, target.stride);
      float average[3];
      if (horizontal) {
        WeightedAverage(pixel, 3 * step, StepOffsets(x, cell.cellLeft, cell.cellRight, radius, step), weights + radius,
                        average);
      } else {
        WeightedAverage(copy.At(x, y), static_cast<std::ptrdiff_t>(copy.stride) * step,
                        StepOffsets(y, 0, cell.height - 1, radius, step), weights + radius, average);
      }
      uint8_t* out = horizontal ? copy.At(x, y) : pixel;
      for (int c = 0; c < 3; ++c) out[c] = FilterMixByte(pixel[c], average[c], target.strength);
    }
  }
}

// One "gauss" run: a picture of `cells` cells side by side (each followed by its mask columns
// with hasMask), the cell `cell` blurred inside a clip given from the cell's first column.
struct GaussCase {
  int32_t cellWidth, height, cells, cell;
  bool hasMask;
  bool compactCopy;  // the sprite's compact cell copy, else a copy laid out like the picture
  int32_t radius, step;
  ClipRect clip;
  float strength;
  int32_t lockEvery;  // every n-th pixel locked; 0 locks none
  uint32_t seed;
};

std::ostream& operator<<(std::ostream& out, const GaussCase& c) {
  return out << c.cellWidth << "x" << c.height << " cell " << c.cell << "/" << c.cells << (c.hasMask ? " mask" : "")
             << (c.compactCopy ? " compact" : " full") << " r" << c.radius << " step " << c.step << " clip "
             << c.clip.firstColumn << ".." << c.clip.lastColumn << "," << c.clip.firstRow << ".." << c.clip.lastRow
             << " s " << c.strength << " lock " << c.lockEvery << " seed " << c.seed;
}

// The picture and the copy after both passes, by the plain loop, by the kernels one pass after
// the other, or by the kernel running both at once (which leaves the copy alone).
struct GaussResult {
  std::vector<uint8_t> picture;
  std::vector<uint8_t> copy;
};
enum class GaussRun { kPlainLoop, kTwoPasses, kBothAtOnce };

GaussResult RunGaussCase(const GaussCase& c, GaussRun how) {
  TestImage image(c.cellWidth * c.cells * (c.hasMask ? 2 : 1), c.height);
  image.FillRandom(c.seed);
  if (c.lockEvery > 0) {
    for (std::size_t p = 0; p < image.bytes.size(); p += 3 * static_cast<std::size_t>(c.lockEvery)) {
      image.areaMask[p] = 1;
    }
  }
  const int32_t cellLeft = CellLeft(c.cell, c.cellWidth, c.hasMask);
  const ClipRect clip{cellLeft + c.clip.firstColumn, cellLeft + c.clip.lastColumn, c.clip.firstRow, c.clip.lastRow};
  const FilterTarget target{
      image.bytes.data(), image.stride, image.areaMask.data(), {cellLeft, cellLeft + c.cellWidth - 1, c.height},
      clip, c.strength};
  std::vector<uint8_t> storage;
  WorkImage copy;
  if (c.compactCopy) {
    const int32_t copyStride = Stride24(c.cellWidth);
    storage.assign(static_cast<std::size_t>(copyStride) * c.height + 1, 0);
    copy = {storage.data(), copyStride, cellLeft};
    RowCopyKernel(storage.data(), copyStride, cellLeft, image.stride, c.height, c.cellWidth * 3, image.bytes.data());
  } else {
    storage = image.bytes;
    storage.push_back(0);
    copy = {storage.data(), image.stride, 0};
  }
  const std::vector<float> weights = GaussWeights(c.radius);
  switch (how) {
    case GaussRun::kPlainLoop:
      PlainGaussPass(target, copy, weights.data(), c.radius, c.step, true);
      PlainGaussPass(target, copy, weights.data(), c.radius, c.step, false);
      break;
    case GaussRun::kTwoPasses:
      GaussHorizontalKernel(target, copy, weights.data(), c.radius, c.step);
      GaussVerticalKernel(target, copy, weights.data(), c.radius, c.step);
      break;
    case GaussRun::kBothAtOnce:
      GaussBlurKernel(target, weights.data(), c.radius, c.step);
      break;
  }
  return {image.bytes, storage};
}

void ExpectKernelGivesThePlainBytes(const GaussCase& c, int32_t threads) {
  const GaussResult expected = RunGaussCase(c, GaussRun::kPlainLoop);
  testing::ThreadCountScope scope(threads);
  const GaussResult run = RunGaussCase(c, GaussRun::kTwoPasses);
  EXPECT_EQ(run.picture, expected.picture) << c << " threads " << threads;
  EXPECT_EQ(run.copy, expected.copy) << c << " threads " << threads;
  EXPECT_EQ(RunGaussCase(c, GaussRun::kBothAtOnce).picture, expected.picture) << c << " at once, threads " << threads;
}

TEST(GaussBlur, LinesAndCutEdgesGiveThePlainPixelByPixelBytes) {
  const GaussCase cases[] = {
      {61, 40, 1, 0, false, true, 4, 1, {0, 60, 0, 39}, 0.8f, 7, 61},
      // A clip inside the cell: taps still reach past it.
      {61, 40, 1, 0, false, true, 4, 2, {3, 50, 5, 33}, 1.0f, 7, 62},
      {9, 9, 1, 0, false, true, 6, 1, {0, 8, 0, 8}, 1.0f, 0, 9},       // no pixel has all its taps
      {300, 230, 1, 0, false, true, 3, 1, {0, 299, 0, 229}, 1.3f, 0, 300},  // large enough to share among threads
      {300, 230, 1, 0, false, false, 7, 3, {5, 290, 2, 220}, 0.37f, 0, 301},  // rows three apart, in blocks
      {120, 200, 1, 0, false, true, 4, 1, {0, 119, 0, 199}, 0.5f, 1, 5},    // every pixel locked
      {120, 200, 1, 0, false, true, 4, 1, {0, 119, 0, 199}, 0.5f, 2, 6},    // every other pixel locked
      {40, 30, 3, 1, true, true, 5, 1, {0, 39, 0, 29}, 0.9f, 11, 40},       // a middle sprite cell with masks
      {40, 30, 3, 2, false, false, 5, 2, {4, 35, 3, 25}, 0.6f, 13, 41},     // the last cell, layer copy
      {1, 50, 1, 0, false, true, 4, 1, {0, 0, 0, 49}, 1.0f, 0, 1},          // one column
      {2, 1, 1, 0, false, true, 4, 1, {0, 1, 0, 0}, 1.0f, 0, 2},            // one row
      {70, 45, 1, 0, false, true, 2, 60, {0, 69, 0, 44}, 1.0f, 0, 70},      // a step past the cell's size
      {70, 45, 1, 0, false, true, 7, 5, {0, 69, 0, 44}, 1.7f, 5, 71},       // steps reach halfway
  };
  for (const GaussCase& c : cases) {
    for (const int threads : {1, 4}) ExpectKernelGivesThePlainBytes(c, threads);
  }
}

// The kernel running both passes at once against the two passes, on one thread (where it goes
// down the picture with a ring of row-pass rows) and on four (where it runs them one after the
// other on its own copy): the ring's ends, pictures lower than the ring, taps reaching past
// the whole picture, rows outside the clip and locked pixels read through the ring.
TEST(GaussBlur, BothPassesAtOnceGiveTheTwoPassesBytes) {
  const GaussCase cases[] = {
      {1600, 120, 1, 0, false, true, 4, 1, {0, 1599, 0, 119}, 0.8f, 0, 1},      // a wide picture, many ring turns
      {61, 40, 1, 0, false, true, 7, 1, {0, 60, 0, 39}, 1.0f, 0, 2},            // the widest taps
      {61, 40, 1, 0, false, true, 4, 2, {3, 50, 5, 33}, 1.0f, 7, 3},            // rows outside the clip, locks
      {61, 40, 1, 0, false, false, 3, 3, {0, 60, 2, 37}, 0.6f, 0, 4},           // taps three rows apart
      {50, 5, 1, 0, false, true, 4, 1, {0, 49, 0, 4}, 1.0f, 0, 5},              // lower than the ring
      {50, 3, 1, 0, false, true, 7, 2, {0, 49, 1, 1}, 1.0f, 3, 6},              // one row of three blurred
      {6, 4, 1, 0, false, true, 7, 1, {0, 5, 0, 3}, 1.0f, 0, 7},                // taps past the whole picture
      {1, 50, 1, 0, false, true, 4, 1, {0, 0, 0, 49}, 1.0f, 0, 8},              // one column
      {2, 1, 1, 0, false, true, 4, 1, {0, 1, 0, 0}, 1.0f, 0, 9},                // one row
      {40, 30, 3, 1, true, true, 5, 1, {0, 39, 0, 29}, 0.9f, 11, 10},           // a middle sprite cell with masks
      {40, 30, 3, 2, false, false, 5, 2, {4, 35, 3, 25}, 0.6f, 13, 11},         // the last cell, layer copy
      {120, 200, 1, 0, false, true, 4, 1, {0, 119, 0, 199}, 0.5f, 2, 12},       // every other pixel locked
      {70, 45, 1, 0, false, true, 2, 60, {0, 69, 0, 44}, 1.0f, 0, 13},          // a step past the picture
      {70, 300, 1, 0, false, true, 7, 5, {0, 69, 0, 299}, 1.7f, 5, 14},         // a ring too long: two passes
      {300, 230, 1, 0, false, true, 0, 1, {0, 299, 0, 229}, 1.0f, 0, 15},       // radius 0
  };
  for (const GaussCase& c : cases) {
    for (const int threads : {1, 4}) {
      testing::ThreadCountScope scope(threads);
      EXPECT_EQ(RunGaussCase(c, GaussRun::kBothAtOnce).picture, RunGaussCase(c, GaussRun::kTwoPasses).picture)
          << c << " threads " << threads;
    }
  }
}

// Many small random pictures, cells, clips, radii, steps, strengths and locks.
TEST(GaussBlur, RandomPicturesGiveThePlainPixelByPixelBytes) {
  uint32_t state = 2024;
  auto next = [&state](int32_t bound) {
    state = state * 1103515245u + 12345u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(bound));
  };
  constexpr float kStrengthsToTry[] = {1.0f, 0.8f, 0.37f, 0.0f, 1.7f, -0.5f};
  for (int round = 0; round < 1000; ++round) {
    GaussCase c{};
    c.cellWidth = 1 + next(next(4) == 0 ? 90 : 30);
    c.height = 1 + next(next(4) == 0 ? 90 : 30);
    c.cells = 1 + next(3);
    c.cell = next(c.cells);
    c.hasMask = next(2) == 1;
    c.compactCopy = next(2) == 1;
    c.radius = next(8);
    c.step = next(5) == 0 ? 1 + next(40) : 1 + next(3);
    const int32_t left = next(c.cellWidth);
    const int32_t bottom = next(c.height);
    c.clip = {left, left + next(c.cellWidth - left), bottom, bottom + next(c.height - bottom)};
    c.strength = kStrengthsToTry[next(6)];
    c.lockEvery = next(3) == 0 ? 1 + next(9) : 0;
    c.seed = static_cast<uint32_t>(round);
    ExpectKernelGivesThePlainBytes(c, 1 + 2 * next(2));
    if (HasFailure()) return;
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
