/*
 * Checks the fade of a picture's edges to a colour on images small enough to work out by hand. A
 * test fills a TestImage, wraps it in a KernelFrame that carries strength and clip, fades it in
 * place and compares the bytes left behind.
 */
#include "layer/effects/kernels/side_fades.h"

#include <gtest/gtest.h>

#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

TEST(SideFades, LeftAndRightBandsFadeLinearlyToTheColour) {
    TestImage image(10, 1);
    image.Fill(0, 0, 0);
    // 50 % of 10 columns: bands of 1 + 5 / 2 = 3.
    ApplySideFades(FrameOf(image), {100, "lr", {}});
    // Column i of a band takes the share 1 - i / 3 of the colour: 255, 170, 85, then 0.
    const int expected[10] = {255, 170, 85, 0, 0, 0, 0, 85, 170, 255};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(image.Pixel(x, 0)[1], expected[x]) << x;
}

TEST(SideFades, AmountZeroChangesOnlyTheEdgesAndStrengthBlends) {
    TestImage image(4, 4);
    image.Fill(0, 0, 0);
    ApplySideFades(FrameOf(image, 0.5f), {0, "", {}});
    // The band is 1 + 0 / 2 = 1 pixel wide, and half of 255 is 127.5, cut to 127.
    EXPECT_EQ(image.Pixel(0, 1)[0], 127);
    EXPECT_EQ(image.Pixel(3, 2)[0], 127);
    EXPECT_EQ(image.Pixel(1, 0)[0], 127);
    EXPECT_EQ(image.Pixel(1, 1)[0], 0);
    // The corner is faded by the left band, then again by the first-rows band.
    EXPECT_EQ(image.Pixel(0, 0)[0], 191);
}

TEST(SideFades, LockedPixelsAndPixelsOutsideTheClipKeepTheirLevels) {
    TestImage image(6, 3);
    image.Fill(10, 20, 30);
    image.Lock(0, 1);
    KernelFrame frame = FrameOf(image);
    frame.clip = {1, 5, 0, 2};
    // The band is counted from the picture's edge, not from the clip: column 1 keeps half its
    // level (10 to 5), where a band starting at the clip would blacken it.
    ApplySideFades(frame, {100, "l", {0.0f, 0.0f, 0.0f}});
    EXPECT_EQ(image.Pixel(0, 1), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(image.Pixel(0, 2), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(image.Pixel(1, 2), (std::vector<uint8_t>{5, 10, 15}));
}

TEST(SideFades, NegativeAmountsFadeNothing) {
    TestImage image(5, 5);
    image.FillRandom(9);
    const std::vector<uint8_t> before = image.bytes;
    ApplySideFades(FrameOf(image), {-200, "", {}});
    ApplySideFades(FrameOf(image), {-1000, "", {}});
    EXPECT_EQ(image.bytes, before);
}

TEST(SideFades, SameBytesOnOneAndFourThreads) {
    // Strength 0.8 gives fractional mixes, so rounding that depends on how the work is split would
    // show.
    const auto run = [](TestImage& image) { ApplySideFades(FrameOf(image, 0.8f), {60, "", {255, 0, 90}}); };
    EXPECT_EQ(testing::BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, run),
              testing::BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, run));
}

}  // namespace
}  // namespace zent::kernels
