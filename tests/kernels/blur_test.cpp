/*
 * Checks the blur, bilateral and glow kernels on small images whose averages can be worked out by
 * hand. The kernels write to the image and take a separate work image or block, so pixels already
 * written do not feed back into their neighbours. Samples outside the cell are dropped along with
 * their weight, and locked pixels are read but not written. Several tests compare whole byte
 * buffers to prove that nothing changed.
 */
#include <gtest/gtest.h>

#include "layer/effects/kernels/bilateral_glow.h"
#include "layer/effects/kernels/blur.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels {
namespace {

using testing::TestImage;

TEST(Blur, BoxAverageInTheFirstColumnTakesOnlyColumnsInsideTheCell) {
  TestImage image(8, 1);
  for (int x = 0; x < 8; ++x) image.Set(x, 0, static_cast<uint8_t>(10 * x), 0, 0);
  std::vector<uint8_t> storage;
  // The copy's pixels live in `storage`, which must therefore stay alive and unchanged until the
  // kernel returns.
  const WorkImage copy = image.CellCopy(storage);
  BoxBlurKernel(image.Target(), copy, 3);
  // At column 0 the window -3 to 3 keeps columns 0 to 3, and the divisor shrinks to four: 60 / 4 =
  // 15. Column 4 has all seven samples.
  EXPECT_EQ(image.At(0, 0)[0], (0 + 10 + 20 + 30) / 4);
  EXPECT_EQ(image.At(4, 0)[0], (10 + 20 + 30 + 40 + 50 + 60 + 70) / 7);
}

TEST(Blur, BoxRadiusAtTheIntLimitAveragesTheWholeCell) {
  TestImage image(5, 4);
  image.FillRandom(3);
  TestImage wide = image;
  std::vector<uint8_t> storage;
  BoxBlurKernel(image.Target(), image.CellCopy(storage), 5);
  std::vector<uint8_t> wideStorage;
  // A radius of 5 already covers the 5 x 4 cell from any pixel, so both results must agree. Adding
  // the largest int to a column would overflow, so the radius has to be limited before it is used.
  BoxBlurKernel(wide.Target(), wide.CellCopy(wideStorage), 2147483647);
  EXPECT_EQ(wide.bytes, image.bytes);
}

TEST(Blur, GaussWeightsHaveAFixedWidth) {
  const std::vector<float> w = GaussWeights(10);
  ASSERT_EQ(w.size(), 21u);
  EXPECT_EQ(w[10], 1.0f);
  // The centre is at index `radius`. Weights reach 7 pixels and are zero from 8 on, although the
  // radius is 10. Tilt weights are not cut off this way and go negative far out.
  EXPECT_GT(w[10 + 7], 0.0f);
  EXPECT_EQ(w[10 + 8], 0.0f);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_LT(TiltWeights(10)[0], 0.0f);
}

// Runs both gauss passes on the image; returns the target's bytes.
std::vector<uint8_t> RunGauss(TestImage& image, int32_t radius, int32_t step, float strength) {
  std::vector<uint8_t> storage;
  const WorkImage copy = image.CellCopy(storage);
  const std::vector<float> weights = GaussWeights(radius);
  GaussHorizontalKernel(image.Target(strength), copy, weights.data(), radius, step);
  GaussVerticalKernel(image.Target(strength), copy, weights.data(), radius, step);
  return image.bytes;
}

TEST(Blur, GaussRadiusZeroAndStrengthZeroChangeNothing) {
  TestImage image(13, 9);
  image.FillRandom(5);
  const std::vector<uint8_t> before = image.bytes;
  EXPECT_EQ(RunGauss(image, 0, 1, 1.0f), before);
  EXPECT_EQ(RunGauss(image, 4, 1, 0.0f), before);
  // The same image is reused for all three calls, which works because each has to leave it
  // unchanged.
  EXPECT_EQ(RunGauss(image, 4, 0, 1.0f), before);  // a step below 1 is refused
}

TEST(Blur, GaussStepSamplesEveryOtherPixel) {
  TestImage image(5, 1);
  for (int x = 0; x < 5; ++x) image.Set(x, 0, x % 2 == 0 ? 200 : 0, 0, 0);
  // Radius 1 with step 2 samples x - 2, x and x + 2, so a pixel never meets columns of the other
  // parity.
  RunGauss(image, 1, 2, 1.0f);
  // Odd columns see only odd columns; the float weights leave 199.99.. for the even ones.
  for (int x = 0; x < 5; x += 2) EXPECT_GE(image.At(x, 0)[0], 199) << x;
  EXPECT_EQ(image.At(1, 0)[0], 0);
  EXPECT_EQ(image.At(3, 0)[0], 0);
}

TEST(Blur, LockedPixelKeepsItsValueAndIsStillSampled) {
  TestImage image(9, 9);
  image.Fill(0, 0, 0);
  image.Set(4, 4, 255, 255, 255);
  image.Lock(4, 4);
  RunGauss(image, 2, 1, 1.0f);
  EXPECT_EQ(image.At(4, 4)[0], 255);
  // The neighbour can only have become lighter by sampling the locked pixel, the sole bright one.
  EXPECT_GT(image.At(4, 5)[0], 0);
}

TEST(Blur, TiltKeepsTheFocusRowSharp) {
  TestImage image(6, 11);
  image.FillRandom(9);
  const std::vector<uint8_t> before = image.bytes;
  std::vector<uint8_t> storage;
  const WorkImage copy = image.CellCopy(storage);
  const std::vector<float> weights = TiltWeights(4);
  const int32_t focusRow = (11 - 1) * 50 / 100;
  TiltBlurPass(image.Target(), copy, weights.data(), 4, Axis::kHorizontal);
  // Only this pass is told the focus row, 10 * 50 / 100 = 5; the last argument is 10 * 30 / 100 =
  // 3 rows.
  TiltFocusPass(image.Target(), copy, weights.data(), 4, Axis::kVertical, focusRow, 10 * 30 / 100.0f);
  for (int x = 0; x < 6; ++x) {
    const std::ptrdiff_t o = PixelOffset(x, focusRow, image.stride);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(image.bytes[o + c], before[o + c]);
  }
  // Guards against passing the row check merely because the passes did nothing.
  EXPECT_NE(image.bytes, before);
}

TEST(Blur, DiagonalMatrixAveragesAlongTheDiagonal) {
  TestImage image(9, 9);
  image.Fill(0, 0, 0);
  image.Set(2, 2, 210, 0, 0);
  std::vector<uint8_t> storage;
  const WorkImage copy = image.CellCopy(storage);
  const std::vector<float> matrix = DiagonalMatrix7();
  // Reach 3 with step 2 gives offsets -6 to 6 along the diagonal. From (4, 4) the two outermost,
  // at -2 and 10, miss the 9 x 9 cell and do not count in the divisor.
  MatrixKernel(image.Target(), copy, matrix.data(), 3, 2);
  // (4, 4) sees (0,0), (2,2), (4,4), (6,6), (8,8): five samples.
  EXPECT_EQ(image.At(4, 4)[0], 210 / 5);
  EXPECT_EQ(image.At(4, 5)[0], 0);
}

TEST(Blur, LineAverageLeavesOutSamplesOutsideTheCell) {
  TestImage image(4, 1);
  for (int x = 0; x < 4; ++x) image.Set(x, 0, static_cast<uint8_t>(30 * x), 0, 0);
  std::vector<uint8_t> storage;
  const WorkImage copy = image.CellCopy(storage);
  // The last argument, 2, means two samples on each side plus the centre, so both tables need five
  // entries. At column 0 the two negative offsets drop out, and at column 3 the two positive ones,
  // leaving three samples each.
  const int32_t columns[] = {0, 1, 2, -1, -2};
  const int32_t rows[] = {0, 0, 0, 0, 0};
  LineAverageKernel(image.Target(), copy, rows, columns, 2);
  EXPECT_EQ(image.At(0, 0)[0], (0 + 30 + 60) / 3);
  EXPECT_EQ(image.At(3, 0)[0], (90 + 60 + 30) / 3);
}

TEST(Bilateral, KeepsHardEdgesAndZeroIterationsChangeNothing) {
  TestImage image(10, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) image.Set(x, y, x < 5 ? 20 : 120, 50, 50);
  const std::vector<uint8_t> before = image.bytes;
  std::vector<uint8_t> work(image.bytes.size() + 1);
  const WorkImage workImage{work.data(), image.stride, 0};
  BilateralSmooth(image.Target(), workImage, 0);
  EXPECT_EQ(image.bytes, before);
  BilateralSmooth(image.Target(), workImage, 3);
  // Float sums may lose a level per pass to truncation, but nothing crosses the edge of 100.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_NEAR(image.At(x, y)[0], x < 5 ? 20 : 120, 6) << x;
  }
  image.Set(5, 2, 30, 50, 50);  // a soft step of 10 is smoothed
  // The left neighbours at 20 differ by only 10 and pull the pixel down, while those at 120 differ
  // by 90 and have no weight.
  BilateralSmooth(image.Target(), workImage, 1);
  EXPECT_LT(image.At(5, 2)[0], 28);
  const BilateralWeights& table = BilateralTable();
  // In this row of the table a difference of 24 is the last with any weight and 25 has none, which
  // is why the edge of 100 above survives.
  EXPECT_GT(table[4 * 256 + 24], 0.0f);
  EXPECT_EQ(table[4 * 256 + 25], 0.0f);
  EXPECT_EQ(table[4 * 256 + 0], 1.0f);
}

TEST(Glow, ZeroStrengthAndLockedPixelsKeepTheirValues) {
  TestImage image(12, 8);
  image.FillRandom(3);
  image.Lock(5, 5);
  const std::vector<uint8_t> before = image.bytes;
  std::vector<uint8_t> first = image.bytes, second(image.bytes.size());
  // `first` starts as a copy of the image and `second` is a buffer of the same size, so the glow
  // passes never touch the image itself. The combine step reads the blurred result from `first`,
  // after both directions have run.
  const GlowBlocks blocks{{first.data(), image.stride, 0}, {second.data(), image.stride, 0}, 12, 8};
  const std::vector<float> weights = GaussWeights(3);
  GlowPass(blocks, image.Cell(), weights.data(), 3, 1.0f, Axis::kHorizontal);
  GlowPass(blocks, image.Cell(), weights.data(), 3, 1.0f, Axis::kVertical);
  GlowCombineKernel(image.Target(0.0f), blocks.first);
  EXPECT_EQ(image.bytes, before);
  GlowCombineKernel(image.Target(1.0f), blocks.first);
  EXPECT_NE(image.bytes, before);
  EXPECT_EQ(image.Pixel(5, 5), (std::vector<uint8_t>{before.begin() + PixelOffset(5, 5, image.stride),
                                                     before.begin() + PixelOffset(5, 5, image.stride) + 3}));
}

}  // namespace
}  // namespace zent::kernels
