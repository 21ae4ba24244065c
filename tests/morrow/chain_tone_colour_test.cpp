/*
 * Sends tiny hand-painted sprites through the effect chain and compares the resulting bytes with
 * values worked out by hand. A test paints host sprite 5, records effect slots in state 0 and runs
 * the chain over cell 0. Apply does this for a single effect, while tests that need an area, a
 * protected rectangle or a following effect call Record several times and then Run. Running
 * empties the slots, so one test can make several independent runs. The state record, sprites,
 * palettes and memory sprites are global, which is why the fixtures reset them around each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "layer/effects/chain.h"
#include "layer/shell/memory_sprites.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::FakeSprite;
using testing::MakeSprite;

using Rgb = std::array<int, 3>;  // red, green, blue

// Adds colour-level helpers to the host fixture. Tests here speak in red, green, blue order,
// whereas the sprite bytes are stored blue first; At and Paint do the swap.
class ToneColourChainTest : public testing::EffectHostTest {
 protected:
  void SetUp() override {
    // The base must run first: it replaces the whole state record and appends state 0, so a
    // chainReady set before it would be lost.
    EffectHostTest::SetUp();
    EffectStateRecord().chainReady = true;
    // The base fixture resets sprites and memory sprites but not palettes, so a palette left from
    // another test would still be found by name.
    Palettes().clear();
  }
  void TearDown() override {
    Palettes().clear();
    EffectHostTest::TearDown();
  }

  // Runs the recorded effects over cell 0 of the sprite as a fresh command, then forgets them.
  static void Run(FakeSprite& sprite) {
    // Passes no cell or target, so the base defaults apply: cell 0 and target 5, the number that
    // Row gives its sprite.
    EffectHostTest::Run(sprite);
    // Without this, the next Record would append behind the old slots and the earlier effects
    // would run a second time.
    EffectStateRecord().states[0].ClearSlots();
  }

  // Appends to whatever is already recorded, so slots left by an earlier Record run before this
  // one.
  void Apply(FakeSprite& sprite, const std::string& name, const std::string& args = "",
             float strength = 1.0f) {
    Record(name, args, strength);
    Run(sprite);
  }

  // Column x of a sprite one pixel high, or pixel (x, y) with y from the top.
  static Rgb At(FakeSprite& sprite, int32_t x, int32_t y = 0) {
    const uint8_t* p = sprite.At(x, y);
    return {p[2], p[1], p[0]};
  }
  // Writes the colour only. In a sprite with a mask, the mask pixel one cell width further right
  // keeps its value.
  static void Paint(FakeSprite& sprite, int32_t x, int32_t y, Rgb colour) {
    uint8_t* p = sprite.At(x, y);
    p[0] = static_cast<uint8_t>(colour[2]);
    p[1] = static_cast<uint8_t>(colour[1]);
    p[2] = static_cast<uint8_t>(colour[0]);
  }
  // A row of pixels, one per colour.
  static FakeSprite& Row(const std::vector<Rgb>& colours, bool mask = false) {
    // The number is 5 each time, so a second Row in a test refills the same map entry. References
    // from earlier calls then show the new pixels; finish checking one sprite before making the
    // next.
    FakeSprite& sprite =
        MakeSprite(5, static_cast<int32_t>(colours.size()), 1, 1, mask, 0, 0, 0, 0);
    for (std::size_t x = 0; x < colours.size(); ++x) {
      Paint(sprite, static_cast<int32_t>(x), 0, colours[x]);
    }
    return sprite;
  }
  static FakeSprite& Grey(int level) { return Row({{level, level, level}}); }
};

// ---------------------------------------------------------------------------------------------
// Tone mapping and quantising

struct OneColourCase {
  std::string name;
  // Comma-separated fields as the effect itself reads them. An empty field and a missing one can
  // differ, so the cases spell out both.
  std::string args;
  Rgb before;
  Rgb after;
};

// One fixture serves several instantiations, each with its own table, so a new single-pixel rule
// needs just another row.
class OneColourTest : public ToneColourChainTest,
                      public ::testing::WithParamInterface<OneColourCase> {};

TEST_P(OneColourTest, MapsThePixel) {
  const OneColourCase& c = GetParam();
  FakeSprite& sprite = Row({c.before});
  Apply(sprite, c.name, c.args);
  // Names the effect and its arguments on failure, since the generated test names carry only an
  // index.
  EXPECT_EQ(At(sprite, 0), c.after) << c.name << "(" << c.args << ")";
}

// With 4 levels each band holds 64 values and the outputs are 85 apart, so 100 falls in band 1 and
// gives 85. One level leaves only 0, while zero or a negative count leaves the channel alone. For
// bricon, contrast 150 moves 100 to 127 - 27 x 1.5 = 86.5, cut to 86; a third field sets green
// apart, 127 - 27 x 0.8 = 105.
INSTANTIATE_TEST_SUITE_P(
    LevelTables, OneColourTest,
    ::testing::Values(
        // 8 red levels: 100 lies in band 3 of 32 values, trunc(3 x 255/7) = 109; 16 levels for
        // green and blue: band 6 of 16, 6 x 17 = 102.
        OneColourCase{"poster", "", {100, 100, 100}, {109, 102, 102}},
        OneColourCase{"poster", "4", {100, 100, 100}, {85, 85, 85}},
        OneColourCase{"poster", "4,2", {100, 100, 100}, {85, 0, 102}},  // blue keeps 16
        OneColourCase{"poster", "1", {100, 200, 250}, {0, 0, 0}},
        OneColourCase{"poster", "0", {100, 200, 250}, {100, 200, 250}},
        OneColourCase{"poster", "-3,4,", {100, 100, 250}, {100, 85, 255}},
        // ligne rises below 32 inside the darkest band: 85 x 31 / 64 = 41.2.
        OneColourCase{"poster", "4", {31, 10, 100}, {0, 0, 85}},
        OneColourCase{"ligne", "4", {31, 10, 100}, {41, 13, 85}},
        OneColourCase{"ligne", "4", {32, 63, 64}, {0, 0, 85}},
        // Two hue levels (0 below 180, 359 from it), two saturation and value levels.
        OneColourCase{"hsvposter", "2", {200, 0, 0}, {255, 0, 0}},
        OneColourCase{"hsvposter", "2", {0, 0, 200}, {255, 0, 4}},
        OneColourCase{"hsvposter", "", {200, 0, 0}, {200, 0, 0}},
        // bricon: brightness n/100 - 1 of the luma, contrast round 127.
        OneColourCase{"bricon", "100", {100, 100, 100}, {100, 100, 100}},
        OneColourCase{"bricon", "150", {100, 100, 100}, {150, 150, 150}},
        OneColourCase{"bricon", "100,150", {100, 100, 100}, {86, 86, 86}},
        OneColourCase{"bricon", "100,150,80", {100, 100, 100}, {86, 105, 100}},
        OneColourCase{"bricon", ",,80,50", {100, 100, 100}, {100, 100, 100}}));

// Far more levels than a byte has values should leave a pixel nearly as it was; the tolerance of 1
// allows for truncation. The count is close to the int limit, so arithmetic on it must not
// overflow.
TEST_F(ToneColourChainTest, AbsurdLevelCountsComeCloseToTheLevelsTheyStartFrom) {
  FakeSprite& sprite = Row({{100, 200, 7}});
  Apply(sprite, "poster", "2000000000");
  const Rgb after = At(sprite, 0);
  EXPECT_NEAR(after[0], 100, 1);
  EXPECT_NEAR(after[1], 200, 1);
  EXPECT_NEAR(after[2], 7, 1);
}

TEST_F(ToneColourChainTest, QuantSpreadsTheLevelsOverTheValuesInUse) {
  // Each channel over its own range: red 40..119, green 40..120, blue 40..200; two levels
  // put the range's upper half at hi - lo.
  FakeSprite& sprite = Row({{40, 40, 40}, {119, 120, 200}});
  Apply(sprite, "quant", "2");
  EXPECT_EQ(At(sprite, 0), (Rgb{0, 0, 0}));
  // Output starts at 0, not at the low end of the range: red 119 becomes 119 - 40 = 79 and 40
  // becomes 0.
  EXPECT_EQ(At(sprite, 1), (Rgb{79, 80, 160}));
}

TEST_F(ToneColourChainTest, QuantMeasuresTheAreaOnly) {
  FakeSprite& sprite = Row({{0, 0, 0}, {100, 100, 100}, {200, 200, 200}});
  // Left, top, right, bottom, all inclusive: columns 1 and 2 of row 0. It has to be recorded ahead
  // of quant to limit it.
  Record("area", "1,0,2,0");
  Record("quant", "2");  // range 100..200 though column 0 holds 0
  Run(sprite);
  EXPECT_EQ(At(sprite, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(sprite, 1), (Rgb{0, 0, 0}));
  // This pixel tells the two ranges apart: 200 - 100 = 100, whereas measuring column 0 as well
  // would give 200 - 0 = 200.
  EXPECT_EQ(At(sprite, 2), (Rgb{100, 100, 100}));
}

TEST_F(ToneColourChainTest, GradientMapBetweenTwoColoursFollowsTheLuma) {
  FakeSprite& sprite = Row({{0, 0, 0}, {255, 255, 255}});
  Apply(sprite, "gradmap", "#000000,#ffffff");
  EXPECT_EQ(At(sprite, 0), (Rgb{0, 0, 0}));
  // The light end may miss 255 by one through rounding in the luma, so only a lower bound is asked
  // for.
  for (int level : At(sprite, 1)) EXPECT_GE(level, 254);

  FakeSprite& inverted = Row({{0, 0, 0}, {255, 255, 255}});
  // Here the second # alone separates the colours; no comma is needed.
  Apply(inverted, "gradmap", "#ffffff#000000");
  for (int level : At(inverted, 0)) EXPECT_GE(level, 254);
  EXPECT_EQ(At(inverted, 1), (Rgb{0, 0, 0}));
}

TEST_F(ToneColourChainTest, GradientMapWithoutColoursGoesToBlackByTheStrength) {
  FakeSprite& sprite = Row({{255, 255, 255}, {200, 100, 50}});
  Apply(sprite, "gradmap", "", 0.5f);
  // Both colours are absent, so the full-strength result is black and half strength halves each
  // channel: 255 x 0.5 = 127.5, cut to 127.
  EXPECT_EQ(At(sprite, 0), (Rgb{127, 127, 127}));
  EXPECT_EQ(At(sprite, 1), (Rgb{100, 50, 25}));

  FakeSprite& oneColour = Row({{255, 255, 255}});
  Apply(oneColour, "gradmap", "#ffffff");  // the light end is the absent colour
  EXPECT_EQ(At(oneColour, 0), (Rgb{0, 0, 0}));
}

TEST_F(ToneColourChainTest, GradientMapReadsTheFirstRowOfASourceSprite) {
  FakeSprite& source = MakeSprite(7, 3, 2, 1, false, 0, 0, 0);
  Paint(source, 0, 1, {10, 20, 30});  // the bottom row is the first stored row
  Paint(source, 2, 1, {40, 50, 60});
  // A decoy in the top row, right above the pixel that white should look up. Reading the wrong row
  // would return 99.
  Paint(source, 2, 0, {99, 99, 99});
  FakeSprite& sprite = Row({{0, 0, 0}, {255, 255, 255}});
  Apply(sprite, "gradmap", "7");
  // Luma 0 looks up the first source column and luma 255 the last one, whatever the source's
  // width.
  EXPECT_EQ(At(sprite, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(At(sprite, 1), (Rgb{40, 50, 60}));
}

TEST_F(ToneColourChainTest, GradientMapMayUseTheSpriteItselfAsItsSource) {
  // White looks up column 1 and black column 0, so the two pixels should trade places. Looking up
  // column 0 after it was written would find black there and turn both pixels black.
  FakeSprite& self = Row({{255, 255, 255}, {0, 0, 0}});  // host sprite 5 is the target
  Apply(self, "gradmap", "5");
  EXPECT_EQ(At(self, 0), (Rgb{0, 0, 0}));  // read before column 0 was overwritten
  EXPECT_EQ(At(self, 1), (Rgb{255, 255, 255}));
}

TEST_F(ToneColourChainTest, GradientMapTakesNamedSourcesFromTheMemorySprites) {
  MemorySprite ramp;
  ramp.cellWidth = 2;
  ramp.height = 1;
  ramp.cellCount = 1;
  ramp.stride = kernels::Stride24(2);
  // Bytes are blue, green, red, so the second pixel (4, 5, 6) is expected as red 6, green 5, blue
  // 4.
  ramp.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 0};
  MemorySprites()["@ramp"] = ramp;
  // The same ramp under a name that is also a host sprite number, to make the two lookups compete.
  MemorySprites()["7"] = ramp;
  // Flat grey 200, so a lookup that went to the host sprite would show up as 200 instead of the
  // ramp's colour.
  MakeSprite(7, 1, 1, 1, false, 200, 200, 200);

  FakeSprite& named = Row({{255, 255, 255}});
  Apply(named, "gradmap", "@ramp");
  EXPECT_EQ(At(named, 0), (Rgb{6, 5, 4}));

  FakeSprite& flagged = Row({{255, 255, 255}});
  Apply(flagged, "gradmap", "!7");  // the name, not host sprite 7
  EXPECT_EQ(At(flagged, 0), (Rgb{6, 5, 4}));

  // A source that can't be found skips the effect. This differs from empty arguments, which map
  // everything to black.
  for (const char* missing : {"9", "@nosuch", "!nosuch"}) {
    FakeSprite& untouched = Row({{255, 255, 255}});
    Apply(untouched, "gradmap", missing);
    EXPECT_EQ(At(untouched, 0), (Rgb{255, 255, 255})) << missing;
  }
}

TEST_F(ToneColourChainTest, PaletteFindsTheNearestEntryByItsOptions) {
  Palette palette;
  palette.count = 2;
  palette.red[0] = palette.green[0] = palette.blue[0] = 20;
  palette.red[1] = palette.green[1] = 55;
  palette.blue[1] = 100;
  Palettes()["pal"] = palette;
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  // Chosen so that the weighted and the plain distance pick different entries, which makes the m
  // option visible.
  const Rgb blue{0, 0, 100};  // weighted: 80 + 1.2 x 40 = 128 against 1.2 x 110 = 132
  const Rgb dark{20, 20, 20};
  const Rgb entry1{55, 55, 100};
  struct Case {
    std::string args;
    std::array<Rgb, 3> after;
  };
  // Letter m compares plain sums; b and w let pure black or pure white pass unchanged. With b,
  // black is not offered as an extra entry: blue would be only 100 away from it, nearer than the
  // 128 to entry 0, yet the expected result is still entry 0. An unknown palette name leaves the
  // pixels alone.
  for (const Case& c : {Case{"pal", {dark, entry1, dark}},
                        Case{"pal,m", {dark, entry1, entry1}},  // 110 against 120
                        Case{"pal,bw", {black, entry1, dark}},  // only the first letter
                        Case{"pal,w", {dark, white, dark}},
                        Case{"nosuch", {black, white, blue}}}) {
    // Painted afresh for each case, because the effect overwrites its input.
    FakeSprite& sprite = Row({black, white, blue});
    Apply(sprite, "pallet", c.args);
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(At(sprite, x), c.after[x]) << c.args << " " << x;
  }
}

// ---------------------------------------------------------------------------------------------
// Channel and geometry effects

INSTANTIATE_TEST_SUITE_P(
    ChannelRules, OneColourTest,
    ::testing::Values(
        // rgb keeps the pixel's value, absrgb takes the shifted colour's.
        OneColourCase{"rgb", "100,-100,-100", {100, 100, 100}, {100, 0, 0}},
        OneColourCase{"absrgb", "100,-100,-100", {100, 100, 100}, {200, 0, 0}},
        OneColourCase{"rgb", "0,,100", {100, 100, 100}, {100, 100, 100}},  // empty 2nd ends
        OneColourCase{"filter", "#ff0000", {100, 100, 100}, {100, 0, 0}},
        OneColourCase{"absfilter", "#ff0000", {100, 100, 100}, {255, 0, 0}},
        OneColourCase{"filter", "#00ff00,#ff0000", {100, 100, 100}, {100, 0, 0}},
        OneColourCase{"filter", "", {200, 100, 50}, {200, 200, 200}},
        // mono: luma 124.2 of (200, 100, 50), weights relative to the largest component.
        OneColourCase{"mono", "", {200, 100, 50}, {124, 124, 124}},
        OneColourCase{"mono", "#ff8000", {100, 100, 100}, {100, 50, 0}},
        OneColourCase{"mono", "#000000", {200, 100, 50}, {124, 124, 124}},
        // color: hue 120 replaces, the default saturation -1 lowers by one step.
        OneColourCase{"color", "120", {200, 100, 100}, {100, 200, 100}},
        OneColourCase{"color", "#00ff00", {200, 100, 100}, {100, 200, 100}},
        OneColourCase{"color", "#808080", {200, 100, 100}, {200, 200, 200}},
        OneColourCase{"color", "0,255,255", {0, 0, 100}, {255, 0, 0}},
        OneColourCase{"select", "0,30", {200, 0, 0}, {200, 0, 0}},
        OneColourCase{"select", "0,30", {0, 200, 0}, {200, 200, 200}},
        OneColourCase{"select", "#00ff00,1e", {0, 200, 0}, {0, 200, 0}},
        OneColourCase{"select", "#00ff00,1e", {200, 0, 0}, {200, 200, 200}}));

TEST_F(ToneColourChainTest, BinaryDefaultsAndThreeBands) {
  FakeSprite& plain = Row({{127, 127, 127}, {128, 128, 128}});
  // The default threshold is 128: levels below it turn white and levels from it on turn black.
  Apply(plain, "binary");
  EXPECT_EQ(At(plain, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(plain, 1), (Rgb{0, 0, 0}));

  FakeSprite& bands = Row({{50, 50, 50}, {150, 150, 150}, {250, 250, 250}, {99, 99, 99}});
  // The bounds split the luma into below 100, the middle, and the top from 200. The blanks around
  // the first comma are deliberate: they must not spoil the number.
  Apply(bands, "binary", "100 , 200,#ff0000,#00ff00,#0000ff");
  EXPECT_EQ(At(bands, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(bands, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(bands, 2), (Rgb{0, 0, 255}));
  // One below the lower bound, so still in the first band.
  EXPECT_EQ(At(bands, 3), (Rgb{255, 0, 0}));

  FakeSprite& twoColours = Row({{50, 50, 50}, {250, 250, 250}});
  Apply(twoColours, "binary", "100,200,#ff0000,#00ff00");  // the first also colours the top
  EXPECT_EQ(At(twoColours, 1), (Rgb{255, 0, 0}));
}

// Blue levels 1, 2, ... of a w x h sprite, read back top row first.
class GeometryTest : public ToneColourChainTest {
 protected:
  // Each pixel gets its own level, so a result shows where every value came from. Mask levels
  // start at 100 to stand apart from colour levels, which holds only for sprites of fewer than 100
  // pixels.
  static FakeSprite& Numbered(int32_t w, int32_t h, bool mask = false) {
    FakeSprite& sprite = MakeSprite(5, w, h, 1, mask, 0, 0, 0, 0);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        sprite.At(x, y)[0] = static_cast<uint8_t>(1 + y * w + x);
        // The mask plane lies to the right of the colour columns, hence the offset w.
        if (mask) sprite.At(w + x, y)[0] = static_cast<uint8_t>(100 + y * w + x);
      }
    }
    return sprite;
  }
  // Pass the cell width as `from` to read the mask plane instead of the colours. Only single-cell
  // sprites are covered.
  static std::vector<int> Blues(FakeSprite& sprite, int32_t from = 0) {
    std::vector<int> levels;
    for (int32_t y = 0; y < sprite.height; ++y) {
      for (int32_t x = 0; x < sprite.cellWidth; ++x) levels.push_back(sprite.At(from + x, y)[0]);
    }
    return levels;
  }
};

TEST_F(GeometryTest, FlipTurnsColumnsRowsOrBoth) {
  struct Case {
    std::string args;
    std::vector<int> after;
  };
  // The 2 x 2 sprite reads 1 2 over 3 4. Nothing or 1 swaps columns, 2 swaps rows and 3 does both.
  for (const Case& c : {Case{"", {2, 1, 4, 3}}, Case{"1", {2, 1, 4, 3}}, Case{"2", {3, 4, 1, 2}},
                        Case{"3", {4, 3, 2, 1}}}) {
    FakeSprite& sprite = Numbered(2, 2);
    Apply(sprite, "flip", c.args, 0.3f);  // the strength is not used
    EXPECT_EQ(Blues(sprite), c.after) << c.args;
  }
}

TEST_F(GeometryTest, FlipInsideAnOddAreaKeepsItsLastColumn) {
  FakeSprite& sprite = Numbered(4, 1);
  // Three columns, 0 to 2, so the width is odd.
  Record("area", "0,0,2,0");
  Record("flip");
  Run(sprite);
  // Only the even part of the width is turned: 1 and 2 trade places and 3 stays, where a full
  // reflection would give 3, 2, 1. The 4 lies outside the area.
  EXPECT_EQ(Blues(sprite), (std::vector<int>{2, 1, 3, 4}));
}

TEST_F(GeometryTest, FlipCarriesTheAlphaPlane) {
  FakeSprite& sprite = Numbered(2, 1, true);
  Apply(sprite, "flip");
  EXPECT_EQ(Blues(sprite), (std::vector<int>{2, 1}));
  // The mask must move along with the colour, or each pixel would take on its neighbour's
  // transparency.
  EXPECT_EQ(Blues(sprite, 2), (std::vector<int>{101, 100}));
}

TEST_F(GeometryTest, MirrorCopiesOneHalfOverTheOther) {
  struct Case {
    std::string args;
    int32_t w;
    int32_t h;
    std::vector<int> after;
  };
  // By default the right half is copied over the left; 2 copies left over right, 3 bottom over top
  // and 4 top over bottom.
  for (const Case& c : {Case{"", 4, 1, {4, 3, 3, 4}}, Case{"2", 4, 1, {1, 2, 2, 1}},
                        Case{"4", 1, 4, {1, 2, 2, 1}}, Case{"3", 1, 4, {4, 3, 3, 4}}}) {
    FakeSprite& sprite = Numbered(c.w, c.h);
    Apply(sprite, "mirror", c.args);
    EXPECT_EQ(Blues(sprite), c.after) << c.args;
  }
}

TEST_F(GeometryTest, MirrorMixesByTheStrength) {
  FakeSprite& sprite = MakeSprite(5, 4, 1, 1, false, 0, 0, 0);
  sprite.At(2, 0)[0] = 100;
  sprite.At(3, 0)[0] = 200;
  Apply(sprite, "mirror", "", 0.5f);
  // Only the overwritten half is mixed: column 0 meets column 3, (0 + 200) / 2 = 100, and column 1
  // meets column 2, (0 + 100) / 2 = 50. The source half stays.
  EXPECT_EQ(Blues(sprite), (std::vector<int>{100, 50, 100, 200}));
}

TEST_F(ToneColourChainTest, ToAlphaTakesTheKeyColourOut) {
  // Four colour columns with the mask in columns 4 to 7. A mask of 0 is opaque and 255 fully
  // transparent, the reverse of alpha.
  FakeSprite& sprite = MakeSprite(5, 4, 1, 1, true, 0, 0, 0, 0);
  Paint(sprite, 1, 0, {255, 255, 255});
  Paint(sprite, 2, 0, {100, 100, 100});
  Paint(sprite, 3, 0, {100, 100, 100});
  sprite.At(4 + 3, 0)[0] = 255;  // already transparent: left alone
  // The key colour defaults to black, so the black pixel becomes fully transparent and white stays
  // opaque.
  Apply(sprite, "toalpha");
  EXPECT_EQ(At(sprite, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(sprite.At(4, 0)[0], 255);
  EXPECT_EQ(At(sprite, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(sprite.At(5, 0)[0], 0);
  EXPECT_EQ(At(sprite, 2), (Rgb{255, 255, 255}));  // grey 100 is white at alpha 100
  // The mask holds 255 - alpha, so alpha 100 is stored as 155.
  EXPECT_EQ(sprite.At(6, 0)[0], 155);
  EXPECT_EQ(At(sprite, 3), (Rgb{100, 100, 100}));

  FakeSprite& raised = MakeSprite(5, 1, 1, 1, true, 100, 100, 100, 0);
  Apply(raised, "toalpha", "#000000,40");  // alpha below 255 - 0x40 becomes 0
  // The second field is hexadecimal: 0x40 is 64, so the limit is 255 - 64 = 191. The pixel's alpha
  // of 100 is below it and drops to 0, stored as mask 255.
  EXPECT_EQ(raised.At(1, 0)[0], 255);

  // With no mask plane there is nowhere to store the alpha, so the colour must not change either.
  FakeSprite& withoutAlpha = Grey(100);
  Apply(withoutAlpha, "toalpha");
  EXPECT_EQ(At(withoutAlpha, 0), (Rgb{100, 100, 100}));
}

// ---------------------------------------------------------------------------------------------
// Colour-space effects

INSTANTIATE_TEST_SUITE_P(
    ColourSpaces, OneColourTest,
    ::testing::Values(OneColourCase{"hsv", "180", {200, 0, 0}, {0, 200, 200}},
                      OneColourCase{"hsv", "180", {100, 100, 100}, {100, 100, 100}},
                      OneColourCase{"hsv", ",180", {200, 0, 0}, {200, 0, 0}},
                      OneColourCase{"hsv", "0,0,30", {100, 100, 100}, {130, 130, 130}},
                      OneColourCase{"hsv", "0,,30", {100, 100, 100}, {100, 100, 100}},
                      OneColourCase{"hsvmul", "", {200, 0, 0}, {200, 0, 0}},
                      OneColourCase{"hsvmul", "0,0", {200, 100, 50}, {200, 200, 200}},
                      OneColourCase{"hsvmul", "0,100,50", {200, 0, 0}, {100, 0, 0}},
                      OneColourCase{"hsl", "0,0,50", {100, 100, 100}, {150, 150, 150}},
                      OneColourCase{"hsl", "120", {255, 0, 0}, {0, 255, 0}},
                      // Hues at the int limit wrap like any other: 2^31 mod 360 = 128.
                      OneColourCase{"hsv", "2147483647", {200, 0, 0}, {0, 200, 26}},
                      OneColourCase{"color", "2147483647", {200, 0, 0}, {0, 200, 27}}));

TEST_F(ToneColourChainTest, LabAndLchMoveLightnessAndHue) {
  // Lightness 0 whatever the grey; the fixed +1 of a and b leaves at most a trace of red.
  FakeSprite& dark = Row({{100, 100, 100}, {255, 255, 255}});
  Apply(dark, "lab", "-100");
  for (int32_t x = 0; x < 2; ++x) {
    for (int level : At(dark, x)) EXPECT_LE(level, 2) << x;
  }

  FakeSprite& turned = Row({{200, 30, 30}});
  Apply(turned, "lch", "0,0,180");  // red turns toward cyan
  const Rgb cyan = At(turned, 0);
  // Only the relation between channels is checked, since exact levels depend on rounding in the
  // colour conversion.
  EXPECT_LT(cyan[0], 100);
  EXPECT_GT(cyan[1], cyan[0] + 40);
  EXPECT_GT(cyan[2], cyan[0] + 40);
}

TEST_F(ToneColourChainTest, BilateralSmoothsSmallStepsAndKeepsEdges) {
  // One row holds two tests: a hard step from 0 to 255, and a bump of 8 between equal neighbours.
  FakeSprite& sprite = Row({{0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255},
                            {100, 100, 100}, {108, 108, 108}, {100, 100, 100}});
  Apply(sprite, "bi", "1");
  EXPECT_LE(At(sprite, 1)[0], 2);  // the edge stays
  EXPECT_GE(At(sprite, 2)[0], 253);
  EXPECT_LT(At(sprite, 5)[0], 108);  // the bump flattens
  // The bump is drawn toward its neighbours but must not vanish altogether.
  EXPECT_GT(At(sprite, 5)[0], 100);
}

TEST_F(ToneColourChainTest, EdgeSmoothingLeavesFlatAreasAndSoftensHardEdges) {
  FakeSprite& sprite = MakeSprite(5, 6, 3, 1, false, 0, 0, 0);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 3; x < 6; ++x) Paint(sprite, x, y, {255, 255, 255});
  }
  Apply(sprite, "fxaa");
  // Checks use the middle row, which has neighbours above and below. Columns 0 and 5 lie two
  // pixels from the edge and must stay exact, while columns 2 and 3 touch it and move toward each
  // other.
  EXPECT_EQ(At(sprite, 0, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(sprite, 5, 1), (Rgb{255, 255, 255}));
  EXPECT_GT(At(sprite, 2, 1)[0], 0);
  EXPECT_LT(At(sprite, 3, 1)[0], 255);
}

// ---------------------------------------------------------------------------------------------
// Shared conventions

TEST_F(ToneColourChainTest, StrengthMixesTheNewLevelsWithTheOld) {
  struct Case {
    std::string name;
    std::string args;
    Rgb before;
    Rgb after;
  };
  // poster is a plain mix, (100 + 85) / 2 = 92.5, cut to 92. filter is not: 28 fits mixing with
  // the unscaled (255, 0, 0) first, giving about (177, 50, 50), and then scaling back to value
  // 100, as 50 x 100 / 177 = 28.
  for (const Case& c : {Case{"poster", "4", {100, 100, 100}, {92, 92, 92}},
                        Case{"filter", "#ff0000", {100, 100, 100}, {100, 28, 28}},
                        Case{"binary", "", {0, 0, 0}, {127, 127, 127}},
                        Case{"gradmap", "", {200, 200, 200}, {100, 100, 100}}}) {
    FakeSprite& sprite = Row({c.before});
    Apply(sprite, c.name, c.args, 0.5f);
    EXPECT_EQ(At(sprite, 0), c.after) << c.name;
  }
}

TEST_F(ToneColourChainTest, ProtectedPixelsAndPixelsOutsideTheAreaStay) {
  for (const char* name : {"poster", "hsv", "color", "mono", "lab"}) {
    FakeSprite& sprite = Row({{200, 30, 30}, {200, 30, 30}, {200, 30, 30}});
    // The area covers columns 0 and 1 and the mask below protects column 0, so just column 1 may
    // change. Both are recorded before the effect they limit.
    Record("area", "0,0,1,0");
    Record("addmask", "0,0,0,0");
    // The argument 40 has to alter this reddish pixel under each of the five effects, or the check
    // on column 1 would fail.
    Record(name, "40");
    Run(sprite);
    EXPECT_EQ(At(sprite, 0), (Rgb{200, 30, 30})) << name;
    EXPECT_NE(At(sprite, 1), (Rgb{200, 30, 30})) << name;
    EXPECT_EQ(At(sprite, 2), (Rgb{200, 30, 30})) << name;
  }
}

TEST_F(ToneColourChainTest, FieldsThatMustBeNumbersFailOnlyTheirSlot) {
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::string>>{
           {"poster", "-"},
           {"quant", "4,-"},
           {"rgb", ",5"},
           {"lab", ",1"},
           {"lch", "-"},
           {"bi", "x"},
           {"fxaa", "y"},
           {"bricon", "99999999999"}}) {
    FakeSprite& sprite = Grey(100);
    Record(name, args);
    // A second slot shows that the chain goes on: invert alone turns 100 into 155. If the failing
    // slot had stopped the run, 100 would remain; if it had changed the pixel first, the result
    // would differ.
    Record("invert");
    ::testing::internal::CaptureStderr();
    Run(sprite);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    // Looks for the shared start of the standard conversion names such as stoi and stof, which
    // common libraries put in the exception text. The last case fails by range, not by syntax: its
    // value does not fit an int.
    EXPECT_NE(shown.find("sto"), std::string::npos) << name << ": " << shown;
    EXPECT_EQ(At(sprite, 0), (Rgb{155, 155, 155})) << name;
  }
}

}  // namespace
}  // namespace zent::morrow
