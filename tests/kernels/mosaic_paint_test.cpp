/*
 * Checks the mosaic tile kernels, with their grid offsets, gaps, corners and bevel, and two
 * painting effects: an edge-aware one and oil. A tile test fills TileParams, lets a helper set the
 * offsets where the grid position matters, and then runs the kernel in place. The edge-aware
 * effect needs three kernels in order: the edge map, the window statistics, and the choice that
 * reads both, with the same radius for the last two. Oil reads a copy of the cell and writes the
 * image. Scratch images are views into vectors owned by the test, which must outlive the calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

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
  // Column 3 is the last of the first tile and so part of its frame, while (5, 6) is column 1, row
  // 2 of its own tile and keeps the average.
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
  // With offsets of 0 the second tile would span columns 4 to 7, of which 6 and 7 do not exist.
  // Dividing its sum by all 16 places would give 25 and not 50.
  RgbTileKernel(image.Target(), params);
  EXPECT_EQ(image.At(1, 1)[0], 10);
  EXPECT_EQ(image.At(5, 3)[0], 50);  // the second tile column holds columns 4 and 5 only
}

TEST(Tile, RoundedCornersAndTheBevel) {
  TestImage image(8, 8);
  image.Fill(100, 100, 100);
  TileParams params;
  params.tileWidth = params.tileHeight = 8;
  // Pixel (0, 0) falls outside the rounded corner and takes the red border, while (1, 1) is
  // already inside it.
  params.cornerRadius = 3;
  params.borderR = 255;
  RgbTileKernel(image.Target(), params);
  EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(image.Pixel(1, 1), (std::vector<uint8_t>{100, 100, 100}));

  TestImage bevel(4, 4);
  bevel.Fill(100, 100, 100);
  TileParams bright;
  bright.gap = 1;
  // A bevel of 0.5 colours the gap with the tile's own average raised by half, 100 + 50 = 150,
  // where the border colour would otherwise go.
  bright.bevel = 150 / 100.0f - 1.0f;
  RgbTileKernel(bevel.Target(), bright);
  const uint8_t expected = static_cast<uint8_t>(100 + 0.5f * 100);
  EXPECT_EQ(bevel.Pixel(0, 0), (std::vector<uint8_t>{expected, expected, expected}));
  EXPECT_EQ(bevel.Pixel(1, 1), (std::vector<uint8_t>{100, 100, 100}));
}

// A script may give a radius anywhere in 32 bits; one so large, rounding or notching, leaves no
// pixel of a small tile inside its corners.
TEST(Tile, RadiiOfTheWholeIntegerRangeMakeEveryPixelBorder) {
  // The smallest int has no positive counterpart in 32 bits, and squaring either limit overflows
  // them, so both ends are tried.
  for (const int32_t radius : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(radius);
    TestImage image(4, 4);
    image.Fill(100, 100, 100);
    TileParams params;
    params.cornerRadius = radius;
    params.borderR = 255;
    RgbTileKernel(image.Target(), params);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(image.Pixel(x, y), (std::vector<uint8_t>{0, 0, 255})) << x << "," << y;
  }
}

TEST(Tile, GridOffsetsPutABoundaryOnTheTopRow) {
  TileParams params;
  // With offset 2, tile boundaries fall at rows 2, 6 and 10, the last one just above the top row
  // 9.
  PlainTileOffsets({0, 9, 0, 9}, params);  // 10 rows, tiles of 4: remainder 2
  EXPECT_EQ(params.offsetRows, 2);
  // The same params are reused, so the offset of 2 left by the previous call must be replaced by
  // 0.
  PlainTileOffsets({0, 9, 0, 8}, params);  // remainder 1 leaves the offset at 0
  EXPECT_EQ(params.offsetRows, 0);
  CentredTileOffsets(11, 10, params);
  // 11 columns leave remainder 3, halved to 1, so the offset is 4 - 1 = 3; 10 rows leave 2, also
  // halved to 1, giving 3 again.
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
  // Any average taken across columns 5 and 6 would mix 30 with 220, so unchanged bytes show that
  // each pixel took its colour from its own side.
  EXPECT_EQ(image.bytes, before);
}

TEST(Oil, PureWhiteIsCountedButNeverChosen) {
  // A mostly white picture: only windows that reach the one dark pixel at (0, 0) change, and
  // they take its colour, the only level below white that holds a sample.
  TestImage white(5, 5);
  white.Fill(255, 255, 255);
  white.Set(0, 0, 30, 60, 90);
  std::vector<uint8_t> storage;
  OilKernel(white.Target(), white.CellCopy(storage), 2, 80.0f);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      const bool reachesDark = x <= 2 && y <= 2;
      EXPECT_EQ(white.Pixel(x, y), reachesDark ? (std::vector<uint8_t>{30, 60, 90}) : (std::vector<uint8_t>{255, 255, 255}))
          << x << "," << y;
    }
  }

  // One level: everything but pure white falls into level 0, the only one chosen.
  TestImage image(5, 1);
  image.Set(0, 0, 10, 0, 0);
  image.Set(1, 0, 40, 0, 0);
  image.Set(2, 0, 255, 255, 255);
  image.Set(3, 0, 255, 255, 255);
  image.Set(4, 0, 70, 0, 0);
  image.Lock(0, 0);  // oil does not look at the area mask
  OilKernel(image.Target(), image.CellCopy(storage), 1, 1.0f);
  // Radius 1 averages the pixels in reach that are not pure white: (10 + 40) / 2 = 25 for the
  // first two, 40 alone in the middle, and 70 alone for the last two.
  const std::vector<uint8_t> expected[5] = {{25, 0, 0}, {25, 0, 0}, {40, 0, 0}, {70, 0, 0}, {70, 0, 0}};
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(image.Pixel(x, 0), expected[x]) << x;
}

TEST(Oil, LevelsZeroWritesNothing) {
  // Adding the largest int to a column or row overflows 32 bits, so the window has to be limited
  // to the cell without that sum.
  for (const int32_t radius : {2, 2147483647}) {  // the int limit sees the whole cell
    TestImage image(7, 6);
    image.FillRandom(5);
    const std::vector<uint8_t> before = image.bytes;
    std::vector<uint8_t> storage;
    OilKernel(image.Target(), image.CellCopy(storage), radius, 0.0f);
    EXPECT_EQ(image.bytes, before) << radius;
  }
}

TEST(Paint, SameBytesWithOneAndFourThreads) {
  auto run = [](int threads) {
    // The scope opens before the first kernel, so the whole chain runs with the requested thread
    // count.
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
    // The values fill TileParams in the order its fields are declared, so moving a field changes
    // what this case tests.
    RgbTileKernel(image.Target(0.9f), TileParams{5, 3, 1, kNoBevel, 0, 0, 0, -2, 0, false, 1, 2});
    return image.bytes;
  };
  EXPECT_EQ(run(1), run(4));
}

}  // namespace
}  // namespace zent::kernels
