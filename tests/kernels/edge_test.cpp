/*
 * Runs the neighbourhood filters (edge, convolution, comic, bump, sketch, FXAA and Gaussian) on
 * small images, mostly with results that can be worked out by hand. A filter writes through a
 * target view of the image, while buffers owned by the test hold the copies and work images it
 * needs. The last test chains several filters and compares the whole image on one and on four
 * threads.
 */
#include <gtest/gtest.h>

#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/edge.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels {
namespace {

using testing::TestImage;

// Checks the rim as well: counting neighbours outside the picture as zero would give a false edge
// there.
TEST(Edge, FlatColourGivesBlackEvenAtTheBorders) {
  TestImage image(6, 5);
  image.Fill(90, 140, 200);
  std::vector<uint8_t> storage;
  EdgeKernel(image.Target(), image.FullCopy(storage));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(image.Pixel(x, y), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(Edge, VerticalStepGivesTheSobelMagnitude) {
  TestImage image(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.Set(x, y, x < 2 ? 0 : 50, 0, 0);
  std::vector<uint8_t> storage;
  EdgeKernel(image.Target(), image.FullCopy(storage));
  EXPECT_EQ(image.At(1, 1)[0], 200);  // |gx| = 4 x 50
  // Columns 0 and 1 are both 0, so the step two columns away is not seen.
  EXPECT_EQ(image.At(0, 1)[0], 0);
}

TEST(Edge, SharpWithAmountZeroIsTheIdentity) {
  TestImage image(7, 6);
  image.FillRandom(4);
  const std::vector<uint8_t> before = image.bytes;
  std::vector<uint8_t> storage;
  ConvolutionKernel(image.Target(), image.FullCopy(storage), SharpMatrix(0.0f));
  // The whole buffer is compared, so the padding, 3 bytes a row here, must stay as it was too.
  EXPECT_EQ(image.bytes, before);
  ConvolutionKernel(image.Target(), image.FullCopy(storage), UnsharpMatrix(4.0f));
  // A convolution that wrote nothing would pass the check above; this one catches it.
  EXPECT_NE(image.bytes, before);
}

TEST(Edge, ComicDarkensOnlyStrongEdges) {
  TestImage image(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.Set(x, y, x < 2 ? 100 : 160, x < 2 ? 100 : 160, x < 2 ? 100 : 160);
  std::vector<uint8_t> storage;
  const WorkImage copy = image.FullCopy(storage);
  ComicKernel(image.Target(), copy, 192, 1.0f, 0.8f);
  EXPECT_EQ(image.Pixel(1, 1), (std::vector<uint8_t>{0, 0, 0}));        // gradient 240 > 192
  EXPECT_EQ(image.Pixel(0, 1), (std::vector<uint8_t>{100, 100, 100}));  // flat
}

TEST(Edge, BumpOnAFlatPictureChangesNothing) {
  TestImage image(8, 6);
  image.Fill(70, 80, 90);
  const std::vector<uint8_t> before = image.bytes;
  std::vector<uint8_t> heightStorage, cellStorage;
  const WorkImage heights = image.FullCopy(heightStorage);
  const WorkImage cell = image.CellCopy(cellStorage);
  const std::vector<float> weights = GaussWeights(2);
  BumpSmoothHorizontal(image.Target(), heights, cell, weights.data(), 2);
  BumpSmoothVertical(image.Target(), heights, cell, weights.data(), 2);
  BumpLightKernel(image.Target(), heights, {0.7f, 0.7f, 0.99f, 0.5f, 0.75f});
  EXPECT_EQ(image.bytes, before);
}

// Runs the passes in the order their buffers depend on: the grey picture, then its inverted blur,
// then the dodge that takes both. The work buffers die with the call, so the result comes back as
// a copy of the bytes.
std::vector<uint8_t> Sketch(TestImage& image) {
  std::vector<uint8_t> grey(image.bytes.size() + 1), inverted(image.bytes.size() + 1);
  const WorkImage greyImage{grey.data(), image.stride, 0};
  const WorkImage invertedImage{inverted.data(), image.stride, 0};
  const std::vector<float> weights = GaussWeights(6);
  const float tint[3] = {1.0f, 1.0f, 1.0f};
  SketchGreyKernel(image.Target(), greyImage);
  SketchInvertedBlurKernel(image.Target(), greyImage, invertedImage, weights.data(), 6);
  SketchDodgeKernel(image.Target(), greyImage, invertedImage, weights.data(), 6, tint);
  return image.bytes;
}

TEST(Edge, SketchKeepsWhiteWhiteAndBlackBlack) {
  TestImage white(9, 7);
  white.Fill(255, 255, 255);
  const std::vector<uint8_t> whiteBefore = white.bytes;
  EXPECT_EQ(Sketch(white), whiteBefore);
  // A new image is all zero, so black needs no Fill.
  TestImage black(9, 7);
  const std::vector<uint8_t> blackBefore = black.bytes;
  EXPECT_EQ(Sketch(black), blackBefore);
}

TEST(Edge, FiltersGiveTheSameBytesWithOneAndFourThreads) {
  auto run = [](int threads) {
    testing::ThreadCountScope scope(threads);
    TestImage image(53, 41);
    image.FillRandom(11);
    image.Lock(20, 20);
    std::vector<uint8_t> copy;
    EdgeKernel(image.Target(0.6f), image.FullCopy(copy));
    FxaaKernel(image.Target(0.8f), image.FullCopy(copy));
    ConvolutionKernel(image.Target(0.9f), image.FullCopy(copy), EmbossMatrix());
    std::vector<uint8_t> cell;
    // Taken after the three filters above, so the Gaussian passes start from their result; both
    // passes share this one buffer.
    const WorkImage cellCopy = image.CellCopy(cell);
    const std::vector<float> weights = GaussWeights(3);
    RealGaussHorizontalKernel(image.Target(0.7f), cellCopy, weights.data(), 3, 1);
    RealGaussVerticalKernel(image.Target(0.7f), cellCopy, weights.data(), 3, 1);
    return image.bytes;
  };
  // Either run may go first, as each builds its own image from the same seed and resets the thread
  // count on leaving.
  EXPECT_EQ(run(1), run(4));
}

}  // namespace
}  // namespace zent::kernels
