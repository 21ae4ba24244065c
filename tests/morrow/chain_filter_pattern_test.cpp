/*
 * Checks filter and pattern effects at three levels: the readers that turn argument text into
 * fields, the anti-aliased line on a bare byte canvas, and whole effects run from state 0 over a
 * fake sprite. The effect tests paint a small picture whose result can be worked out by hand,
 * record one or more slots, run the chain and read pixels back. Slots add up in the state, so a
 * test that runs several chains puts a new SpriteEffectState in place before it records again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "layer/effects/aa_line.h"
#include "layer/effects/chain.h"
#include "layer/effects/chain_filter_pattern_effects.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::FakeSprite;
using testing::MakeSprite;

class FilterPatternTest : public testing::EffectHostTest {
 protected:
  void SetUp() override {
    EffectHostTest::SetUp();
    EffectStateRecord().chainReady = true;
  }

  // Sets every channel of the picture's column x to level(x).
  template <class LevelFn>
  static void PaintColumns(FakeSprite& sprite, LevelFn&& level) {
    // Fills cell 0 and leaves a mask or further cells alone. Levels have to stay within 0 to 255,
    // since the cast keeps the low eight bits; x * 60 over five columns ends at 240.
    for (int32_t y = 0; y < sprite.height; ++y) {
      for (int32_t x = 0; x < sprite.cellWidth; ++x) {
        uint8_t* p = sprite.At(x, y);
        p[0] = p[1] = p[2] = static_cast<uint8_t>(level(x));
      }
    }
  }

  // Returns one channel along picture row y, with one entry for each column of cell 0.
  static std::vector<uint8_t> Column(FakeSprite& sprite, int32_t y, int channel) {
    std::vector<uint8_t> levels;
    for (int32_t x = 0; x < sprite.cellWidth; ++x) levels.push_back(sprite.At(x, y)[channel]);
    return levels;
  }
};

// ---------------------------------------------------------------------------------------------
// Argument readers

TEST(FilterPatternArgumentsTest, VoronoiFields) {
  using kernels::VoronoiMode;
  struct Case {
    const char* args;
    VoronoiMode mode;
    int32_t size;
    int32_t amount;
    char shading;  // 0, 'n' or 'p'
    bool edges;
    LineColour colour;
  };
  // A letter behind the size picks the placement: "s" the plain grid, "r" random sites, "m" the
  // jittered grid that is also the default. The second field is the shading amount, limited to 50,
  // so 80 becomes 50. Without a number, "p" brings an amount of 20 and "n" one of 10. "#ff" fills
  // red alone, and a bare "#" turns no edges on.
  const Case cases[] = {
      {"", VoronoiMode::JitteredGrid, 20, 0, 0, false, {}},
      {"2", VoronoiMode::JitteredGrid, 2, 0, 0, false, {}},  // the placement raises it to 3
      {"99,80", VoronoiMode::JitteredGrid, 99, 50, 0, false, {}},
      {"20p", VoronoiMode::JitteredGrid, 20, 20, 'p', false, {}},
      {"20,5p", VoronoiMode::JitteredGrid, 20, 5, 'p', false, {}},
      {"7s,n", VoronoiMode::Grid, 7, 10, 'n', false, {}},
      {"40r,20p", VoronoiMode::Random, 40, 20, 'p', false, {}},
      {"25m,8n#ffffff", VoronoiMode::JitteredGrid, 25, 8, 'n', true, {255, 255, 255}},
      {"#ff", VoronoiMode::JitteredGrid, 20, 0, 0, true, {255, 0, 0}},
      {"#", VoronoiMode::JitteredGrid, 20, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    const VoronoiFields fields = ReadVoronoiFields(c.args);
    EXPECT_EQ(fields.placement.mode, c.mode) << c.args;
    EXPECT_EQ(fields.placement.count, c.size) << c.args;
    EXPECT_EQ(fields.paint.amount, c.amount) << c.args;
    EXPECT_EQ(fields.paint.grainPerPixel, c.shading == 'n') << c.args;
    EXPECT_EQ(fields.paint.noisePerTriangle, c.shading == 'p') << c.args;
    EXPECT_EQ(fields.drawEdges, c.edges) << c.args;
    EXPECT_EQ(fields.edgeColour.red, c.colour.red) << c.args;
    EXPECT_EQ(fields.edgeColour.green, c.colour.green) << c.args;
    EXPECT_EQ(fields.edgeColour.blue, c.colour.blue) << c.args;
  }
  // The number does not fit an int, and the reader passes the exception on to its caller.
  EXPECT_THROW(ReadVoronoiFields("99999999999"), std::out_of_range);
}

TEST(FilterPatternArgumentsTest, TileParams) {
  struct Case {
    const char* args;
    bool maskBeside;
    int32_t width, height, gap;
    float bevel;
    uint8_t red, green, blue;
    int32_t corner, maskMode;
  };
  // Marks that no bevel was asked for, which differs from a bevel of some percentage.
  const float none = kernels::kNoBevel;
  // A width alone also sets the height. Each later field counts only if those before it were
  // there: "8,,2" loses its gap and ",5,5,#ffffff" keeps the defaults throughout. The fourth field
  // is either a colour or a bevel percentage, and 50 is stored as -0.5.
  const Case cases[] = {
      {"", false, 4, 4, 0, none, 0, 0, 0, 0, 0},
      {"8", false, 8, 8, 0, none, 0, 0, 0, 0, 0},
      {"8,,2", false, 8, 8, 0, none, 0, 0, 0, 0, 0},  // no height: the gap is not read
      {"10,10,2#ffffff", false, 10, 10, 2, none, 255, 255, 255, 0, 0},
      {"10,10,2,50", false, 10, 10, 2, -0.5f, 0, 0, 0, 0, 0},
      {"4,4,0,,-3", false, 4, 4, 0, none, 0, 0, 0, -3, 0},
      {"4,4,1,#102030,2,12", true, 4, 4, 1, none, 0x10, 0x20, 0x30, 2, 0x12},  // digits read as hex
      {"4,4,1,#102030,2,12", false, 4, 4, 1, none, 0x10, 0x20, 0x30, 2, 0},
      {",5,5,#ffffff", false, 4, 4, 0, none, 0, 0, 0, 0, 0},  // no width: nothing more is read
  };
  for (const Case& c : cases) {
    const kernels::TileParams p = ReadTileParams(c.args, c.maskBeside);
    EXPECT_EQ(p.tileWidth, c.width) << c.args;
    EXPECT_EQ(p.tileHeight, c.height) << c.args;
    EXPECT_EQ(p.gap, c.gap) << c.args;
    EXPECT_FLOAT_EQ(p.bevel, c.bevel) << c.args;
    EXPECT_EQ(p.borderR, c.red) << c.args;
    EXPECT_EQ(p.borderG, c.green) << c.args;
    EXPECT_EQ(p.borderB, c.blue) << c.args;
    EXPECT_EQ(p.cornerRadius, c.corner) << c.args;
    // Filled only when the sprite has a mask beside it: the same text gives 0x12, that is 18, with
    // one and 0 without.
    EXPECT_EQ(p.maskOption, c.maskMode) << c.args;
  }
}

TEST(FilterPatternArgumentsTest, SketchFields) {
  struct Case {
    const char* args;
    int32_t radius;
    bool coloured;
    int32_t red, green, blue;
  };
  // The last case shows the repeated matching. "3#ff0000" is taken first, six hex digits being the
  // limit, and the rest, "4#0000ff", matches again and overwrites radius and colour. In "3 , #8"
  // the single digit becomes red 8.
  const Case cases[] = {
      {"", 6, false, 0, 0, 0},
      {"#ff0000", 6, false, 0, 0, 0},  // the radius is required: no match at all
      {"3#ff0000", 3, true, 255, 0, 0},
      {"3 , #8", 3, true, 8, 0, 0},
      {"3#ff00004#0000ff", 4, true, 0, 0, 255},  // read again after each match
  };
  for (const Case& c : cases) {
    const SketchFields fields = ReadSketchFields(c.args);
    EXPECT_EQ(fields.radius, c.radius) << c.args;
    EXPECT_EQ(fields.coloured, c.coloured) << c.args;
    EXPECT_EQ(fields.red, c.red) << c.args;
    EXPECT_EQ(fields.green, c.green) << c.args;
    EXPECT_EQ(fields.blue, c.blue) << c.args;
  }
}

// ---------------------------------------------------------------------------------------------
// Anti-aliased lines

struct LineCanvas {
  static constexpr int32_t kWidth = 8;
  static constexpr int32_t kHeight = 6;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kernels::Stride24(kWidth) * kHeight, 0);
  // The clip's right and bottom edges are inclusive, hence the - 1.
  LineClip clip{0, 0, kWidth - 1, kHeight - 1};

  // Draws with red alone, so one channel shows the weight of each pixel: 200 is full and 100 is
  // half.
  void Draw(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    DrawAALine(bytes.data(), x0, y0, x1, y1, LineColour{200, 0, 0}, kernels::Stride24(kWidth), clip);
  }
  // Pixels are stored blue first, so red is the third byte.
  uint8_t Red(int32_t x, int32_t y) const { return bytes[kernels::PixelOffset(x, y, kernels::Stride24(kWidth)) + 2]; }
};

TEST(AALineTest, StraightLinesAreSolidAndStopBeforeTheirLastPixel) {
  LineCanvas canvas;
  // Given from right to left, yet the pixel left out is x = 5, the higher end, and not the end
  // named last. Columns 1 to 4 are drawn.
  canvas.Draw(5, 1, 1, 1);
  canvas.Draw(0, 2, 0, 5);
  for (int32_t x = 0; x < LineCanvas::kWidth; ++x) EXPECT_EQ(canvas.Red(x, 1), x >= 1 && x <= 4 ? 200 : 0) << x;
  for (int32_t y = 0; y < LineCanvas::kHeight; ++y) EXPECT_EQ(canvas.Red(0, y), y >= 2 && y <= 4 ? 200 : 0) << y;
}

TEST(AALineTest, SlopedLineSharesEachStepBetweenTwoPixels) {
  LineCanvas canvas;
  // Between the ends a pixel's weight follows from how near the line passes: at x = 2 the line
  // meets row 1 exactly and gives it the full 200, at x = 3 it runs at 1.5 and rows 1 and 2 get
  // 100 each. Unlike a straight line, this one does draw its last pixel.
  canvas.Draw(0, 0, 4, 2);  // y = x / 2; both ends get half weight
  EXPECT_EQ(canvas.Red(0, 0), 100);
  EXPECT_EQ(canvas.Red(1, 0), 100);  // y = 0.5 between rows 0 and 1
  EXPECT_EQ(canvas.Red(1, 1), 100);
  EXPECT_EQ(canvas.Red(2, 1), 200);
  EXPECT_EQ(canvas.Red(3, 1), 100);
  EXPECT_EQ(canvas.Red(3, 2), 100);
  EXPECT_EQ(canvas.Red(4, 2), 100);
  EXPECT_EQ(canvas.Red(2, 0), 0);
}

TEST(AALineTest, PixelsOutsideTheClipStayUntouched) {
  LineCanvas canvas;
  // Leaves columns 2 and 3 open over the full height.
  canvas.clip = {2, 0, 3, 5};
  canvas.Draw(0, 3, 7, 3);
  // A diagonal as well as a level line, so both ways of drawing are held to the clip.
  canvas.Draw(1, 0, 6, 5);
  for (int32_t y = 0; y < LineCanvas::kHeight; ++y) {
    for (int32_t x = 0; x < LineCanvas::kWidth; ++x) {
      if (x < 2 || x > 3) {
        EXPECT_EQ(canvas.Red(x, y), 0) << x << "," << y;
      }
    }
  }
  // Shows that the line was drawn inside the clip; a routine that drew nothing would pass the loop
  // above.
  EXPECT_EQ(canvas.Red(2, 3), 200);
}

// ---------------------------------------------------------------------------------------------
// tilt, paint, oil

TEST_F(FilterPatternTest, TiltvBlursMoreWithDistanceFromTheFocusColumn) {
  FakeSprite& sprite = MakeSprite(5, 21, 1, 1, false, 0, 0, 0);
  // Even columns are 0 and odd ones 240, so a blur over three columns gives 80 around an odd
  // column and 160 around an even one.
  PaintColumns(sprite, [](int32_t x) { return (x % 2) * 240; });
  // Percentages of the width of 21: 50 % is column 10 and 30 % is 6.3, cut to 6.
  Record("tiltv", "1,50,30");  // focus column 10, band 6
  Run(sprite);
  EXPECT_EQ(sprite.At(10, 0)[0], 0);    // on the focus line: sharp
  EXPECT_EQ(sprite.At(13, 0)[0], 160);  // halfway: 240 halfway to the mean 80
  EXPECT_EQ(sprite.At(17, 0)[0], 80);   // beyond the band: the mean of three
  // Column 4 is 6 away from the focus and so fully blurred. It is an even column, and its mean
  // (240 + 0 + 240) / 3 is 160; the same number at column 13 comes from half a blur.
  EXPECT_EQ(sprite.At(4, 0)[0], 160);
}

TEST_F(FilterPatternTest, TiltWithStrengthZeroLeavesThePicture) {
  FakeSprite& sprite = MakeSprite(5, 6, 9, 1, false, 0, 0, 0);
  // A ramp and not a flat picture, on which a blur would not show.
  PaintColumns(sprite, [](int32_t x) { return x * 40; });
  const std::vector<uint8_t> before = sprite.bits;
  Record("tilt", "", 0.0f);
  Run(sprite);
  EXPECT_EQ(sprite.bits, before);
}

TEST_F(FilterPatternTest, PaintDetailSparesCalmRegions) {
  // Columns 50 + 10x: every Sobel value is below 168, so the whole picture is calm. Each pixel
  // takes the mean of the narrower of its two windows (the left one on a tie of ranges).
  const struct {
    const char* args;
    std::vector<uint8_t> row;
  } cases[] = {
      {"4,100", {50, 60, 70, 80, 90, 100, 110, 120}},  // detail 100 keeps calm regions
      {"4", {50, 55, 60, 65, 105, 110, 115, 120}},     // the default detail 0 smooths them fully
      {"4,0", {50, 55, 60, 65, 105, 110, 115, 120}},
      {"4,50", {50, 57, 65, 72, 97, 105, 112, 120}},  // halfway: fma(v, 0.5, mean x 0.5)
  };
  // In "4", windows are cut at the picture's edges. Column 3 has 50 to 80 on its left and 80 to
  // 120 on its right; the left range is narrower, so it takes the mean 65. Column 4 has 50 to 90
  // against 90 to 120 and takes the right mean, 105. At detail 50, column 3 ends between 80 and
  // 65, at 72.5 cut to 72.
  for (const auto& c : cases) {
    FakeSprite& calm = MakeSprite(5, 8, 8, 1, false, 0, 0, 0);
    PaintColumns(calm, [](int32_t x) { return 50 + 10 * x; });
    // Without a new state the paint slots of earlier cases would run first.
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record("paint", c.args);
    Run(calm);
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Column(calm, y, 1), c.row) << c.args << " row " << y;
  }
}

TEST_F(FilterPatternTest, OilIgnoresProtectionAndStrength) {
  FakeSprite& sprite = MakeSprite(5, 5, 1, 1, false, 200, 200, 200);
  sprite.At(2, 0)[0] = sprite.At(2, 0)[1] = sprite.At(2, 0)[2] = 0;
  // Protects exactly the dark pixel that is checked below.
  Record("addmask", "2,0,2,0");
  Record("oil", "1,2", 0.5f);  // two bright samples outvote the dark one
  Run(sprite);
  // Protection would have kept 0 and half strength would have given 100; the full 200 shows that
  // neither is applied.
  EXPECT_EQ(sprite.At(2, 0)[0], 200);
  EXPECT_EQ(sprite.At(2, 0)[2], 200);
}

TEST_F(FilterPatternTest, OilWithLevelsZeroLeavesThePicture) {
  FakeSprite& sprite = MakeSprite(5, 6, 3, 1, false, 0, 0, 0);
  PaintColumns(sprite, [](int32_t x) { return x * 40; });
  const std::vector<uint8_t> before = sprite.bits;
  // The second number is the count of levels.
  Record("oil", "2,0");
  Run(sprite);
  EXPECT_EQ(sprite.bits, before);
}

// ---------------------------------------------------------------------------------------------
// sketch, edge, bump, comic, emboss, sharp, unsharp

TEST_F(FilterPatternTest, NeighbourhoodFiltersLeaveFlatPicturesAsTheyAre) {
  // Not "unsharp": its float taps sum to a hair below 1 and truncation takes one level off.
  for (const char* name : {"comic", "emboss", "sharp", "bump"}) {
    // The three channels differ, so a filter that mixed them up would show even on a flat picture.
    FakeSprite& sprite = MakeSprite(5, 5, 4, 1, false, 30, 90, 150);
    const std::vector<uint8_t> before = sprite.bits;
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record(name);
    Run(sprite);
    EXPECT_EQ(sprite.bits, before) << name;
  }
}

TEST_F(FilterPatternTest, BumpLightsFromTheAngleGiven) {
  // Dark on the left, bright on the right: light from angle 0 brightens the step, light from
  // 180 darkens it, both far enough to saturate.
  const struct {
    const char* args;
    uint8_t level;
  } cases[] = {{"0", 255}, {"180", 0}};
  for (const auto& c : cases) {
    FakeSprite& sprite = MakeSprite(5, 40, 30, 1, false, 0, 0, 0);
    // The step lies between columns 19 and 20, and the checks read the first bright column, far
    // from the borders.
    PaintColumns(sprite, [](int32_t x) { return x < 20 ? 60 : 180; });
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record("bump", c.args);
    Run(sprite);
    EXPECT_EQ(sprite.At(20, 15)[0], c.level) << c.args;
    EXPECT_EQ(sprite.At(20, 15)[1], c.level) << c.args;
    EXPECT_EQ(sprite.At(20, 15)[2], c.level) << c.args;
  }

  // Without arguments the light comes from 45 degrees, as if "45" were written.
  std::vector<uint8_t> lit[2];
  for (const char* args : {"", "45"}) {
    FakeSprite& sprite = MakeSprite(5, 12, 10, 1, false, 0, 0, 0);
    // An uneven pattern has slopes in many directions, so light from another angle would give
    // different bytes. On a flat picture the two runs would agree whatever the default was.
    for (std::size_t i = 0; i < sprite.bits.size(); ++i) sprite.bits[i] = static_cast<uint8_t>(i * i % 251);
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record("bump", args);
    Run(sprite);
    // Index 0 is the run without arguments, index 1 the one with "45".
    lit[*args ? 1 : 0] = sprite.bits;
  }
  EXPECT_EQ(lit[0], lit[1]);
}

TEST_F(FilterPatternTest, EdgeGivesGradientMagnitudesOutsideProtectedPixels) {
  FakeSprite& sprite = MakeSprite(5, 4, 3, 1, false, 0, 0, 0);
  PaintColumns(sprite, [](int32_t x) { return x < 2 ? 0 : 20; });
  // Protects column 3 over its full height.
  Record("addmask", "3,0,3,2");
  Record("edge");
  Run(sprite);
  // At the step the Sobel weights 1 + 2 + 1 times the difference of 20 give 80, in the columns on
  // both sides of it. Column 0 has no gradient and becomes 0. Column 3 has none either, but it is
  // protected and keeps its 20.
  EXPECT_EQ(Column(sprite, 1, 0), (std::vector<uint8_t>{0, 80, 80, 20}));
}

TEST_F(FilterPatternTest, StrengthZeroLeavesTheFiltersWithoutEffect) {
  for (const char* name : {"edge", "emboss", "sharp", "unsharp", "sketch", "comic"}) {
    FakeSprite& sprite = MakeSprite(5, 5, 5, 1, false, 0, 0, 0);
    // The picture must not be flat, as several of these filters leave a flat one alone at full
    // strength too.
    PaintColumns(sprite, [](int32_t x) { return x * 60; });
    const std::vector<uint8_t> before = sprite.bits;
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record(name, "", 0.0f);
    Run(sprite);
    EXPECT_EQ(sprite.bits, before) << name;
  }
}

TEST_F(FilterPatternTest, SketchTurnsFlatAreasWhiteAndTintsStrokes) {
  FakeSprite& flat = MakeSprite(5, 6, 6, 1, false, 120, 120, 120);
  Record("sketch", "3#ff0000");
  Run(flat);
  // A flat grey 120 dodges to 120 x 256 / 121 = 253; red strokes leave red at full.
  EXPECT_EQ(flat.At(3, 3)[0], 253);
  // Blue drops to 253 while red stays at 255, so the tint acts on each channel separately.
  EXPECT_EQ(flat.At(3, 3)[2], 255);

  // Sprite 5 is made again here, so the checks on the flat picture have to come before this line.
  FakeSprite& step = MakeSprite(5, 8, 4, 1, false, 0, 0, 0);
  PaintColumns(step, [](int32_t x) { return x < 4 ? 40 : 255; });
  EffectStateRecord().states[0] = SpriteEffectState{};
  Record("sketch", "2#ff0000");
  Run(step);
  // Column 3 is the last dark one before the step to 255, which is where the stroke falls.
  const uint8_t* stroke = step.At(3, 1);
  EXPECT_LT(stroke[0], 255);         // blue and green darken
  // A red tint treats blue and green alike.
  EXPECT_EQ(stroke[1], stroke[0]);
  EXPECT_EQ(stroke[2], 255);         // red strokes keep red at full
}

TEST_F(FilterPatternTest, BadNumberFailsOnlyItsOwnSlot) {
  FakeSprite& sprite = MakeSprite(5, 2, 1, 1, false, 0, 0, 0);
  // Two kinds of failure: text without a number, and below it a number too large for an int.
  Record("sharp", "x");
  Record("bump", "99999999999");
  Record("invert");
  ::testing::internal::CaptureStderr();
  Run(sprite);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("stoi"), std::string::npos) << shown;
  // Both slots are given up, but the chain goes on to the invert, which turns 0 into 255.
  EXPECT_EQ(sprite.At(0, 0)[0], 255);
}

// ---------------------------------------------------------------------------------------------
// tile, lighten, darken, spot, scanline

TEST_F(FilterPatternTest, TileFillsEachTileWithItsAverage) {
  struct Case {
    const char* args;
    int32_t tile;
  };
  // The third case has a gap but no height, so the gap is dropped and the result equals that of
  // "2".
  for (const Case& c : {Case{"", 4}, Case{"2", 2}, Case{"2,,1", 2}}) {
    FakeSprite& sprite = MakeSprite(5, 4, 4, 1, false, 0, 0, 0);
    PaintColumns(sprite, [](int32_t x) { return x * 10; });
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record("tile", c.args);
    Run(sprite);
    for (int32_t x = 0; x < 4; ++x) {
      const int32_t first = x / c.tile * c.tile;
      // Columns hold 0, 10, 20 and 30, and the mean of an even ramp is the middle of its first and
      // last level. A tile of 4 gives (0 + 3) * 10 / 2 = 15; for tiles of 2, column 3 has first =
      // 2 and gives (2 + 3) * 10 / 2 = 25.
      const int32_t mean = (first + first + c.tile - 1) * 10 / 2;
      EXPECT_EQ(sprite.At(x, 0)[0], mean) << c.args << " column " << x;
      EXPECT_EQ(sprite.At(x, 3)[0], mean) << c.args << " column " << x;
    }
  }
}

TEST_F(FilterPatternTest, TileGapsTakeTheColourOrTheDarkenedAverage) {
  FakeSprite& coloured = MakeSprite(5, 6, 6, 1, false, 40, 40, 40);
  // One tile covers the whole picture, and its gap is taken from inside the tile on each side that
  // is checked: (0, 2) on the left and (5, 5) in the far corner take the colour, (2, 3) keeps the
  // average.
  Record("tile", "6,6,1#ff8000");
  Run(coloured);
  EXPECT_EQ(coloured.At(0, 2)[2], 255);
  EXPECT_EQ(coloured.At(0, 2)[1], 128);
  EXPECT_EQ(coloured.At(0, 2)[0], 0);
  EXPECT_EQ(coloured.At(5, 5)[2], 255);
  EXPECT_EQ(coloured.At(2, 3)[0], 40);

  FakeSprite& bevelled = MakeSprite(5, 6, 6, 1, false, 100, 100, 100);
  EffectStateRecord().states[0] = SpriteEffectState{};
  // The fourth field is a bevel here and not a colour: on grey 100 the luma is 100, and 50 % of it
  // leaves 100 - 50 = 50 in the gap.
  Record("tile", "6,6,1,50");
  Run(bevelled);
  EXPECT_EQ(bevelled.At(0, 0)[0], 50);  // average minus half its luma
  EXPECT_EQ(bevelled.At(3, 3)[0], 100);
}

TEST_F(FilterPatternTest, DarkenSpreadsDarkPixelsUpToItsThreshold) {
  for (const char* args : {"0", "255"}) {
    FakeSprite& sprite = MakeSprite(5, 5, 5, 1, false, 90, 90, 90);
    // A single black pixel in the middle, so whatever turns dark elsewhere must have spread from
    // it.
    sprite.At(2, 2)[0] = sprite.At(2, 2)[1] = sprite.At(2, 2)[2] = 0;
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record("darken", args);
    Run(sprite);
    const bool everyPixel = std::string(args) == "0";
    // With "0" the black reaches its direct and diagonal neighbours, with "255" it stays where it
    // is. Pixel (0, 0) is two steps away and keeps 90 in both cases, which limits the spread to
    // one pixel.
    EXPECT_EQ(sprite.At(1, 1)[0], everyPixel ? 0 : 90) << args;
    EXPECT_EQ(sprite.At(3, 2)[1], everyPixel ? 0 : 90) << args;
    EXPECT_EQ(sprite.At(0, 0)[2], 90) << args;
    EXPECT_EQ(sprite.At(2, 2)[0], 0) << args;
  }
}

TEST_F(FilterPatternTest, SpotOnTheLeftFadesFromTheLightColour) {
  FakeSprite& sprite = MakeSprite(5, 8, 1, 1, false, 0, 0, 0);
  Record("spot", "100l,#ffffff");  // spread 8 x 50 % / 2 + 1 = 3 columns
  Run(sprite);
  // White loses a third of its level per column: 255 x 3/3, 2/3 and 1/3 give 255, 170 and 85, and
  // from column 3 on the black picture is untouched.
  EXPECT_EQ(Column(sprite, 0, 1), (std::vector<uint8_t>{255, 170, 85, 0, 0, 0, 0, 0}));
}

TEST_F(FilterPatternTest, ScanlineDarkensEveryNthRowOrColumn) {
  FakeSprite& sprite = MakeSprite(5, 7, 2, 1, false, 100, 100, 100);
  // The 0 selects columns and the 3 is their distance. The dark ones are 1, 4 and so on, not 0 and
  // 3.
  Record("scanline", "0,3");
  Run(sprite);
  for (int32_t y = 0; y < 2; ++y) {
    // Darkened columns keep 70 of 100, and both rows are alike because the lines run from top to
    // bottom.
    EXPECT_EQ(Column(sprite, y, 0), (std::vector<uint8_t>{100, 70, 100, 100, 70, 100, 100})) << y;
  }
}

// ---------------------------------------------------------------------------------------------
// voronoi

TEST_F(FilterPatternTest, VoronoiCellsOfAFlatPictureKeepItsColour) {
  for (const char* args : {"", "5s", "6r", "4m,3p"}) {
    FakeSprite& sprite = MakeSprite(5, 24, 16, 1, false, 10, 80, 160);
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record("voronoi", args);
    Run(sprite);
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 24; ++x) {
        if (std::string(args) == "4m,3p") continue;  // facets shade the colour
        // A mean of equal levels is that level, so a deviation by one would point to a pixel
        // missed or to rounding in the averages.
        ASSERT_EQ(sprite.At(x, y)[0], 10) << args << " " << x << "," << y;
        ASSERT_EQ(sprite.At(x, y)[2], 160) << args << " " << x << "," << y;
      }
    }
  }
}

TEST_F(FilterPatternTest, VoronoiAveragesEachCellAndRandomSitesRepeat) {
  // Returns the bytes as a copy, so the first result outlives the second run on sprite 5.
  auto run = [&](const char* args) {
    FakeSprite& sprite = MakeSprite(5, 30, 20, 1, false, 0, 0, 0);
    PaintColumns(sprite, [](int32_t x) { return x * 8; });
    EffectStateRecord().states[0] = SpriteEffectState{};
    Record("voronoi", args);
    Run(sprite);
    return sprite.bits;
  };
  const std::vector<uint8_t> first = run("8r");
  // Random sites have to come out the same in each run, or a picture would change whenever the
  // effect is applied again.
  EXPECT_EQ(run("8r"), first);
  // Holds the same ramp as the runs but gets no effect, as the picture to differ from.
  FakeSprite& flat = MakeSprite(6, 30, 20, 1, false, 0, 0, 0);
  PaintColumns(flat, [](int32_t x) { return x * 8; });
  EXPECT_NE(first, flat.bits);  // columns are averaged into cells
}

TEST_F(FilterPatternTest, VoronoiEdgesAreDrawnInTheGivenColour) {
  // Black, so averaging the cells leaves 0 and any red must come from the edges.
  FakeSprite& sprite = MakeSprite(5, 24, 16, 1, false, 0, 0, 0);
  Record("voronoi", "8s#ff");
  Run(sprite);
  int32_t red = 0;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 24; ++x) {
      // Edge pixels may carry part of the colour, so anything above 0 is counted, while green and
      // blue must stay 0.
      if (sprite.At(x, y)[2] > 0) ++red;
      ASSERT_EQ(sprite.At(x, y)[1], 0);
      ASSERT_EQ(sprite.At(x, y)[0], 0);
    }
  }
  EXPECT_GT(red, 10);
}

// ---------------------------------------------------------------------------------------------
// gradients

TEST_F(FilterPatternTest, TwoColourGradientRunsAcrossTheArea) {
  FakeSprite& sprite = MakeSprite(5, 11, 1, 1, false, 9, 9, 9);
  // Over 11 columns, column 5 is exactly half way: 255 / 2 = 127.5, cut to 127 for both red and
  // blue.
  Record("rgbgrad", "#ff0000,#0000ff,lr");
  Run(sprite);
  EXPECT_EQ(sprite.At(0, 0)[2], 255);
  EXPECT_EQ(sprite.At(0, 0)[0], 0);
  EXPECT_EQ(sprite.At(10, 0)[2], 0);
  EXPECT_EQ(sprite.At(10, 0)[0], 255);
  EXPECT_EQ(sprite.At(5, 0)[2], 127);  // purple halfway in RGB
  EXPECT_EQ(sprite.At(5, 0)[0], 127);
  EXPECT_EQ(sprite.At(5, 0)[1], 0);

  FakeSprite& lch = MakeSprite(5, 11, 1, 1, false, 9, 9, 9);
  EffectStateRecord().states[0] = SpriteEffectState{};
  Record("grad", "#ff0000,#0000ff,lr,,,#00ff00");  // the third colour is ignored
  Run(lch);
  // The ends are allowed a few levels of tolerance, unlike those of "rgbgrad" above.
  EXPECT_GE(lch.At(0, 0)[2], 250);
  EXPECT_GE(lch.At(10, 0)[0], 250);
  EXPECT_NE(lch.At(5, 0)[2], 127);  // not the RGB midpoint
}

TEST_F(FilterPatternTest, OneColourFadesOutAlongTheRamp) {
  FakeSprite& sprite = MakeSprite(5, 1, 11, 1, false, 200, 200, 200);
  // The colour fades from 0 % to 50 % of the height. Of 11 rows, row 5 is at 50 %, so the rows
  // from there on keep the picture's 200, while row 2, at 20 %, lies in between.
  Record("grad", "#000000,tb,0,50");
  Run(sprite);
  EXPECT_EQ(sprite.At(0, 0)[0], 0);  // top row: the colour
  EXPECT_GT(sprite.At(0, 2)[0], 0);
  EXPECT_LT(sprite.At(0, 2)[0], 200);
  for (int32_t y = 5; y < 11; ++y) EXPECT_EQ(sprite.At(0, y)[0], 200) << y;
}

TEST_F(FilterPatternTest, GradientSourceIsTheRampOrNothing) {
  // The ramp is three grey pixels, 0, 100 and 200, stored under the name the effect refers to.
  MemorySprite& ramp = MemorySprites()["@ramp"];
  ramp.cellWidth = 3;
  ramp.height = 1;
  ramp.cellCount = 1;
  ramp.stride = kernels::Stride24(3);
  ramp.pixels = {0, 0, 0, 100, 100, 100, 200, 200, 200, 0, 0};
  FakeSprite& sprite = MakeSprite(5, 5, 1, 1, false, 50, 50, 50);
  Record("grad", "@ramp,lr");
  Run(sprite);
  // The five columns are spread over the three ramp pixels: column 1 is at 1/4 of the way, half
  // way between 0 and 100, which gives 50. The picture's own flat 50 is covered completely.
  EXPECT_EQ(Column(sprite, 0, 0), (std::vector<uint8_t>{0, 50, 100, 150, 200}));

  FakeSprite& untouched = MakeSprite(5, 5, 1, 1, false, 50, 50, 50);
  EffectStateRecord().states[0] = SpriteEffectState{};
  Record("grad", "lr");  // read as a source name that does not exist
  // A colour behind a source that is not there does not step in for it: the slot does nothing.
  Record("grad", "@missing,#ff0000");
  Run(untouched);
  EXPECT_EQ(Column(untouched, 0, 0), (std::vector<uint8_t>(5, 50)));
}

}  // namespace
}  // namespace zent::morrow
