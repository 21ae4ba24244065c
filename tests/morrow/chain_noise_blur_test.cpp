/*
 * Checks the noise, blur and glow effects of the chain in two stages: first the readers that turn
 * argument text into numbers, then whole runs whose pixels are compared with values worked out by
 * hand. A run test builds a sprite with MakeSprite, appends slots to state 0 through Record and
 * lets Run apply them in order. State 0 keeps its slots after a run, so a test that records a
 * second chain calls ClearSlots first. The last fixture bypasses Run: it fills layer state 1 and
 * calls ApplyEffectChain on a screen buffer with a null context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layer/effects/chain.h"
#include "layer/effects/chain_noise_blur_effects.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::FakeSprite;
using testing::MakeSprite;

// --- argument readers -----------------------------------------------------------------------

TEST(PerlinArgumentsTest, FieldsColourComponentsAndDefaults) {
  struct Case {
    std::string args;
    int32_t scale, octaves;
    uint32_t seed;
    int32_t red, green, blue;
  };
  // Empty fields keep 10, 4 and white. Hex digits are taken in pairs from the left: "#80" sets red
  // to 0x80 = 128 and leaves green and blue at 255, while "#ff0" gives red ff = 255, green 0 and
  // no blue. A colour may stand without the numbers before it, and "red" without a # changes
  // nothing.
  const Case cases[] = {
      {"", 10, 4, 32, 255, 255, 255},        {"10,4,7,#80", 10, 4, 7, 128, 255, 255},
      {"5,,3", 5, 4, 3, 255, 255, 255},      {",,,#0a0B0c", 10, 4, 32, 10, 11, 12},
      {"#ff0", 10, 4, 32, 255, 0, 255},  // the lenient colour: components of up to two digits
      {"2,3,4,red", 2, 3, 4, 255, 255, 255},
  };
  for (const Case& c : cases) {
    // The 32 is the seed for texts that name none: "5,,3" replaces it with 3, ",,,#0a0B0c" gets it
    // back.
    const PerlinArguments got = ReadPerlinArguments(c.args, 32);
    EXPECT_EQ(got.scale, c.scale) << c.args;
    EXPECT_EQ(got.octaves, c.octaves) << c.args;
    EXPECT_EQ(got.seed, c.seed) << c.args;
    EXPECT_EQ(got.red, c.red) << c.args;
    EXPECT_EQ(got.green, c.green) << c.args;
    EXPECT_EQ(got.blue, c.blue) << c.args;
  }
}

TEST(MoveArgumentsTest, NegativeAngleEmptyFieldsAndAStepOfAtLeastOne) {
  struct Case {
    std::string args;
    int32_t angle, length, step;
  };
  // Fields are filled by position, so ",7" sets the length and leaves the angle at 0. A step of 0
  // would put every tap on the centre pixel, so "10,,0" is raised to 1.
  const Case cases[] = {
      {"", 0, 5, 3}, {"-45", -45, 5, 3}, {"90,5,2", 90, 5, 2}, {",7", 0, 7, 3}, {"10,,0", 10, 5, 1},
  };
  for (const Case& c : cases) {
    const MoveArguments got = ReadMoveArguments(c.args);
    EXPECT_EQ(got.angle, c.angle) << c.args;
    EXPECT_EQ(got.length, c.length) << c.args;
    EXPECT_EQ(got.step, c.step) << c.args;
  }
}

TEST(RadiusStepArgumentsTest, EmptyFieldsKeepTheEffectsDefaultsAndTailsAreIgnored) {
  struct Case {
    std::string args;
    RadiusStep defaults;
    int32_t radius, step;
  };
  // The defaults come from the caller because effects differ in them. A lone number sets the
  // radius only: "6" with {4, 1} gives 6 and 1, unlike the blush reader below.
  const Case cases[] = {
      {"", {3, 4}, 3, 4},   {"", {4, 1}, 4, 1},  {"3,4xyz", {3, 4}, 3, 4},
      {",2", {4, 1}, 4, 2}, {"6", {4, 1}, 6, 1},
  };
  for (const Case& c : cases) {
    const RadiusStep got = ReadRadiusStep(c.args, c.defaults);
    EXPECT_EQ(got.radius, c.radius) << c.args;
    EXPECT_EQ(got.step, c.step) << c.args;
  }
}

TEST(BlushArgumentsTest, ALoneNumberSetsBothAndTheFactorStaysWithin1To20) {
  struct Case {
    std::string args;
    int32_t factor, radius;
  };
  // The radius copies the number as written, before the factor is limited: "0" gives factor 1 but
  // radius 0. With an empty first field the factor keeps its default, so ",5" is 10 and 5.
  const Case cases[] = {
      {"", 10, 8}, {"3", 3, 3}, {"1,8", 1, 8}, {"50,8", 20, 8}, {"0", 1, 0}, {",5", 10, 5},
  };
  for (const Case& c : cases) {
    const BlushArguments got = ReadBlushArguments(c.args);
    EXPECT_EQ(got.factor, c.factor) << c.args;
    EXPECT_EQ(got.radius, c.radius) << c.args;
  }
}

// --- through the chain ------------------------------------------------------------------------

class NoiseBlurChainTest : public testing::EffectHostTest {
 protected:
  void SetUp() override {
    EffectHostTest::SetUp();
    EffectStateRecord().chainReady = true;
    // The noise test reads its expected values from this same field, so it has to be filled before
    // a chain runs.
    kernels::FillGaussianNoiseField(Bindings().screenWidth, Bindings().screenHeight, 0);
  }

  // A grey sprite one row or one column long, values in picture order.
  static FakeSprite& GreyLine(const std::vector<uint8_t>& values, bool vertical) {
    const int32_t n = static_cast<int32_t>(values.size());
    FakeSprite& sprite = MakeSprite(5, vertical ? 1 : n, vertical ? n : 1, 1, false, 0, 0, 0);
    for (int32_t i = 0; i < n; ++i) {
      uint8_t* p = vertical ? sprite.At(0, i) : sprite.At(i, 0);
      // Three equal channels let Line judge a pixel by its first byte.
      std::fill_n(p, 3, values[i]);
    }
    return sprite;
  }

  static std::vector<int> Line(FakeSprite& sprite, bool vertical) {
    std::vector<int> values;
    const int32_t n = vertical ? sprite.height : sprite.cellWidth;
    for (int32_t i = 0; i < n; ++i)
      values.push_back((vertical ? sprite.At(0, i) : sprite.At(i, 0))[0]);
    return values;
  }
};

TEST_F(NoiseBlurChainTest, NoiseAddsTheFixedFieldTimesTheAmountToEveryChannel) {
  for (const auto& [args, amount] : {std::pair<std::string, int>{"", 20}, {"50", 50}}) {
    FakeSprite& sprite = MakeSprite(5, 3, 2, 1, false, 100, 120, 140);
    EffectStateRecord().states[0].ClearSlots();
    Record("noise", args);
    Run(sprite);
    for (int32_t stored = 0; stored < 2; ++stored) {
      for (int32_t x = 0; x < 3; ++x) {
        // The field is indexed by the target's own width, rows bottom first.
        const int grain = static_cast<int>(kernels::GaussianNoiseAt(stored * 3 + x) * amount);
        // Stored row 0 is the bottom of the picture, so with two rows it is picture row 1.
        const uint8_t* p = sprite.At(x, 1 - stored);
        // The product is cut to a whole number towards zero before it is added, and the sum is
        // clamped to a byte. Rounding after the addition could differ by one for negative grains.
        EXPECT_EQ(p[0], std::clamp(100 + grain, 0, 255)) << args << " " << x << "," << stored;
        EXPECT_EQ(p[2], std::clamp(140 + grain, 0, 255)) << args << " " << x << "," << stored;
      }
    }
  }
}

// Noise 0 lands in the middle of the range, giving half the colour: 255 becomes 127 and the red of
// 0x80 = 128 becomes 64. Red is the last byte of a pixel, hence index 2. The old value 9 does not
// show through at full strength.
TEST_F(NoiseBlurChainTest, PerlinAtScaleZeroPaintsHalfTheColourEverywhere) {
  FakeSprite& sprite = MakeSprite(5, 3, 2, 1, false, 9, 9, 9);
  Record("perlin", "0,4,7,#80");  // every pixel samples the origin, where the noise is 0
  Run(sprite);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(sprite.At(x, y)[0], 127);
      EXPECT_EQ(sprite.At(x, y)[1], 127);
      EXPECT_EQ(sprite.At(x, y)[2], 64);
    }
  }
}

TEST_F(NoiseBlurChainTest, PerlinRepeatsForASeedAndChangesWithIt) {
  const auto cloud = [&](const std::string& args) {
    FakeSprite& sprite = MakeSprite(5, 16, 16, 1, false, 0, 0, 0);
    EffectStateRecord().states[0].ClearSlots();
    Record("perlin", args);
    Run(sprite);
    // Returns a copy of the bytes, so the two results can be compared although both pictures are
    // made for target 5.
    return sprite.bits;
  };
  EXPECT_EQ(cloud("3,2,11"), cloud("3,2,11"));
  EXPECT_NE(cloud("3,2,11"), cloud("3,2,12"));
}

TEST_F(NoiseBlurChainTest, MoveAveragesTheTapsInsideTheCellAlongItsAngle) {
  FakeSprite& column = GreyLine({0, 30, 60, 90, 150}, true);
  Record("move", "90,1,2");  // taps two rows above and below
  Run(column);
  // Taps that fall outside are dropped and the divisor shrinks with them. Row 0 averages 0 and 60
  // to 30, row 2 averages 0, 60 and 150 to 70, row 4 averages 60 and 150 to 105.
  EXPECT_EQ(Line(column, true), (std::vector<int>{30, 60, 70, 60, 105}));

  FakeSprite& row = GreyLine({0, 90, 30}, false);
  EffectStateRecord().states[0].ClearSlots();
  Record("move", "0,1,1");
  Run(row);
  // The same rule along a row: (0 + 90) / 2 = 45, (0 + 90 + 30) / 3 = 40, (90 + 30) / 2 = 60.
  EXPECT_EQ(Line(row, false), (std::vector<int>{45, 40, 60}));
}

// At 45 degrees a tap one pixel away lies about 0.71 across and 0.71 up, which has to land on the
// diagonal neighbour. The centre is then (90 + 30 + 60) / 3 = 60. The other diagonal would give
// (90 + 200 + 0) / 3 = 96, so a flipped vertical direction shows at once.
TEST_F(NoiseBlurChainTest, PositiveAnglesTurnCounterClockwiseAndKernelAveragesTheSameDiagonal) {
  for (const auto& [name, args] :
       {std::pair<std::string, std::string>{"move", "45,1,1"}, {"kernel", "1,1"}}) {
    FakeSprite& sprite = MakeSprite(5, 3, 3, 1, false, 0, 0, 0);
    std::fill_n(sprite.At(1, 1), 3, 90);
    std::fill_n(sprite.At(0, 2), 3, 30);   // bottom left
    std::fill_n(sprite.At(2, 0), 3, 60);   // top right
    std::fill_n(sprite.At(0, 0), 3, 200);  // the other diagonal stays out
    EffectStateRecord().states[0].ClearSlots();
    Record(name, args);
    Run(sprite);
    EXPECT_EQ(sprite.At(1, 1)[0], 60) << name;
  }
}

// The strength applies once per pass, so 0.5 leaves 0.5 * 0.5 = a quarter of the full blur. The
// centre goes a quarter of the way from 90 to 30 and ends at 75; the sides go a quarter of the way
// from 0 to 44 and end at 11. A single mix at the end would give 60 and 22.
TEST_F(NoiseBlurChainTest, GaussMixesByTheStrengthInBothPasses) {
  for (const auto& [strength, expected] :
       {std::pair<float, std::vector<int>>{1.0f, {44, 30, 44}}, {0.5f, {11, 75, 11}}}) {
    FakeSprite& sprite = GreyLine({0, 90, 0}, false);
    EffectStateRecord().states[0].ClearSlots();
    Record("gauss", "1,1", strength);
    Run(sprite);
    EXPECT_EQ(Line(sprite, false), expected) << strength;
  }
}

TEST_F(NoiseBlurChainTest, RowBlursSampleNoFurtherThanTheAreasRightEdge) {
  FakeSprite& sprite = GreyLine({0, 90, 0}, false);
  Record("area", "0,0,1,0");
  Record("gauss", "1,1");
  Run(sprite);
  // Column 1 shares its weight between columns 0 and 1 alone and keeps 45, where the free blur
  // above gave 30. Column 2 lies outside the area and stays 0.
  EXPECT_EQ(Line(sprite, false), (std::vector<int>{44, 45, 0}));
}

TEST_F(NoiseBlurChainTest, RealGaussLetsBrightSamplesWeighMore) {
  FakeSprite& sprite = GreyLine({0, 90, 0}, false);
  Record("realgauss", "1,1");
  Run(sprite);
  // The plain gauss turns the same row into 44, 30, 44. Here the single 90 outweighs its dark
  // neighbours and pulls all three results close to itself.
  EXPECT_EQ(Line(sprite, false), (std::vector<int>{86, 84, 86}));
}

TEST_F(NoiseBlurChainTest, BlushAtFullSizeGlowsTowardsTheBrightPixel) {
  FakeSprite& sprite = GreyLine({0, 90, 0, 0}, false);
  Record("blush", "1,1");
  Run(sprite);
  const std::vector<int> got = Line(sprite, false);
  // The last column is two away from the bright pixel, beyond the radius of 1, and so gets no
  // glow.
  const int expected[] = {58, 44, 43, 0};  // one float division may cost the last unit
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1) << i;
}

TEST_F(NoiseBlurChainTest, BlushOnATargetSmallerThanItsFactorGlowsFromOnePixel) {
  FakeSprite& sprite = GreyLine({0, 90, 0, 0}, false);
  Record("blush", "20");
  Run(sprite);
  const std::vector<int> got = Line(sprite, false);
  // The lone 20 sets factor and radius alike. In whole numbers 4 / 20 is 0, so the reduced picture
  // must be held at one pixel. One source pixel gives one glow for the row; the test asks for four
  // equal values and leaves the value itself open.
  EXPECT_EQ(std::count(got.begin(), got.end(), got[0]), 4);
}

// Radius times step is 4 * 10^18 here, far beyond 32 bits, so a tap position worked out in int32_t
// would overflow and might wrap back into the picture. With such taps dropped, the result must
// match radius 0, which has no tap but the centre. The four effects share one chain, so a stray
// tap in any of them can spoil the comparison.
TEST_F(NoiseBlurChainTest, HugeReachesLeaveOnlyTheCentreTap) {
  const auto run = [&](const std::string& reach) {
    FakeSprite& sprite = MakeSprite(5, 4, 3, 1, false, 0, 0, 0);
    for (int32_t x = 0; x < 4; ++x)
      std::fill_n(sprite.At(x, 1), 3, static_cast<uint8_t>(60 * x + 1));
    EffectStateRecord().states[0].ClearSlots();
    for (const char* name : {"gauss", "realgauss", "kernel"}) Record(name, reach);
    Record("move", "30," + reach);
    Run(sprite);
    return sprite.bits;
  };
  EXPECT_EQ(run("2000000000,2000000000"), run("0,1"));
}

TEST_F(NoiseBlurChainTest, FieldsThatAreNoNumbersEndOnlyTheirSlot) {
  FakeSprite& sprite = MakeSprite(5, 2, 1, 1, false, 0, 0, 0);
  Record("noise", "abc");
  // The third field has digits only but is too large for 32 bits, a different failure from the
  // text without digits in the other two slots.
  Record("perlin", "1,2,99999999999");
  Record("move", "-");
  Record("invert", "");
  ::testing::internal::CaptureStderr();
  Run(sprite);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("stoi"), std::string::npos) << shown;
  // The invert turns 0 into 255, which also shows that the failed slots before it left the pixel
  // alone.
  EXPECT_EQ(sprite.At(0, 0)[0], 255);
}

// Every effect of the family, on a patterned picture, inside an area with one protected pixel.
class NoiseBlurScopeTest
    : public NoiseBlurChainTest,
      public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
 protected:
  // Neighbouring pixels differ in every channel, since a blur would leave a flat picture as it was
  // and the test could not tell whether the effect ran.
  static FakeSprite& Pattern() {
    FakeSprite& sprite = MakeSprite(5, 8, 6, 1, false, 0, 0, 0);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        for (int c = 0; c < 3; ++c)
          sprite.At(x, y)[c] = static_cast<uint8_t>((x * 37 + y * 71 + c * 50) % 256);
      }
    }
    return sprite;
  }
};

TEST_P(NoiseBlurScopeTest, ActsOnlyInsideTheAreaOffTheMaskAndNotAtAllAtStrengthZero) {
  const auto [name, args] = GetParam();
  for (const float strength : {1.0f, 0.0f}) {
    FakeSprite& sprite = Pattern();
    const std::vector<uint8_t> before = sprite.bits;
    EffectStateRecord().states[0].ClearSlots();
    // The area and the mask come before the effect because slots act only on those that follow.
    // Corners are inclusive, so "3,2,3,2" protects exactly one pixel.
    Record("area", "1,1,6,4");
    Record("addmask", "3,2,3,2");
    Record(name, args, strength);
    Run(sprite);
    bool changedInside = false;
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        // Rows are stored bottom first, so the offset is taken from At and reused for the saved
        // copy.
        const std::ptrdiff_t at = sprite.At(x, y) - sprite.bits.data();
        const bool same = std::equal(before.begin() + at, before.begin() + at + 3, sprite.At(x, y));
        const bool open = x >= 1 && x <= 6 && y >= 1 && y <= 4 && !(x == 3 && y == 2);
        if (!open || strength == 0.0f) {
          EXPECT_TRUE(same) << name << " " << strength << " " << x << "," << y;
        }
        changedInside = changedInside || !same;
      }
    }
    // Works both ways: full strength must change at least one pixel, so an effect that does
    // nothing fails, and strength 0 must change none.
    EXPECT_EQ(changedInside, strength != 0.0f) << name;
  }
}

// The effect name becomes the test name, and gtest needs those to be unique. A second entry for
// the same effect needs a different name generator.
INSTANTIATE_TEST_SUITE_P(Effects, NoiseBlurScopeTest,
                         ::testing::Values(std::pair{"noise", ""}, std::pair{"perlin", "3"},
                                           std::pair{"move", ""}, std::pair{"kernel", "1,1"},
                                           std::pair{"gauss", ""}, std::pair{"blush", "2,2"},
                                           std::pair{"realgauss", ""}),
                         [](const auto& info) { return std::string(info.param.first); });

// The screen pass blurs the glow from the whole screen but writes only inside the area.
class LayerBlushTest : public NoiseBlurChainTest {};

TEST_F(LayerBlushTest, GlowFromOutsideReachesTheAreasEdgeButNothingBeyondChanges) {
  const int32_t stride = Bindings().screenStride;
  // Black on the left, with columns 4 to 7 set to 200 below, so light inside the area can only
  // have come from outside it.
  std::vector<uint8_t> screen(static_cast<std::size_t>(stride) * 4, 0);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 4; x < 8; ++x)
      std::fill_n(screen.data() + kernels::PixelOffset(x, y, stride), 3, 200);
  }
  // With a null context the chain takes its slots from the layer states, which start at index 1
  // and must be active to run.
  SpriteEffectState& layer = EffectStateRecord().states[1];
  layer.active = true;
  layer.Append(EffectSlot{"area", 1.0f, "0,0,3,3", -1});
  layer.Append(EffectSlot{"blush", 1.0f, "2,1", -1});
  DrawArea area{0, 0, 8, 4};
  ApplyEffectChain(screen.data(), &area, nullptr);
  for (int32_t y = 0; y < 4; ++y) {
    // Column 3 is the last one inside the area and started at 0; its right neighbour is the bright
    // edge.
    EXPECT_GT(screen[kernels::PixelOffset(3, y, stride)], 0) << y;
    for (int32_t x = 4; x < 8; ++x) EXPECT_EQ(screen[kernels::PixelOffset(x, y, stride)], 200) << x;
  }
}

}  // namespace
}  // namespace zent::morrow
