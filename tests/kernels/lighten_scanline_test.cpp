/*
 * Checks the kernels that pull a pixel towards a brighter or darker neighbour, and the scanline
 * effect that darkens evenly spaced rows and columns. Lighten and Darken read from a separate copy
 * of the pixels and write into the image, so a test takes that copy before the call and restores
 * the image from it where a fresh start is needed. Scanlines work on the image itself, so crossing
 * lines add up. The last test compares one thread with four for both families.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "layer/effects/kernels/lighten_darken.h"
#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

// Adds the three weighted channels as separately rounded floats. The sum may miss the whole number
// slightly, so expected values are built from it and not from the plain level.
float GreyLuma(int level) {
    return static_cast<float>(level * 0.299) + static_cast<float>(level * 0.587) +
           static_cast<float>(level * 0.114);
}

TEST(Lighten, BrightNeighbourSpreadsAndUniformImagesStay) {
    TestImage image(3, 1);
    image.Fill(20, 20, 20);
    const std::vector<uint8_t> uniform = image.bytes;
    LightenKernel(FrameOf(image), uniform.data(), 0);
    EXPECT_EQ(image.bytes, uniform);
    image.Set(2, 0, 100, 100, 100);
    // The source is copied again after the bright pixel is set; the old copy would show the kernel
    // no bright neighbour.
    const std::vector<uint8_t> source = image.bytes;
    LightenKernel(FrameOf(image), source.data(), 0);
    // The lift is truncated, so a luma sum just below 100 would give 99 and not 100.
    const int lifted = static_cast<int>(20 + (GreyLuma(100) - 20));
    EXPECT_EQ(image.Pixel(1, 0)[0], lifted);
    EXPECT_EQ(image.Pixel(0, 0)[0], 20);  // two columns away
}

TEST(Lighten, ThresholdAtTheRoundedLumaIsTreatedByBothKernels) {
    TestImage image(2, 1);
    image.Set(0, 0, 50, 50, 50);
    image.Set(1, 0, 200, 200, 200);
    std::vector<uint8_t> source = image.bytes;
    // Lighten treats pixels whose luma is at or above the threshold: 50 is skipped at 51 and
    // treated at 50.
    LightenKernel(FrameOf(image), source.data(), 51);
    EXPECT_EQ(image.Pixel(0, 0)[0], 50);  // luma 50 is below the threshold
    LightenKernel(FrameOf(image), source.data(), 50);
    EXPECT_GT(image.Pixel(0, 0)[0], 50);
    image.bytes = source;
    // Darken works the other way, treating luma at or below the threshold, so 200 is included at
    // 200, while threshold 0 below leaves both pixels alone.
    DarkenKernel(FrameOf(image), source.data(), 200);
    EXPECT_LT(image.Pixel(1, 0)[0], 200);
    image.bytes = source;
    DarkenKernel(FrameOf(image), source.data(), 0);
    EXPECT_EQ(image.bytes, source);
}

TEST(Lighten, LockedPixelsAndZeroStrengthKeepTheirLevels) {
    TestImage image(3, 3);
    image.FillRandom(4);
    image.Lock(1, 1);
    const std::vector<uint8_t> source = image.bytes;
    DarkenKernel(FrameOf(image, 0.0f), source.data(), 255);
    EXPECT_EQ(image.bytes, source);
    // The zero-strength run left the image equal to the source, so the locked centre can still be
    // compared with the original bytes.
    DarkenKernel(FrameOf(image), source.data(), 255);
    EXPECT_EQ(image.Pixel(1, 1), std::vector<uint8_t>(source.begin() + PixelOffset(1, 1, image.stride),
                                                      source.begin() + PixelOffset(1, 1, image.stride) + 3));
}

TEST(Scanline, DefaultsDarkenEveryFourthRowAfterTheFirstBy30Percent) {
    TestImage image(2, 10);
    image.Fill(100, 100, 100);
    ApplyScanlines(FrameOf(image), ScanlineSettings{});
    for (int y = 0; y < 10; ++y) {
        const int expected = (y == 1 || y == 5 || y == 9) ? 70 : 100;
        EXPECT_EQ(image.Pixel(0, y)[0], expected) << y;
    }
}

TEST(Scanline, ColumnLinesCrossRowLinesAndDarkenTheCrossingTwice) {
    TestImage image(6, 6);
    image.Fill(100, 100, 100);
    ScanlineSettings settings;
    // Lines fall on columns 1 and 5 as well as rows 1 and 5, so (1, 3) and (3, 1) lie on one line,
    // (1, 1) on two and (2, 2) on none.
    settings.columnSpacing = 4;
    settings.columnThickness = 1;
    ApplyScanlines(FrameOf(image), settings);
    EXPECT_EQ(image.Pixel(1, 3)[0], 70);
    EXPECT_EQ(image.Pixel(3, 1)[0], 70);
    EXPECT_EQ(image.Pixel(1, 1)[0], 49);  // 70 less 30 % of its own luma 70
    EXPECT_EQ(image.Pixel(2, 2)[0], 100);
    image.Fill(100, 100, 100);
    ApplyScanlines(FrameOf(image, 0.0f), settings);
    EXPECT_EQ(image.Pixel(1, 1)[0], 100);
}

TEST(Scanline, ThickOverlappingLinesGiveTheSameBytesOnAnyThreadCount) {
    ScanlineSettings settings;
    settings.rowSpacing = 3;
    settings.rowThickness = 2;
    settings.columnSpacing = 2;
    // Column lines are thicker than their spacing, so neighbouring lines overlap and some pixels
    // are darkened more than once. The result then depends on work that threads must not
    // interleave differently.
    settings.columnThickness = 3;
    settings.percent = 130;
    const auto run = [&](TestImage& image) { ApplyScanlines(FrameOf(image, 0.9f), settings); };
    EXPECT_EQ(testing::BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, run),
              testing::BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, run));
    const auto lighten = [](TestImage& image) {
        // The copy is taken inside the run, since each run gets its own image and the kernel must
        // read levels from before its own writes.
        const std::vector<uint8_t> source = image.bytes;
        LightenKernel(FrameOf(image, 0.6f), source.data(), 30);
    };
    EXPECT_EQ(testing::BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, lighten),
              testing::BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, lighten));
}

}  // namespace
}  // namespace zent::kernels
