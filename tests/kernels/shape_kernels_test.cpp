/*
 * Checks the kernels that change a sprite's shape: a simple offset shadow, an outline shadow,
 * rounded corners, flips and mirrors. Colour and a transparency mask are tested together, with
 * mask 0 meaning opaque and 255 fully transparent. Both shadows first copy the mask and build
 * their tables, then draw, because drawing makes pixels opaque that must not cast in turn. Row 0
 * is the bottom of the picture, so a smaller y is lower on screen. Flips and mirrors pair columns
 * or rows around a centre and leave a pixel alone when its partner lies outside the cell.
 */
#include <gtest/gtest.h>

#include "layer/effects/kernels/corner.h"
#include "layer/effects/kernels/flip.h"
#include "layer/effects/kernels/shadow.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels {
namespace {

using testing::TestImage;

// Holds an image, the scratch buffer and a job wired to both. The job keeps raw pointers into the
// two vectors, so a copied object would still draw into the original's buffers.
struct SimpleShadowRun {
  TestImage image;
  std::vector<uint8_t> work;
  SimpleShadowJob job;

  explicit SimpleShadowRun(int32_t w, int32_t h) : image(w, h, true), work(static_cast<std::size_t>(w) * 3 * h + 1, 255) {
    job.target = image.bytes.data();
    job.stride = image.stride;
    job.cellWidth = w;
    job.height = h;
    job.areaMask = image.areaMask.data();
    job.clip = image.Cell();
    job.work = work.data();
    job.shadowB = 10;
    job.shadowG = 20;
    job.shadowR = 30;
  }
  void Run() {
    ShadowWeights weights;
    ShadowAlphaTable(weights);
    // The mask must be copied before the shadow is drawn, since the drawing pass sets mask bytes
    // to 0.
    ShadowMaskCopyKernel(job);
    SimpleShadowKernel(job, weights);
  }
};

TEST(SimpleShadow, OpaquePixelCastsTwoRightAndTwoDown) {
  SimpleShadowRun run(8, 8);
  run.image.FillMask(255);
  run.image.Set(3, 5, 200, 200, 200);
  run.image.Mask(3, 5) = 0;
  run.Run();
  EXPECT_EQ(run.image.Pixel(5, 3), (std::vector<uint8_t>{10, 20, 30}));  // two rows lower on screen
  EXPECT_EQ(run.image.Mask(5, 3), 0);
  // (4, 4) is only one step along the diagonal, so it stays transparent: the shadow is a displaced
  // copy and not a trail.
  EXPECT_EQ(run.image.Mask(4, 4), 255);
  EXPECT_EQ(run.image.Pixel(3, 5), (std::vector<uint8_t>{200, 200, 200}));
}

TEST(SimpleShadow, LockedPixelKeepsColourAndMaskButStillCasts) {
  SimpleShadowRun run(8, 8);
  run.image.FillMask(255);
  run.image.Set(3, 5, 200, 200, 200);
  run.image.Mask(3, 5) = 0;
  run.image.Set(4, 6, 200, 200, 200);
  run.image.Mask(4, 6) = 0;
  run.image.Lock(3, 5);
  // (6, 4) is where the shadow of (4, 6) would land. A lock there stops the drawing, while the
  // lock on (3, 5) does not stop that pixel from casting.
  run.image.Lock(6, 4);
  run.Run();
  EXPECT_EQ(run.image.Pixel(5, 3), (std::vector<uint8_t>{10, 20, 30}));  // cast by the locked pixel
  EXPECT_EQ(run.image.Pixel(6, 4), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(run.image.Mask(6, 4), 255);
}

TEST(SimpleShadow, OpaqueSpriteAndZeroOffsetsAreUnchanged) {
  SimpleShadowRun opaque(6, 6);
  opaque.image.FillRandom(3);
  opaque.image.FillMask(0);
  std::vector<uint8_t> before = opaque.image.bytes;
  opaque.Run();
  // A shadow shows only through transparent pixels, and this sprite has none.
  EXPECT_EQ(opaque.image.bytes, before);  // the bottom rows too

  SimpleShadowRun still(6, 6);
  still.image.FillRandom(4);
  before = still.image.bytes;
  // With no displacement the shadow would lie exactly under the pixels that cast it.
  still.job.dx = still.job.dy = 0;
  still.Run();
  EXPECT_EQ(still.image.bytes, before);
}

TEST(RoundCorners, CornerPixelsBecomeTransparentBeyondTheRadius) {
  TestImage image(60, 60, true);
  image.FillMask(0);
  // Here q is the squared distance from the corner circle's centre, 20 pixels in from both sides,
  // less the squared radius. For (0, 59) it is 20^2 + 20^2 - 400 = 400.
  RoundCornersKernel(image.Target(), {20.0, 20.0, 20.0, 20.0});
  EXPECT_EQ(image.Mask(0, 59), 255);  // top-left corner, q = 400
  EXPECT_EQ(image.Mask(59, 0), 255);
  EXPECT_EQ(image.Mask(30, 30), 0);
  EXPECT_EQ(image.Mask(0, 18), 127);  // q = 20^2 + 2^2 - 400 = 4: the soft band begins
  EXPECT_EQ(image.Mask(0, 19), 0);    // q = 1 keeps its mask
  EXPECT_EQ(image.Mask(0, 10), 255);  // q = 100
}

TEST(RoundCorners, RadiusZeroKeepsTheCorner) {
  TestImage sharp(5, 5, true);
  sharp.FillMask(0);
  RoundCornersKernel(sharp.Target(), {0.0, 0.0, 0.0, 0.0});
  EXPECT_EQ(sharp.Mask(0, 0), 0);
  EXPECT_EQ(sharp.Mask(4, 4), 0);
}

// A 9 x 9 transparent sprite with one opaque grey pixel in the middle.
TestImage OneOpaquePixel() {
  // The unlocked pixels start with colour 0, so an outline in (1, 2, 3) can be told from untouched
  // ones.
  TestImage image(9, 9, true);
  image.FillMask(255);
  image.Set(4, 4, 200, 200, 200);
  image.Mask(4, 4) = 0;
  return image;
}

// An outline of reach 1 without softness in colour (1, 2, 3).
void CastOutline(TestImage& image) {
  OutlineShadow shadow;
  // Size 1000 means one whole pixel with no fraction left over.
  shadow.size = 1000;
  shadow.b = 1;
  shadow.g = 2;
  shadow.r = 3;
  // The copy is sized for a 9 x 9 image at three bytes a pixel, so a larger image must not be
  // passed in.
  std::vector<uint8_t> copy(static_cast<std::size_t>(9) * 3 * 9 + 1, 255);
  const WorkImage maskCopy{copy.data(), 9 * 3, 0};
  ShadowTables tables;
  OutlineShadowMaskCopyKernel(image.Target(), shadow, maskCopy);
  OutlineShadowTablesKernel(shadow, tables);
  OutlineShadowKernel(image.Target(), shadow, maskCopy, tables);
}

TEST(OutlineShadow, LockedPixelsAreOutlinedLikeTheOthers) {
  TestImage image = OneOpaquePixel();
  image.Lock(5, 5);  // a transparent neighbour
  image.Lock(4, 4);  // the opaque pixel itself, which casts
  // Unlike the simple shadow, the outline writes to locked pixels, so (5, 5) takes the colour as
  // its unlocked neighbours do.
  CastOutline(image);
  EXPECT_EQ(image.Pixel(5, 5), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(image.Mask(5, 5), 0);
  EXPECT_EQ(image.Pixel(3, 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(image.Mask(3, 3), 0);
  EXPECT_EQ(image.Pixel(4, 4), (std::vector<uint8_t>{200, 200, 200}));
}

TEST(OutlineShadow, TransparentNeighboursOfOpaquePixelsTakeTheColour) {
  TestImage image = OneOpaquePixel();
  CastOutline(image);
  EXPECT_EQ(image.Pixel(5, 5), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(image.Mask(5, 5), 0);
  EXPECT_EQ(image.Mask(3, 4), 0);
  EXPECT_EQ(image.Mask(6, 4), 255);  // the outer ring gives nothing when the fraction is 0
  EXPECT_EQ(image.Pixel(4, 4), (std::vector<uint8_t>{200, 200, 200}));
}

TEST(Flip, ColumnsReverseAroundTheCellCentre) {
  for (int width : {4, 5}) {
    TestImage image(width, 2, true);
    for (int x = 0; x < width; ++x) {
      image.Set(x, 0, static_cast<uint8_t>(x), 0, 0);
      image.Mask(x, 0) = static_cast<uint8_t>(100 + x);
    }
    // Integer division puts the centre at 2 for both widths, pairing x with 3 - x. In the wider
    // image column 4 would pair with -1, so it keeps its value.
    FlipColumnsKernel(image.Target(), {static_cast<float>(width / 2), 1.0f, true});
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(image.At(x, 0)[0], 3 - x) << width;
      // The frame's last field is true here, and the mask bytes travel with the colours: 100 + x
      // becomes 103 - x.
      EXPECT_EQ(image.Mask(x, 0), 103 - x) << width;
    }
    if (width == 5) {
      EXPECT_EQ(image.At(4, 0)[0], 4);
    }
  }
}

TEST(Flip, HalfTurnIsARotationAndLockedLowSideStays) {
  TestImage image(4, 4);
  image.FillRandom(8);
  const TestImage before = image;
  const MirrorFrame frame{2.0f, 2.0f, false};
  FlipColumnsKernel(image.Target(), frame);
  // The rows are flipped on the result of the column flip, so (x, y) ends up with the pixel from
  // (3 - x, 3 - y).
  FlipRowsKernel(image.Target(), frame);
  TestImage original = before;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.Pixel(x, y), original.Pixel(3 - x, 3 - y));

  TestImage locked = before;
  // Locking the low column of the pair (0, 1) and (3, 1) keeps both ends, so no pixel is
  // duplicated or lost by half a swap.
  locked.Lock(0, 1);
  FlipColumnsKernel(locked.Target(), frame);
  EXPECT_EQ(locked.Pixel(0, 1), original.Pixel(0, 1));
  EXPECT_EQ(locked.Pixel(3, 1), original.Pixel(3, 1));
}

TEST(Mirror, ReplacesOneHalfAndNeverReadsOutsideTheCell) {
  TestImage image(5, 3);
  image.FillRandom(12);
  TestImage original = image;
  MirrorKernel(image.Target(), {2.0f, 1.0f, false}, MirrorSide::kLeftFromRight);
  // Around centre 2, column 0 is taken from column 3 and column 1 from column 2.
  EXPECT_EQ(image.Pixel(0, 1), original.Pixel(3, 1));
  EXPECT_EQ(image.Pixel(1, 1), original.Pixel(2, 1));

  TestImage odd = original;
  MirrorKernel(odd.Target(0.5f), {2.0f, 1.0f, false}, MirrorSide::kRightFromLeft);
  EXPECT_EQ(odd.Pixel(4, 0), original.Pixel(4, 0));  // its partner would lie left of the cell
  // At half strength the mirrored pixel is a mix of its own level and its partner's, truncated
  // like the kernel's output.
  const uint8_t mixed = TruncToByte(FilterStrengthMix(original.At(3, 0)[0], original.At(0, 0)[0], 0.5f));
  EXPECT_EQ(odd.At(3, 0)[0], mixed);
}

}  // namespace
}  // namespace zent::kernels
