/*
 * Runs blend, shadow, mask, tone, font, output and save effects through the effect chain and
 * compares the resulting bytes with values worked out by hand. Record appends slots to a state:
 * state 0 is run over one cell of a fake sprite by RunCell, state 1 over the 8 x 4 screen buffer
 * by Draw. Results are read back from the sprite, the screen, the memory sprites, the Lua log or a
 * written PNG. Looped cases build the target afresh and empty the state before recording, since
 * slots left from the previous case would run again.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <array>
#include <string>
#include <vector>

#include "layer/effects/chain.h"
#include "platform/system/files.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::FakeSprite;
using testing::LuaLog;
using testing::MakeSprite;
using testing::Sprites;

using Bgr = std::array<int, 3>;

// Channels come in memory order, blue first, so "#ff0000" is expected as {0, 0, 255}.
Bgr ColourAt(FakeSprite& sprite, int32_t x, int32_t y) {
  const uint8_t* p = sprite.At(x, y);
  return {p[0], p[1], p[2]};
}

// Sprite 5 is the target of every sprite run; the screen is the stand-in host's 8 x 4.
class BlendOutputTest : public testing::EffectHostTest {
 protected:
  void SetUp() override {
    // Comes first because the lines below write to the state record and take the screen's size
    // from the bindings.
    EffectHostTest::SetUp();
    EffectStateRecord().chainReady = true;
    // Every byte starts at 40, which the layer tests count on: 40 where a copy was taken before an
    // invert, 215 after one.
    screen.assign(static_cast<std::size_t>(Bindings().screenStride) * Bindings().screenHeight, 40);
  }

  SpriteEffectState& Scratch() { return EffectStateRecord().states[0]; }
  SpriteEffectState& Layer() { return EffectStateRecord().states[1]; }

  // Slots run in the order they were recorded, so the order of the calls is the order of the
  // chain.
  static void Record(SpriteEffectState& state, const std::string& name, const std::string& args = "",
                     float strength = 1.0f) {
    state.Append(EffectSlot{name, strength, args, -1});
  }

  // One fresh run of state 0 over one cell of a sprite (a one-cell command).
  void RunCell(int32_t cell = 0, int32_t number = 5) { Run(Sprites().at(number), cell, number); }

  // One layer pass over the screen with layer state 1.
  void Draw() {
    // Set at each draw, because several tests replace the whole layer state between draws and that
    // resets the flag.
    Layer().active = true;
    // Covers the whole screen.
    DrawArea area{0, 0, 8, 4};
    ApplyEffectChain(screen.data(), &area, nullptr);
  }

  // Turns a picture row, counted from the top, into the buffer's row order, which starts at the
  // bottom: of 4 rows, picture row 0 is buffer row 3.
  uint8_t* ScreenAt(int32_t x, int32_t pictureRow) {
    return screen.data() + kernels::PixelOffset(x, Bindings().screenHeight - 1 - pictureRow,
                                                Bindings().screenStride);
  }

  std::vector<uint8_t> screen;
};

// ---------------------------------------------------------------------------------------------
// Blend and pattern

struct PlacementCase {
  const char* name;
  const char* args;
  // A value of 99 lies beyond the cell, so no pixel counts as covered and the whole target must
  // stay at 100.
  int32_t left;  // the source's 2 x 2 lands here (picture coordinates), cut by the 4 x 3 cell
  int32_t top;
};

TEST_F(BlendOutputTest, BlendPlacesTheSpriteByItsOffsets) {
  // The two extra numbers of "absble" are added to the offsets: 1 + 1 = 2 for the left edge and 1
  // - 1 = 0 for the top.
  const PlacementCase cases[] = {
      {"ble", "screen,12,1,1", 1, 1},
      {"absble", "screen,12,1,1,1,-1", 2, 0},
      {"ble", "screen,12,3,2", 3, 2},     // only one pixel lies inside
      {"ble", "screen,12,9,0", 99, 99},   // wholly outside: nothing changes
      {"ble", "screen,13,0,0", 99, 99},   // sprite 13 is not loaded
  };
  for (const PlacementCase& c : cases) {
    FakeSprite& target = MakeSprite(5, 4, 3, 1, false, 100, 100, 100);
    // Sprite 13 is never made in this test, which gives the last case its missing source.
    MakeSprite(12, 2, 2, 1, false, 100, 100, 100);
    Scratch().ClearSlots();
    Record(Scratch(), c.name, c.args);
    RunCell();
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 4; ++x) {
        // With left 3 and top 2 this holds for (3, 2) alone; the source's other three pixels fall
        // outside the cell. The covered value is 161 because the quotient is cut to 39 before it
        // is subtracted.
        const bool covered = x >= c.left && x < c.left + 2 && y >= c.top && y < c.top + 2;
        // screen(100, 100) = 100 + 100 - 10000 / 255
        EXPECT_EQ(target.At(x, y)[1], covered ? 161 : 100) << c.name << " " << c.args << " " << x << "," << y;
      }
    }
  }
}

TEST_F(BlendOutputTest, PatternTilesFromTheShiftedOriginUpToTheLastColumn) {
  // The blend name before the first comma is left empty, and the number behind the sprite is the
  // shift to the right.
  const struct {
    const char* args;
    std::array<int, 3> columns;
  } cases[] = {
      {",12", {10, 20, 10}},   // a tile starting on the last column is drawn too
      {",12,1", {20, 10, 20}},  // shifted right by one: the partial first tile shows column 1
  };
  for (const auto& c : cases) {
    FakeSprite& target = MakeSprite(5, 3, 2, 1, false, 0, 0, 0);
    FakeSprite& source = MakeSprite(12, 2, 1, 1, false, 10, 0, 0);
    // The source is one row of two pixels, blue 10 and 20, so the order of the columns shows where
    // each tile begins.
    source.At(1, 0)[0] = 20;
    Scratch().ClearSlots();
    Record(Scratch(), "pat", c.args);
    RunCell();
    // Both rows must match, as the one-row source is tiled downwards as well.
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(target.At(x, y)[0], c.columns[x]) << c.args << " " << x;
    }
  }
}

TEST_F(BlendOutputTest, SelfBlendMixesThePictureWithItsStateBeforeTheChain) {
  const struct {
    const char* args;
    float strength;
    int expected;
  } cases[] = {
      {"", 1.0f, 60},        // mul: 100 x 155 / 255, the snapshot kept
      {"screen", 1.0f, 195},  // 100 + 155 - 60: the same roles through the swapped layers
      {"!screen", 1.0f, 195},
      {"", 0.5f, 80},        // half way from 100 to 60
  };
  for (const auto& c : cases) {
    FakeSprite& target = MakeSprite(5, 2, 2, 1, false, 100, 100, 100);
    Scratch().ClearSlots();
    // Turns 100 into 155, so the picture and its state before the chain differ and the blend has
    // two distinct inputs.
    Record(Scratch(), "invert");
    Record(Scratch(), "ble", c.args, c.strength);
    RunCell();
    // At strength 0.5 the result lies between the earlier picture and the blend, (100 + 60) / 2 =
    // 80. Fading from the inverted 155 would give 107 instead.
    EXPECT_EQ(target.At(1, 1)[2], c.expected) << c.args << " " << c.strength;
  }
}

TEST_F(BlendOutputTest, SelfBlendWithoutASnapshotOfThisRunDoesNothing) {
  // "screen,5" names the target by its own number and is expected to behave like a blend without a
  // source.
  for (const char* args : {"", "screen", "screen,5"}) {
    FakeSprite& target = MakeSprite(5, 2, 2, 1, false, 100, 100, 100);
    Scratch().ClearSlots();
    Record(Scratch(), "macrohead");  // the blend behind it takes no snapshot
    Record(Scratch(), "invert");
    Record(Scratch(), "ble", args);
    RunCell();
    // 155 is the bare invert. A blend that had run would have left 60 for the default mode or 195
    // for screen.
    EXPECT_EQ(target.At(0, 0)[0], 155) << args;
  }
}

TEST_F(BlendOutputTest, SourceCellFollowsTheTargetCellWhileTheSourceHasOne) {
  MakeSprite(12, 1, 1, 3, false, 10, 10, 10);
  // Cells lie side by side, so with cells one pixel wide x is also the cell number: cells 0, 1 and
  // 2 hold 10, 20 and 30.
  Sprites().at(12).At(1, 0)[0] = 20;
  Sprites().at(12).At(2, 0)[0] = 30;
  MakeSprite(13, 1, 1, 1, false, 40, 40, 40);
  for (const auto& [source, expected] : {std::pair{"normal,12", 20}, std::pair{"normal,13", 40}}) {
    FakeSprite& target = MakeSprite(5, 1, 1, 2, false, 0, 0, 0);
    Scratch().ClearSlots();
    Record(Scratch(), "ble", source);
    // Cell 1 of the target takes cell 1 of sprite 12, which is 20. Sprite 13 has a single cell,
    // and that one is used instead, giving 40. Cell 0 of the target is not part of the run and
    // stays 0.
    RunCell(1);
    EXPECT_EQ(target.At(0, 0)[0], 0) << source;
    EXPECT_EQ(target.At(1, 0)[0], expected) << source;
  }
}

TEST_F(BlendOutputTest, EraseClearsTheTargetUnderTheOpaqueSource) {
  // The mask lies to the right of the picture, so in a sprite 2 pixels wide x = 2 and 3 are the
  // mask of columns 0 and 1. A mask value of 0 is opaque and 255 is clear.
  FakeSprite& target = MakeSprite(5, 2, 1, 1, true, 50, 50, 50, 0);
  MakeSprite(12, 1, 1, 1, true, 9, 9, 9, 0);
  Record(Scratch(), "ble", "erase,12");
  RunCell();
  EXPECT_EQ(target.At(2, 0)[0], 255);  // mask of column 0
  EXPECT_EQ(target.At(3, 0)[0], 0);
  // Erasing works on the mask alone; the colour beneath it stays.
  EXPECT_EQ(target.At(0, 0)[0], 50);
}

TEST_F(BlendOutputTest, LayerBlendFindsTheTempCopyThatSaveMade) {
  // In a layer pass "@TEMP" is stored as "@TEMP_layer", and the blend's "!@TEMP" must arrive at
  // the same entry.
  Record(Layer(), "save", "@TEMP");
  Record(Layer(), "invert");
  Record(Layer(), "ble", "normal,!@TEMP");
  Draw();
  ASSERT_EQ(MemorySprites().count("@TEMP_layer"), 1u);
  EXPECT_EQ(MemorySprites().at("@TEMP_layer").cellWidth, 8);
  EXPECT_EQ(screen[0], 40);  // inverted to 215, then covered by the copy saved before
}

// ---------------------------------------------------------------------------------------------
// Shadow, alpha and corners

TEST_F(BlendOutputTest, SimpleShadowFallsBelowRightOfOpaquePixels) {
  // Without arguments the shadow falls two pixels right and down, from (1, 1) to (3, 3). The "1,1"
  // of the second case moves it by one, to (2, 2).
  const struct {
    const char* args;
    int32_t at;  // the shadow's picture column and row
    Bgr colour;
  } cases[] = {
      {"", 3, {0, 0, 0}},
      {"#ff0000,1,1,200", 2, {0, 0, 255}},
  };
  for (const auto& c : cases) {
    FakeSprite& sprite = MakeSprite(5, 6, 6, 1, true, 200, 200, 200, 255);
    sprite.At(6 + 1, 1)[0] = 0;  // the one opaque pixel, at (1, 1)
    Scratch().ClearSlots();
    Record(Scratch(), "simpleshadow", c.args);
    RunCell();
    EXPECT_EQ(ColourAt(sprite, c.at, c.at), c.colour) << c.args;
    EXPECT_EQ(sprite.At(6 + c.at, c.at)[0], 0) << c.args;
    // Pixel (4, 4) lies beyond both shadows and must stay clear.
    EXPECT_EQ(sprite.At(6 + 4, 4)[0], 255) << c.args;
    EXPECT_EQ(ColourAt(sprite, 1, 1), (Bgr{200, 200, 200})) << c.args;
  }
}

TEST_F(BlendOutputTest, ShadowsLeaveSpritesWithoutMaskAndSpriteZeroAlone) {
  for (const bool mask : {false, true}) {
    const int32_t number = mask ? 0 : 5;
    FakeSprite& sprite = MakeSprite(number, 4, 4, 1, mask, 200, 200, 200, 255);
    // With a mask 4 pixels wide beside the picture, x = 4 is the mask of pixel (0, 0). Making it
    // opaque gives sprite 0 a shape that would cast a shadow if sprite 0 were not exempt.
    sprite.At(mask ? 4 : 0, 0)[0] = 0;
    // Taken after the change above, so the comparison covers what the effects do and nothing else.
    const std::vector<uint8_t> before = sprite.bits;
    Scratch().ClearSlots();
    Record(Scratch(), "simpleshadow");
    Record(Scratch(), "shadow");
    RunCell(0, number);
    EXPECT_EQ(sprite.bits, before) << mask;
  }
}

TEST_F(BlendOutputTest, ShadowRingsTheOpaqueShapeAsFarAsItsReach) {
  FakeSprite& sprite = MakeSprite(5, 7, 7, 1, true, 200, 200, 200, 255);
  sprite.At(7 + 3, 3)[0] = 0;
  Record(Scratch(), "shadow", "#0a141e,1000");  // reach 1, no softness
  RunCell();
  for (int32_t y = 0; y < 7; ++y) {
    for (int32_t x = 0; x < 7; ++x) {
      // The larger of the two axis distances makes the ring square: the diagonal neighbours of (3,
      // 3) are at distance 1 too, eight pixels in total.
      const int32_t distance = std::max(std::abs(x - 3), std::abs(y - 3));
      const bool ring = distance == 1;
      // "#0a141e" is red 10, green 20, blue 30, here with blue first. The pixel in the middle
      // keeps its own colour, although its mask is 0 like that of the ring.
      const Bgr expected = ring ? Bgr{30, 20, 10} : Bgr{200, 200, 200};
      EXPECT_EQ(ColourAt(sprite, x, y), expected) << x << "," << y;
      EXPECT_EQ(sprite.At(7 + x, y)[0], distance <= 1 ? 0 : 255) << x << "," << y;
    }
  }
}

TEST_F(BlendOutputTest, AlphaScalesTheOpacity) {
  // The argument is a percentage of the opacity, 255 minus the mask. From 100, "50" gives 50 and
  // mask 205, "300" is limited to 255 and mask 0, and "50" at half strength takes off 25, giving
  // mask 230. Text that is no number, or none at all, changes nothing.
  const struct {
    const char* args;
    float strength;
    int mask;  // from mask 155, alpha 100
  } cases[] = {
      {"50", 1.0f, 205}, {"200", 1.0f, 55}, {"300", 1.0f, 0},
      {"abc", 1.0f, 155}, {"", 1.0f, 155}, {"50", 0.5f, 230},
  };
  for (const auto& c : cases) {
    FakeSprite& sprite = MakeSprite(5, 2, 2, 1, true, 0, 0, 0, 155);
    Scratch().ClearSlots();
    Record(Scratch(), "alpha", c.args, c.strength);
    RunCell();
    // Mask of pixel (1, 1) in a picture 2 pixels wide.
    EXPECT_EQ(sprite.At(3, 1)[0], c.mask) << c.args << " " << c.strength;
  }
}

TEST_F(BlendOutputTest, RoundTakesMissingRadiiFromTheSideTheyContinue) {
  // Radii are given clockwise from the top left. In "1,3" the bottom right repeats the 3 above it
  // and the bottom left the 1 above it; in "1,1,3" only the bottom left is missing and takes the
  // top left's 1. The masks are cut to whole numbers: 63.75 x 3 = 191.25 becomes 191 and 63.75 x 2
  // = 127.5 becomes 127.
  const struct {
    const char* args;
    std::array<int, 4> corners;  // top-left, top-right, bottom-right, bottom-left
  } cases[] = {
      {"1,3", {0, 191, 191, 0}},      // r = 1 leaves the corner; r = 3: 63.75 x sqrt(18 - 9)
      {"25p", {127, 127, 127, 127}},  // 2 pixels of 8: 63.75 x sqrt(8 - 4)
      {"1,1,3", {0, 0, 191, 0}},
  };
  for (const auto& c : cases) {
    FakeSprite& sprite = MakeSprite(5, 8, 8, 1, true, 0, 0, 0, 0);
    Scratch().ClearSlots();
    Record(Scratch(), "round", c.args);
    RunCell();
    // Same order as the expected corners; the 8 steps over the picture to its mask.
    const std::array<uint8_t, 4> got = {sprite.At(8 + 0, 0)[0], sprite.At(8 + 7, 0)[0],
                                        sprite.At(8 + 7, 7)[0], sprite.At(8 + 0, 7)[0]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.corners[i]) << c.args << " corner " << i;
    EXPECT_EQ(sprite.At(8 + 4, 4)[0], 0) << c.args;
  }
}

// ---------------------------------------------------------------------------------------------
// Tone curves and HDR

TEST_F(BlendOutputTest, ToneMapsEachChannelThroughItsCurve) {
  // Bracket groups hold one channel's points each, red first, while Bgr keeps red last. That is
  // why the curve of the first group shows in the third value, 6, and the other two stay 32. For
  // the plain falling line at strength 0.5, black goes half way to 255, cut to 127.
  const struct {
    const char* args;
    float strength;
    Bgr in;
    Bgr out;
  } cases[] = {
      {"0,255,255,0", 1.0f, {0, 255, 0}, {255, 0, 255}},  // one falling line for all three
      {"0,255,255,0", 0.5f, {0, 0, 0}, {127, 127, 127}},
      // Red through (0,0), (64,0) twice, (255,255): the natural spline at t = 0.5 is 6.375.
      {"[64,0],[],[]", 1.0f, {32, 32, 32}, {32, 32, 6}},
      {"[5]", 1.0f, {10, 20, 30}, {10, 20, 30}},  // no complete point: unchanged
  };
  for (const auto& c : cases) {
    FakeSprite& sprite = MakeSprite(5, 1, 1, 1, false, c.in[0], c.in[1], c.in[2]);
    Scratch().ClearSlots();
    Record(Scratch(), "tone", c.args, c.strength);
    RunCell();
    EXPECT_EQ(ColourAt(sprite, 0, 0), c.out) << c.args << " " << c.strength;
  }
}

TEST_F(BlendOutputTest, HdrReadsPercentagesAndFailsOnALoneSign) {
  // Builds the same three-pixel picture each time, so differences between results come from the
  // arguments alone.
  auto run = [&](const std::string& args) {
    FakeSprite& sprite = MakeSprite(5, 3, 1, 1, false, 30, 120, 220);
    sprite.At(1, 0)[1] = 10;
    sprite.At(2, 0)[2] = 90;
    Scratch().ClearSlots();
    Record(Scratch(), "hdr", args);
    RunCell();
    // Returned as a copy, since the next run makes sprite 5 anew.
    return sprite.bits;
  };
  const std::vector<uint8_t> plain = run("");
  const std::vector<uint8_t> untouched = MakeSprite(5, 3, 1, 1, false, 30, 120, 220).bits;
  EXPECT_NE(plain, untouched);
  // "30,40" spells out the defaults, so it must give the same bytes as no arguments.
  EXPECT_EQ(run("30,40"), plain);
  EXPECT_NE(run("50"), plain);

  FakeSprite& sprite = MakeSprite(5, 1, 1, 1, false, 0, 0, 0);
  Scratch().ClearSlots();
  Record(Scratch(), "hdr", "-");
  Record(Scratch(), "invert");
  ::testing::internal::CaptureStderr();
  RunCell();
  // The text comes from the exception std::stoi throws when a sign has no digits behind it.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("stoi"), std::string::npos);
  // The invert behind the failed slot still runs and turns 0 into 255.
  EXPECT_EQ(sprite.At(0, 0)[0], 255);
}

TEST_F(BlendOutputTest, FontDrawsItsBufferIntoTheCellBeingRun) {
  FakeSprite& sprite = MakeSprite(5, 40, 30, 2, false, 50, 50, 50);
  Record(Scratch(), "font", "2,3,30,20,12,24,MS Gothic,,I");
  Record(Scratch(), "font", "2,3,0,20,12,24,MS Gothic,,I");  // no buffer: nothing drawn
  RunCell(1);
  // Glyph shapes depend on the font at hand, so the pixels are counted by kind and not compared
  // one by one.
  int32_t cleared = 0;
  int32_t inked = 0;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 80; ++x) {
      const int value = sprite.At(x, y)[1];
      // Cell 1 starts at x = 40, so a 30 x 20 buffer at (2, 3) covers columns 42 to 71 and rows 3
      // to 22. The loops cross both cells, so ink that strays into cell 0 fails as well.
      const bool inside = x >= 40 + 2 && x < 40 + 32 && y >= 3 && y < 23;
      if (!inside) {
        EXPECT_EQ(value, 50) << x << "," << y;
        continue;
      }
      cleared += value == 0 ? 1 : 0;  // a target without a mask takes the cleared buffer too
      inked += value > 100 ? 1 : 0;
    }
  }
  EXPECT_GT(cleared, 0);
  EXPECT_GT(inked, 0);
}

// ---------------------------------------------------------------------------------------------
// Output and save

TEST_F(BlendOutputTest, OutputWritesTheScreenTopRowFirstInRgbOrder) {
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      uint8_t* p = ScreenAt(x, y);
      // Blue carries the column and green the row, so a flipped, mirrored or channel-swapped file
      // cannot match.
      p[0] = static_cast<uint8_t>(x * 10);
      p[1] = static_cast<uint8_t>(y * 10);
      p[2] = 200;
    }
  }
  Record(Layer(), "output", "chain_output_full.png");
  Draw();
  int width = 0;
  int height = 0;
  int channels = 0;
  const std::string path = platform::PathForWriting("chain_output_full.png");
  // Asking for 3 channels makes stb return tightly packed RGB, top row first, hence the offset (y
  // * 8 + x) * 3 below.
  stbi_uc* png = stbi_load(path.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 4);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const stbi_uc* p = png + (y * 8 + x) * 3;
      EXPECT_EQ((Bgr{p[0], p[1], p[2]}), (Bgr{200, y * 10, x * 10})) << x << "," << y;
    }
  }
  stbi_image_free(png);
  platform::RemoveFile("chain_output_full.png");
  // The slot is kept in the list with an empty name.
  EXPECT_EQ(Layer().slots[0].name, "");  // runs once
  EXPECT_EQ(Layer().effectText, "[output]");
  // The first buffer pixel is the left end of the bottom picture row, whose blue was set to 0;
  // writing the file leaves it alone.
  EXPECT_EQ(screen[0], 0);
}

TEST_F(BlendOutputTest, OutputNamesAndSizesTheFile) {
  // ".png" is added unless the name already has it in either case. "50p" scales both sides, 8 x 4
  // to 4 x 2, and "0p" still gives one pixel each way.
  const struct {
    const char* args;
    const char* file;
    int width;
    int height;
  } cases[] = {
      {"", "output.png", 8, 4},
      {"chain_shot,50p", "chain_shot.png", 4, 2},
      {"chain_shot.PNG,6,2", "chain_shot.PNG", 6, 2},
      {",50p", "output.png", 4, 2},
      {",0p", "output.png", 1, 1},
  };
  for (const auto& c : cases) {
    // A fresh state, because an output that has run leaves a nameless slot and its effect text
    // behind.
    Layer() = SpriteEffectState{};
    Record(Layer(), "output", c.args);
    Draw();
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::string path = platform::PathForWriting(c.file);
    // Reads the size from the file's header without decoding the picture, so there is nothing to
    // free.
    ASSERT_NE(stbi_info(path.c_str(), &width, &height, &channels), 0) << c.args;
    EXPECT_EQ(width, c.width) << c.args;
    EXPECT_EQ(height, c.height) << c.args;
    // Three of the cases write output.png; a file left by one of them could hide that the next
    // wrote none.
    platform::RemoveFile(c.file);
  }
}

TEST_F(BlendOutputTest, OutputAndSaveAreNoSpriteEffects) {
  // Removes a file from an earlier run, which would make the check below fail without cause.
  platform::RemoveFile("chain_sprite_output.png");
  FakeSprite& sprite = MakeSprite(5, 2, 2, 1, false, 1, 2, 3);
  Record(Scratch(), "output", "chain_sprite_output");
  Record(Scratch(), "save", "20");
  RunCell();
  EXPECT_FALSE(platform::FileExists("chain_sprite_output.png"));
  EXPECT_EQ(Sprites().count(20), 0u);
  // The name is still there: in a sprite run the slot is skipped and not used up as it is in a
  // layer pass.
  EXPECT_EQ(Scratch().slots[0].name, "output");
  EXPECT_EQ(ColourAt(sprite, 0, 0), (Bgr{1, 2, 3}));
}

TEST_F(BlendOutputTest, SaveMakesAHostSpriteOfTheScaledScreen) {
  // The log is compared in order: the sprite is created, hidden for "saveh", then moved. Arguments
  // that are left out fall back to position 9, 5 and a last value of 255, while "20,3,1,-2,0,128"
  // sets size 3 x 1, position -2, 0 and 128.
  const struct {
    const char* name;
    const char* args;
    int width;
    int height;
    std::vector<std::string> lua;
  } cases[] = {
      {"save", "20,50p", 4, 2, {RecreateSpriteText(20, 1, 4, 2, false), MoveSpriteText(20, 9, 5, 255)}},
      {"saveh", "20,50p,,10,10", 4, 2,
       {RecreateSpriteText(20, 1, 4, 2, false), HideSpriteText(20), MoveSpriteText(20, 10, 10, 255)}},
      {"save", "20", 8, 4, {RecreateSpriteText(20, 1, 8, 4, false), MoveSpriteText(20, 9, 5, 255)}},
      {"save", "20,3,1,-2,0,128", 3, 1, {RecreateSpriteText(20, 1, 3, 1, false), MoveSpriteText(20, -2, 0, 128)}},
  };
  for (const auto& c : cases) {
    Layer() = SpriteEffectState{};
    Sprites().clear();
    LuaLog().clear();
    Record(Layer(), c.name, c.args);
    Draw();
    EXPECT_EQ(LuaLog(), c.lua) << c.name << " " << c.args;
    ASSERT_EQ(Sprites().count(20), 1u) << c.args;
    FakeSprite& saved = Sprites().at(20);
    EXPECT_EQ(saved.cellWidth, c.width);
    EXPECT_EQ(saved.height, c.height);
    // The screen is a flat 40, so scaling cannot change the level, and the far corner shows that
    // the picture was filled to its end.
    EXPECT_EQ(ColourAt(saved, c.width - 1, c.height - 1), (Bgr{40, 40, 40})) << c.args;
  }
}

TEST_F(BlendOutputTest, SaveStoresMemorySpritesUnderTheirNames) {
  // The "!" marks a memory sprite and is dropped from the stored name, while an "@" stays part of
  // it. With a width of 4 alone, the height follows the screen's 8 : 4 and becomes 2.
  const struct {
    const char* args;
    const char* stored;  // empty: nothing is stored
    int width;
    int height;
  } cases[] = {
      {"!12,4,2", "12", 4, 2},
      {"@TEMP,4", "@TEMP_layer", 4, 2},
      {"@pic", "@pic", 8, 4},
      {"", "", 0, 0},
  };
  for (const auto& c : cases) {
    Layer() = SpriteEffectState{};
    MemorySprites().clear();
    Record(Layer(), "save", c.args);
    Draw();
    // Memory sprites are made without a call to the host.
    EXPECT_TRUE(LuaLog().empty()) << c.args;
    if (*c.stored == '\0') {
      EXPECT_TRUE(MemorySprites().empty()) << c.args;
      continue;
    }
    ASSERT_EQ(MemorySprites().count(c.stored), 1u) << c.args;
    const MemorySprite& saved = MemorySprites().at(c.stored);
    EXPECT_EQ(saved.cellWidth, c.width) << c.args;
    EXPECT_EQ(saved.height, c.height) << c.args;
    EXPECT_EQ(saved.pixels[0], 40) << c.args;
  }
}

TEST_F(BlendOutputTest, SaveOnceRetiresItsSlot) {
  Record(Layer(), "saveonce", "@once");
  Record(Layer(), "invert");
  Draw();
  // The copy was taken before the invert, which would have made it 215.
  EXPECT_EQ(MemorySprites().at("@once").pixels[0], 40);
  // The retired slot keeps its place, so "invert" is still found at index 1.
  EXPECT_EQ(Layer().slots[0].name, "");
  EXPECT_EQ(Layer().slots[1].name, "invert");
  // The text names the effect "save" even though the slot said "saveonce".
  EXPECT_EQ(Layer().effectText, "[save]");
}

}  // namespace
}  // namespace zent::morrow
