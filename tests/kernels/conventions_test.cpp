/*
 * Pins the number rules the kernels share: how floats become bytes, how division and blending
 * round, when a pixel is locked, how rows and cells are laid out, and how loops are split. The
 * cases stand alone, though the table and noise tests read the one shared Tables() object. A
 * global test environment registered at the end joins the worker threads after the last test.
 */
#include <gtest/gtest.h>

#include "layer/effects/kernels/kernel_conventions.h"
#include "tests/kernels/kernel_threads_environment.h"

namespace zent::kernels {
namespace {

TEST(KernelConventions, ByteStoreTruncatesTowardZeroAndSaturates) {
  EXPECT_EQ(TruncToByte(254.99f), 254);
  EXPECT_EQ(TruncToByte(-0.5f), 0);
  EXPECT_EQ(TruncToByte(0.999), 0);
  EXPECT_EQ(TruncToByte(255.0f), 255);
  // Only strengths outside 0..1 reach these; they saturate rather than wrap.
  EXPECT_EQ(TruncToByte(300.0f), 255);
  EXPECT_EQ(TruncToByte(-40.0f), 0);
  EXPECT_EQ(ClampToByte(-1), 0);
  EXPECT_EQ(ClampToByte(256), 255);
}

TEST(KernelConventions, DivisionsBy255Truncate) {
  EXPECT_EQ(Div255(200 * 200), 156);
  // Rounds toward zero: -300 / 255 is -1.18, where a floor would give -2.
  EXPECT_EQ(Div255(-300), -1);
  EXPECT_EQ(Div65025(65024), 0);
}

TEST(KernelConventions, MaskWeightsAreExactAtTheEnds) {
  const KernelTables& t = Tables();
  // The weight falls as the mask byte rises, since 0 is opaque and 255 transparent; 128 leaves 127
  // parts of 255.
  EXPECT_EQ(t.maskWeight[0], 1.0f);
  EXPECT_EQ(t.maskWeight[255], 0.0f);
  EXPECT_FLOAT_EQ(t.maskWeight[128], 127 * 0.003921569f);
  EXPECT_EQ(t.lumaR[255], static_cast<float>(255 * 0.299));
  EXPECT_EQ(t.sqrtTable[144], 12.0f);
}

TEST(KernelConventions, StrengthMixesDifferInRoundingOnly) {
  EXPECT_EQ(TruncToByte(StrengthMix(200.0f, 156.0f, 0.5f)), 178);
  EXPECT_EQ(TruncToByte(FilterStrengthMix(200.0f, 156.0f, 0.5f)), 178);
  EXPECT_EQ(StrengthMix(10.0f, 250.0f, 1.0f), 250.0f);
  EXPECT_EQ(FilterStrengthMix(10.0f, 250.0f, 0.0f), 10.0f);
}

TEST(KernelConventions, AreaMaskLocksOnlyAtThePixelsFirstByte) {
  uint8_t area[12] = {};
  // Bytes 4 and 8 are the second byte of one pixel and the third of the next; set alone they lock
  // nothing.
  area[3 + 1] = 1;
  area[6 + 2] = 1;
  EXPECT_FALSE(IsAreaLocked(area, 3));
  EXPECT_FALSE(IsAreaLocked(area, 6));
  area[3] = 7;
  EXPECT_TRUE(IsAreaLocked(area, 3));
  EXPECT_FALSE(IsAreaLocked(nullptr, 3));
}

TEST(KernelConventions, LayoutFollowsPaddedBottomUpRows) {
  EXPECT_EQ(Stride24(1), 4);
  EXPECT_EQ(Stride24(4), 12);
  EXPECT_EQ(Stride24(5), 16);
  EXPECT_EQ(PixelOffset(2, 3, 16), 3 * 16 + 6);
  EXPECT_EQ(CellLeft(2, 10, true), 40);
  EXPECT_EQ(CellLeft(2, 10, false), 20);
}

TEST(KernelConventions, WorkSplitVisitsEveryIterationOnceAndEmptyRangesNone) {
  std::vector<int> hits(20, 0);
  // Both ends are included. The loops add 1 and 10, so a repeated or missed visit shows up: index
  // 4 must end at 11, index 5 at 1.
  ParallelFor(3, 17, [&](int32_t i) { ++hits[i]; });
  ParallelForStep(0, 19, 4, [&](int32_t i) { hits[i] += 10; });
  int visited = 0;
  ParallelFor(5, 4, [&](int32_t) { ++visited; });
  EXPECT_EQ(visited, 0);
  for (int i = 0; i < 20; ++i) {
    const int expected = (i >= 3 && i <= 17 ? 1 : 0) + (i % 4 == 0 ? 10 : 0);
    EXPECT_EQ(hits[i], expected) << i;
  }
}

TEST(KernelConventions, NoiseFieldIsNormalLikeAndWrapsItsIndex) {
  FillGaussianNoiseField(64, 32, 12345u);
  const KernelTables& t = Tables();
  // ASSERT, because the mean below divides by the size and back() needs an element.
  ASSERT_EQ(t.gaussianNoiseField.size(), 64u * 32u);
  double sum = 0.0;
  for (double v : t.gaussianNoiseField) {
    ASSERT_GE(v, -6.0);
    ASSERT_LT(v, 6.0);
    sum += v;
  }
  EXPECT_NEAR(sum / t.gaussianNoiseField.size(), 0.0, 0.15);
  EXPECT_EQ(GaussianNoiseAt(-1), t.gaussianNoiseField.back());
  EXPECT_EQ(GaussianNoiseAt(64 * 32 + 5), t.gaussianNoiseField[5]);
}

// One registration for the whole program.
[[maybe_unused]] ::testing::Environment* const kKernelThreads =
    ::testing::AddGlobalTestEnvironment(new zent::kernels::testing::KernelThreadsEnvironment);

}  // namespace
}  // namespace zent::kernels
