/*
 * Exercises the blend kernel, which combines a source tile with a target under a job that
 * describes buffers, placement, clip, strength, masks and locks. One-pixel images isolate the
 * arithmetic of each mode, a small tile over a larger target checks placement and repetition, and
 * a large random image compares one thread with four. The tests fill the images first, then build
 * or adjust the job, then run the kernel and read the target. In the mask bytes 255 is transparent
 * and 0 opaque.
 */
#include <gtest/gtest.h>

#include "layer/effects/kernels/blend_modes.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels {
namespace {

using testing::TestImage;

// One source pixel "ble"-placed over one target pixel.
struct OnePixelBlend {
  // Both images are created with a mask so that the mask modes have something to read and write.
  TestImage target{1, 1, true};
  TestImage source{1, 1, true};

  BlendJob Job(float strength = 1.0f) {
    BlendJob job;
    // Base and output are the same buffer, so the blend works in place. The job holds pointers
    // into this struct's images, which must outlive it.
    job.base = target.bytes.data();
    job.output = target.bytes.data();
    job.targetStride = target.stride;
    job.source = source.bytes.data();
    job.sourceStride = source.stride;
    job.tileWidth = job.tileHeight = 1;
    job.endColumn = job.endRow = 1;
    job.clip = target.Cell();
    job.strength = strength;
    job.areaMask = target.areaMask.data();
    job.targetWidth = 1;
    job.targetHasMask = 1;
    job.sourceHasMask = 1;
    return job;
  }
  // Refills both images, so one object can serve several calls; locks and mask bytes are not
  // reset. All channels get the same value, so returning the first one is enough.
  uint8_t Run(BlendMode mode, uint8_t lower, uint8_t upper, float strength = 1.0f) {
    target.Fill(lower, lower, lower);
    source.Fill(upper, upper, upper);
    BlendKernel(mode, Job(strength));
    return target.At(0, 0)[0];
  }
};

struct ChannelCase {
  const char* keyword;
  int lower;
  int upper;
  int expected;
};

TEST(BlendModes, ChannelFunctionsAtFullStrength) {
  // Quotients are truncated: mul gives 200 * 200 / 255 = 156, and screen gives 255 - 155 * 155 /
  // 255 = 255 - 94 = 161. Linear changes its formula with the upper value: 100 + 2 * 100 - 255 =
  // 45 for the lower half, 100 + 2 * (200 - 128) = 244 for the upper. Dodge keeps 0 at 0 even with
  // 255 above, where its divisor is zero. A keyword that is not known falls back to the upper
  // layer's value.
  const ChannelCase cases[] = {
      {"light", 10, 20, 20},     {"dark", 10, 20, 10},      {"screen", 100, 100, 161},
      {"add", 200, 100, 255},    {"mul", 200, 200, 156},    {"burn", 200, 100, 45},
      {"dodge", 0, 255, 0},      {"dodge", 1, 255, 255},    {"dodge", 100, 100, 164},
      {"colorburn", 255, 7, 255}, {"cburn", 0, 0, 0},       {"overlay", 100, 200, 189},
      {"over", 100, 100, 78},    {"soft", 128, 0, 64},      {"hard", 100, 200, 189},
      {"hard", 200, 100, 156},   {"vivid", 100, 200, 228},  {"vivid", 100, 100, 0},
      {"linear", 100, 100, 45},  {"linear", 100, 200, 244}, {"pin", 100, 100, 100},
      {"pin", 100, 200, 144},    {"mix", 100, 200, 255},    {"mix", 100, 100, 0},
      {"void", 100, 200, 0},     {"sub", 100, 200, 0},      {"sub", 200, 100, 100},
      {"div", 1, 0, 255},        {"div", 100, 100, 253},    {"dif", 100, 200, 100},
      {"diff", 200, 100, 100},   {"", 30, 70, 70},          {"anything", 30, 70, 70},
  };
  for (const ChannelCase& c : cases) {
    OnePixelBlend blend;
    EXPECT_EQ(blend.Run(BlendModeFromKeyword(c.keyword), c.lower, c.upper), c.expected)
        << c.keyword << " " << c.lower << " " << c.upper;
  }
}

TEST(BlendModes, StrengthMixesWithTheLowerLayer) {
  OnePixelBlend blend;
  // Full strength would give 156, and half of it mixed with half of the lower 200 is 178.
  EXPECT_EQ(blend.Run(BlendMode::kMul, 200, 200, 0.5f), 178);
  for (BlendMode mode : {BlendMode::kLight, BlendMode::kScreen, BlendMode::kMul, BlendMode::kNormal,
                         BlendMode::kDodge, BlendMode::kVivid}) {
    EXPECT_EQ(blend.Run(mode, 90, 10, 0.0f), 90);
  }
}

TEST(BlendModes, MixAtZeroStrengthKeepsWhatTheOutputHolds) {
  OnePixelBlend blend;
  TestImage snapshot(1, 1, true);
  snapshot.Fill(7, 7, 7);
  blend.target.Fill(99, 99, 99);
  blend.source.Fill(200, 200, 200);
  BlendJob job = blend.Job(0.0f);
  // The base holds 7 while the output holds 99. Getting 99 back shows that mix at zero strength
  // leaves the output unwritten instead of copying the base into it.
  job.base = snapshot.bytes.data();
  BlendKernel(BlendMode::kMix, job);
  EXPECT_EQ(blend.target.At(0, 0)[0], 99);
}

TEST(BlendModes, RevSwapsTheLayersExceptForLight) {
  OnePixelBlend blend;
  blend.target.Fill(200, 200, 200);
  blend.source.Fill(100, 100, 100);
  BlendJob job = blend.Job();
  // Without `rev` the result would be 200 - 100 = 100.
  job.rev = 1;
  BlendKernel(BlendMode::kSub, job);
  EXPECT_EQ(blend.target.At(0, 0)[0], 0);  // max(100 - 200, 0)

  blend.target.Fill(10, 10, 10);
  blend.source.Fill(20, 20, 20);
  // Half strength is needed to see the order at all, because the larger value is the same either
  // way round. Swapped layers would mix 20 with 20 and give 20.
  job = blend.Job(0.5f);
  job.rev = 1;
  BlendKernel(BlendMode::kLight, job);
  EXPECT_EQ(blend.target.At(0, 0)[0], 15);  // lower stays the target: 0.5 * 10 + 0.5 * 20
}

TEST(BlendModes, SourceMaskWeightsThePixel) {
  OnePixelBlend blend;
  blend.target.Fill(40, 40, 40);
  blend.source.Fill(250, 250, 250);
  // A fully transparent source pixel has weight 0, so the target stays; with the mask at 0 the
  // source replaces it completely.
  blend.source.Mask(0, 0) = 255;
  BlendJob job = blend.Job();
  job.useMask = 1;
  BlendKernel(BlendMode::kNormal, job);
  EXPECT_EQ(blend.target.At(0, 0)[0], 40);
  blend.source.Mask(0, 0) = 0;
  BlendKernel(BlendMode::kNormal, job);
  EXPECT_EQ(blend.target.At(0, 0)[0], 250);
}

TEST(BlendModes, LockedPixelIsUntouchedInEveryMode) {
  // The loop covers all modes only while the enumerators are contiguous from 0 and `kNormal` is
  // the last.
  for (int m = 0; m <= static_cast<int>(BlendMode::kNormal); ++m) {
    OnePixelBlend blend;
    blend.target.Fill(10, 20, 30);
    // The mask byte is checked besides the colours because some modes write only there.
    blend.target.Mask(0, 0) = 77;
    blend.source.Fill(200, 100, 50);
    blend.target.Lock(0, 0);
    BlendKernel(static_cast<BlendMode>(m), blend.Job());
    EXPECT_EQ(blend.target.Pixel(0, 0), (std::vector<uint8_t>{10, 20, 30})) << m;
    EXPECT_EQ(blend.target.Mask(0, 0), 77) << m;
  }
}

// A 2 x 2 source over a 5 x 3 target with the normal mode: placement and tiling by content.
struct TiledBlend : ::testing::Test {
  TestImage target{5, 3};
  TestImage source{2, 2};
  void SetUp() override {
    // The tile holds 1, 2 in row 0 and 3, 4 in row 1, so a value in the target tells which tile
    // pixel landed there.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) source.Set(x, y, static_cast<uint8_t>(1 + x + 2 * y), 0, 0);
  }
  // Origin and end are left to each test. The end is exclusive and the origin may be negative.
  BlendJob Job() {
    BlendJob job;
    job.base = job.output = target.bytes.data();
    job.targetStride = target.stride;
    job.source = source.bytes.data();
    job.sourceStride = source.stride;
    job.tileWidth = job.tileHeight = 2;
    job.clip = target.Cell();
    job.areaMask = target.areaMask.data();
    return job;
  }
};

TEST_F(TiledBlend, BlePlacedPartlyLeftPaintsOnlyInsideTheClip) {
  BlendJob job = Job();
  job.originColumn = -1;  // x = -1
  // Rows count from the bottom of the buffer: target height 3 minus tile height 2 minus y = 0 puts
  // the tile in rows 1 and 2, at the top of the picture.
  job.originRow = 3 - 2 - 0;
  job.endColumn = job.originColumn + 2;
  job.endRow = job.originRow + 2;
  BlendKernel(BlendMode::kNormal, job);
  // With the origin at -1, target column 0 shows tile column 1, which holds 2 and 4. Tile column 0
  // falls outside the clip.
  EXPECT_EQ(target.At(0, 1)[0], 2);
  EXPECT_EQ(target.At(0, 2)[0], 4);
  EXPECT_EQ(target.At(1, 1)[0], 0);
  EXPECT_EQ(target.At(0, 0)[0], 0);

  // The tile now covers columns -5 and -4, wholly left of the target, so nothing may be painted.
  job.originColumn = -5;
  job.endColumn = -3;
  target.Fill(0, 0, 0);
  BlendKernel(BlendMode::kNormal, job);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(target.At(x, y)[0], 0);
}

TEST_F(TiledBlend, PatTilesReachTheTopRowAndRightEdge) {
  BlendJob job = Job();
  // x = y = 0: ry = (3 - 2) mod 2 = 1, minus the tile height: -1.
  job.originColumn = 0;
  // Starting one row below the target lets a tile end exactly at the top row. The area is larger
  // than the tile, so the kernel repeats it up to the end column and row.
  job.originRow = -1;
  job.endColumn = 5;
  job.endRow = 3;
  BlendKernel(BlendMode::kNormal, job);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      // The tile row is the distance from the origin row, y - (-1), modulo the tile height.
      const int sy = (y + 1) % 2;
      EXPECT_EQ(target.At(x, y)[0], 1 + x % 2 + 2 * sy) << x << "," << y;
    }
  }
}

TEST_F(TiledBlend, EmptyClipChangesNothing) {
  BlendJob job = Job();
  job.endColumn = 5;
  job.endRow = 3;
  // Clip bounds are inclusive, so a first column of 3 and a last column of 2 make an empty range.
  job.clip = {3, 2, 0, 2};
  BlendKernel(BlendMode::kAdd, job);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(target.At(x, y)[0], 0);
}

TEST(BlendModes, PatternIsTheSameWithOneAndFourThreads) {
  // Blends are cheap per byte: only a target this large is shared out among four threads.
  constexpr int32_t kWidth = 361;
  constexpr int32_t kHeight = 247;
  auto run = [](int threads) {
    // The thread count applies until the scope object is destroyed at the end of the lambda.
    testing::ThreadCountScope scope(threads);
    TestImage target(kWidth, kHeight, true);
    TestImage source(7, 5, true);
    // Fixed seeds give both runs identical starting bytes, so a difference can only come from how
    // the work is divided.
    target.FillRandom(1);
    source.FillRandom(2);
    for (int y = 0; y < kHeight; y += 3) target.Lock(y % kWidth, y);
    BlendJob job;
    job.base = job.output = target.bytes.data();
    job.targetStride = target.stride;
    job.source = source.bytes.data();
    job.sourceStride = source.stride;
    job.tileWidth = 7;
    job.tileHeight = 5;
    // The negative origin and the inset clip make the work start in the middle of a tile, where a
    // thread that computes its tile row from its own first row would go wrong.
    job.originColumn = -3;
    job.originRow = -2;
    job.endColumn = kWidth;
    job.endRow = kHeight;
    job.clip = {2, kWidth - 3, 1, kHeight - 2};
    job.strength = 0.7f;
    job.useMask = 1;
    job.areaMask = target.areaMask.data();
    // The modes run one after another on the same target, so a deviation in an earlier one can
    // carry through to the final comparison.
    for (BlendMode mode : {BlendMode::kScreen, BlendMode::kMix, BlendMode::kSoft, BlendMode::kHue}) {
      BlendKernel(mode, job);
    }
    return target.bytes;
  };
  EXPECT_EQ(run(1), run(4));
}

TEST(HsvBlend, ComponentsComeFromTheNamedLayer) {
  OnePixelBlend blend;
  // A grey target takes hue 0 (red) from itself in "sat".
  blend.target.Fill(128, 128, 128);
  blend.source.Set(0, 0, 0, 255, 0);
  // Saturation comes from the source, here full green, while hue and value stay with the target:
  // hue 0, full saturation and value 128 make a dark red.
  BlendKernel(BlendMode::kSat, blend.Job());
  EXPECT_EQ(blend.target.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 128}));

  blend.target.Set(0, 0, 50, 100, 200);
  blend.source.Fill(0, 0, 0);
  BlendKernel(BlendMode::kVal, blend.Job());
  EXPECT_EQ(blend.target.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 0}));

  blend.target.Set(0, 0, 50, 100, 200);
  blend.source.Fill(90, 90, 90);
  // Hue and saturation come from the source and value from the target. Grey has no saturation, so
  // all channels become the target's largest, 200.
  BlendKernel(BlendMode::kCol, blend.Job());
  EXPECT_EQ(blend.target.Pixel(0, 0), (std::vector<uint8_t>{200, 200, 200}));
}

TEST(HsvBlend, GreySourceInHueKeepsTheTargetUpToTruncation) {
  OnePixelBlend blend;
  blend.target.Set(0, 0, 50, 100, 200);
  blend.source.Fill(90, 90, 90);
  // A grey source has no usable hue, so the target's own must be kept. Taking the grey's hue 0
  // would turn the pixel to red and pull green from 100 down to 50, far outside the tolerance of
  // 1.
  BlendKernel(BlendMode::kHue, blend.Job());
  const std::vector<uint8_t> expected{50, 100, 200};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(blend.target.At(0, 0)[c], expected[c], 1);
}

TEST(HsvBlend, PrimariesSurviveTheRoundTrip) {
  // Each primary has a different largest channel, so the conversion takes a different branch for
  // each.
  for (const std::vector<uint8_t>& bgr : {std::vector<uint8_t>{0, 0, 255}, std::vector<uint8_t>{255, 0, 0},
                                          std::vector<uint8_t>{0, 255, 0}}) {
    OnePixelBlend blend;
    blend.target.Set(0, 0, bgr[0], bgr[1], bgr[2]);
    blend.source.Set(0, 0, bgr[0], bgr[1], bgr[2]);
    BlendKernel(BlendMode::kCol, blend.Job());
    EXPECT_EQ(blend.target.Pixel(0, 0), bgr);
  }
}

TEST(MaskBlends, EraseRaisesTheMaskByTheSourceOpacity) {
  OnePixelBlend blend;
  blend.target.Mask(0, 0) = 0;
  blend.source.Mask(0, 0) = 0;
  // The target mask rises by the source's opacity times the strength. An opaque source adds 255; a
  // transparent one adds 0 and leaves 40; half strength adds 127.5, truncated to 127.
  BlendKernel(BlendMode::kErase, blend.Job(1.0f));
  EXPECT_EQ(blend.target.Mask(0, 0), 255);

  blend.target.Mask(0, 0) = 40;
  blend.source.Mask(0, 0) = 255;
  BlendKernel(BlendMode::kErase, blend.Job(1.0f));
  EXPECT_EQ(blend.target.Mask(0, 0), 40);

  blend.target.Mask(0, 0) = 0;
  blend.source.Mask(0, 0) = 0;
  BlendKernel(BlendMode::kErase, blend.Job(0.5f));
  EXPECT_EQ(blend.target.Mask(0, 0), 127);
}

TEST(MaskBlends, MaskTakesTheSourceOrInvertsTheTarget) {
  OnePixelBlend blend;
  BlendJob job = blend.Job();
  // With no source mask to copy, the mask comes from the source's brightness: white becomes opaque
  // (0) and black transparent (255).
  job.sourceHasMask = 0;
  blend.source.Fill(255, 255, 255);
  BlendKernel(BlendMode::kMask, job);
  EXPECT_EQ(blend.target.Mask(0, 0), 0);
  blend.source.Fill(0, 0, 0);
  BlendKernel(BlendMode::kMask, job);
  EXPECT_EQ(blend.target.Mask(0, 0), 255);

  blend.target.Mask(0, 0) = 30;
  // With `rev` the source is ignored and the target's own mask is inverted, 255 - 30 = 225. The
  // black source would otherwise have given 255.
  job.rev = 1;
  BlendKernel(BlendMode::kMask, job);
  EXPECT_EQ(blend.target.Mask(0, 0), 225);
}

struct ToAlphaCase {
  std::vector<uint8_t> pixel;  // B, G, R
  std::vector<uint8_t> key;
  std::vector<uint8_t> colour;
  int mask;
};

TEST(MaskBlends, ToAlphaTurnsTheKeyColourIntoTransparency) {
  // The opacity A is how far the pixel lies from the key, and the mask is 255 - A. Red 100 on a
  // black key gives A = 100 and mask 155, and the colour is scaled back up to 100 * 255 / 100 =
  // 255. A pixel equal to the key has A = 0, so there is nothing to scale and its colour becomes
  // black.
  const ToAlphaCase cases[] = {
      {{10, 20, 30}, {10, 20, 30}, {0, 0, 0}, 255},
      {{0, 0, 255}, {0, 0, 0}, {0, 0, 255}, 0},
      {{0, 0, 20}, {0, 0, 0}, {0, 0, 255}, 255},  // A = 20 snaps to clear
      {{0, 0, 230}, {0, 0, 0}, {0, 0, 255}, 0},   // A = 230 snaps to opaque
      {{0, 0, 100}, {0, 0, 0}, {0, 0, 255}, 155},
  };
  for (const ToAlphaCase& c : cases) {
    OnePixelBlend blend;
    blend.target.Set(0, 0, c.pixel[0], c.pixel[1], c.pixel[2]);
    // The key colour is read from the source image, not from a parameter of the job.
    blend.source.Set(0, 0, c.key[0], c.key[1], c.key[2]);
    BlendKernel(BlendMode::kToAlpha, blend.Job());
    EXPECT_EQ(blend.target.Pixel(0, 0), c.colour);
    EXPECT_EQ(blend.target.Mask(0, 0), c.mask);
  }
}

TEST(MaskBlends, TargetWithoutMaskIsLeftAlone) {
  OnePixelBlend blend;
  blend.target.Set(0, 0, 10, 20, 30);
  blend.target.Mask(0, 0) = 9;
  BlendJob job = blend.Job();
  job.targetHasMask = 0;
  // One image serves all three modes, since none may change it. The colours are checked as well
  // because `kToAlpha` normally rewrites them.
  for (BlendMode mode : {BlendMode::kErase, BlendMode::kMask, BlendMode::kToAlpha}) {
    BlendKernel(mode, job);
    EXPECT_EQ(blend.target.Pixel(0, 0), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(blend.target.Mask(0, 0), 9);
  }
}

}  // namespace
}  // namespace zent::kernels
