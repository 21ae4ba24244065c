#include <gtest/gtest.h>

#include <algorithm>

#include "layer/effects/kernels/painterly.h"
#include "layer/effects/kernels/tile.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels {
namespace {

using testing::TestImage;

TEST(Tile, GapOneFramesEveryTileInBlack) {
  TestImage image(8, 8);
  image.Fill(100, 100, 100);
  TileParams params;
  params.gap = 1;
  PlainTileOffsets(image.Cell(), params);
  RgbTileKernel(image.Target(), params);
  EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(image.Pixel(3, 2), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(image.Pixel(1, 1), (std::vector<uint8_t>{100, 100, 100}));
  EXPECT_EQ(image.Pixel(5, 6), (std::vector<uint8_t>{100, 100, 100}));
}

TEST(Tile, TilesOverhangingTheCellAverageOnlyTheirInsidePixels) {
  TestImage image(6, 4);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 4; ++y) image.Set(x, y, static_cast<uint8_t>(x < 4 ? 10 : 50), 0, 0);
  TileParams params;
  params.offsetColumns = 0;
  params.offsetRows = 0;
  RgbTileKernel(image.Target(), params);
  EXPECT_EQ(image.At(1, 1)[0], 10);
  EXPECT_EQ(image.At(5, 3)[0], 50);  // the second tile column holds columns 4 and 5 only
}

TEST(Tile, RoundedCornersAndTheBevel) {
  TestImage image(8, 8);
  image.Fill(100, 100, 100);
  TileParams params;
  params.tileWidth = params.tileHeight = 8;
  params.cornerRadius = 3;
  params.borderR = 255;
  RgbTileKernel(image.Target(), params);
  EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(image.Pixel(1, 1), (std::vector<uint8_t>{100, 100, 100}));

  TestImage bevel(4, 4);
  bevel.Fill(100, 100, 100);
  TileParams bright;
  bright.gap = 1;
  bright.bevel = 150 / 100.0f - 1.0f;
  RgbTileKernel(bevel.Target(), bright);
  const uint8_t expected = static_cast<uint8_t>(100 + 0.5f * 100);
  EXPECT_EQ(bevel.Pixel(0, 0), (std::vector<uint8_t>{expected, expected, expected}));
  EXPECT_EQ(bevel.Pixel(1, 1), (std::vector<uint8_t>{100, 100, 100}));
}

TEST(Tile, GridOffsetsPutABoundaryOnTheTopRow) {
  TileParams params;
  PlainTileOffsets({0, 9, 0, 9}, params);  // 10 rows, tiles of 4: remainder 2
  EXPECT_EQ(params.offsetRows, 2);
  PlainTileOffsets({0, 9, 0, 8}, params);  // remainder 1 leaves the offset at 0
  EXPECT_EQ(params.offsetRows, 0);
  CentredTileOffsets(11, 10, params);
  EXPECT_EQ(params.offsetColumns, 4 - 3 / 2);
  EXPECT_EQ(params.offsetRows, 4 - 2 / 2);
}

TEST(Tile, LabTileOfAFlatColourStaysNearIt) {
  TestImage image(8, 8);
  image.Fill(40, 120, 200);
  RgbTileKernel(image.Target(), TileParams{});
  TestImage lab(8, 8);
  lab.Fill(40, 120, 200);
  LabTileKernel(lab.Target(), TileParams{});
  // The grids are coarse (8 levels a step), so only a near match is expected.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(lab.At(3, 3)[c], image.At(3, 3)[c], 12) << c;
}

TEST(Paint, FlatHalvesKeepASharpBorder) {
  TestImage image(12, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) image.Set(x, y, x < 6 ? 30 : 220, x < 6 ? 30 : 220, x < 6 ? 30 : 220);
  const std::vector<uint8_t> before = image.bytes;
  const int32_t radius = 3;
  std::vector<uint8_t> edgeStorage;
  const WorkImage edges = image.CellCopy(edgeStorage);
  PaintStats stats(12, 6, radius);
  PaintEdgeMapKernel(image.Target(), edges);
  PaintStatsKernel(image.Target(), radius, stats);
  PaintChoiceKernel(image.Target(), edges, radius, stats, 1.0f);
  EXPECT_EQ(image.bytes, before);
}

TEST(Oil, WhiteCompetesLikeEveryOtherLevel) {
  TestImage white(5, 5);
  white.Fill(255, 255, 255);
  std::vector<uint8_t> storage;
  OilKernel(white.Target(), white.CellCopy(storage), 2, 80.0f);
  EXPECT_EQ(white.Pixel(2, 2), (std::vector<uint8_t>{255, 255, 255}));

  // One level: everything but pure white in level 0, pure white in level 1.
  TestImage image(5, 1);
  image.Set(0, 0, 10, 0, 0);
  image.Set(1, 0, 40, 0, 0);
  image.Set(2, 0, 255, 255, 255);
  image.Set(3, 0, 255, 255, 255);
  image.Set(4, 0, 70, 0, 0);
  image.Lock(0, 0);  // oil does not look at the area mask
  OilKernel(image.Target(), image.CellCopy(storage), 1, 1.0f);
  EXPECT_EQ(image.At(0, 0)[0], 25);
  EXPECT_EQ(image.At(1, 0)[0], 25);  // two dark samples outvote one white
  EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{255, 255, 255}));  // two whites outvote 40
  EXPECT_EQ(image.Pixel(3, 0), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(image.At(4, 0)[0], 70);  // one each: the tie goes to the lower level
}

// Channel c's mean over the window of the radius around (x, y), cut to the image.
int32_t WindowMean(TestImage& image, int32_t x, int32_t y, int64_t radius, int c) {
  int32_t sum = 0;
  int32_t count = 0;
  for (int64_t sy = std::max<int64_t>(y - radius, 0); sy <= std::min<int64_t>(y + radius, image.height - 1); ++sy) {
    for (int64_t sx = std::max<int64_t>(x - radius, 0); sx <= std::min<int64_t>(x + radius, image.cellWidth - 1); ++sx) {
      sum += image.At(static_cast<int32_t>(sx), static_cast<int32_t>(sy))[c];
      ++count;
    }
  }
  return sum / count;
}

TEST(Oil, LevelsZeroGivesTheWindowMean) {
  for (const int32_t radius : {2, 2147483647}) {  // the int limit sees the whole cell
    TestImage image(7, 6);
    image.FillRandom(5);
    TestImage original = image;
    std::vector<uint8_t> storage;
    OilKernel(image.Target(), image.CellCopy(storage), radius, 0.0f);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 7; ++x) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(image.At(x, y)[c], WindowMean(original, x, y, radius, c)) << radius << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(Paint, SameBytesWithOneAndFourThreads) {
  auto run = [](int threads) {
    testing::ThreadCountScope scope(threads);
    TestImage image(37, 29);
    image.FillRandom(21);
    std::vector<uint8_t> edgeStorage;
    const WorkImage edges = image.CellCopy(edgeStorage);
    PaintStats stats(37, 29, 4);
    PaintEdgeMapKernel(image.Target(0.8f), edges);
    PaintStatsKernel(image.Target(0.8f), 4, stats);
    PaintChoiceKernel(image.Target(0.8f), edges, 4, stats, 0.5f);
    std::vector<uint8_t> storage;
    OilKernel(image.Target(), image.CellCopy(storage), 2, 40.0f);
    RgbTileKernel(image.Target(0.9f), TileParams{5, 3, 1, kNoBevel, 0, 0, 0, -2, 0, false, 1, 2});
    return image.bytes;
  };
  EXPECT_EQ(run(1), run(4));
}

}  // namespace
}  // namespace zent::kernels
