/*
 * Checks the two kernels that fill the area mask, in which a nonzero byte locks a pixel: one adds
 * rectangles, the other locks pixels by their hue distance from a target. Rectangles only add
 * locks, while the colour kernel decides each pixel afresh.
 */
#include <gtest/gtest.h>

#include "layer/effects/kernels/area_masks.h"
#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

bool Locked(TestImage& image, int x, int y) { return image.areaMask[PixelOffset(x, y, image.stride)] != 0; }

TEST(AddMask, RectanglesAccumulateInBufferRows) {
    TestImage image(6, 5);
    // Top-down rows 0..1 of columns 1..2 are the buffer's two highest rows.
    AddMaskKernel(BufferRowsOf({1, 2, 0, 1}, 5), image.stride, image.areaMask.data());
    // This rectangle is already in buffer rows, so row 0 is the bottom one. The first rectangle's
    // locks must survive this call.
    AddMaskKernel({4, 4, 0, 0}, image.stride, image.areaMask.data());
    EXPECT_TRUE(Locked(image, 1, 4));
    EXPECT_TRUE(Locked(image, 2, 3));
    EXPECT_FALSE(Locked(image, 2, 2));
    EXPECT_TRUE(Locked(image, 4, 0));
    EXPECT_FALSE(Locked(image, 0, 4));
    // A lock is written to the first byte of the pixel's mask entry only.
    EXPECT_EQ(image.areaMask[PixelOffset(1, 4, image.stride) + 1], 0);
}

TEST(AreaColor, HueDistanceDecidesTheLockAndOverridesEarlierLocks) {
    TestImage image(4, 1);
    image.Set(0, 0, 128, 128, 128);  // grey: hue 0
    image.Set(1, 0, 0, 0, 255);      // red
    image.Set(2, 0, 255, 0, 0);      // blue: 240
    image.Set(3, 0, 0, 60, 255);     // orange: about 14
    image.Lock(1, 0);
    // The threshold is 60 around hue 0. Blue is 120 away by the short way and gets locked; red
    // matches, so its earlier lock is cleared.
    AreaColorKernel(FrameOf(image), 60.0f, 0.0f);
    EXPECT_EQ(std::vector<bool>(
                  {Locked(image, 0, 0), Locked(image, 1, 0), Locked(image, 2, 0), Locked(image, 3, 0)}),
              std::vector<bool>({false, false, true, false}));
    AreaColorKernel(FrameOf(image), 60.0f, 180.0f);
    EXPECT_TRUE(Locked(image, 0, 0));
    // No hue is more than 180 away, and a distance equal to the threshold does not lock, so every
    // pixel is released.
    AreaColorKernel(FrameOf(image), 180.0f, 180.0f);
    for (int x = 0; x < 4; ++x) EXPECT_FALSE(Locked(image, x, 0));
}

TEST(AreaColor, TargetHueIsWrappedOnceAndDistanceGoesTheShortWay) {
    EXPECT_EQ(NormaliseTargetHue(370.0f), 10.0f);
    EXPECT_EQ(NormaliseTargetHue(-30.0f), 330.0f);
    // Only one turn is added: -400 + 360 = -40, which is still outside 0 to 360.
    EXPECT_EQ(NormaliseTargetHue(-400.0f), -40.0f);
    TestImage image(1, 1);
    image.Set(0, 0, 60, 0, 255);  // red-magenta: about 346 degrees, 24 from 10
    // The target wraps to 10. The plain difference, about 336, would lock the pixel; the short way
    // round, 24, is within 30.
    AreaColorKernel(FrameOf(image), 30.0f, 370.0f);
    EXPECT_FALSE(Locked(image, 0, 0));
    AreaColorKernel(FrameOf(image), 20.0f, 370.0f);
    EXPECT_TRUE(Locked(image, 0, 0));
}

}  // namespace
}  // namespace zent::kernels
