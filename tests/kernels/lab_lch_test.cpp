/*
 * Checks the Lab and LCh colour code from its shared lookup grids up to the kernels that rewrite
 * image bytes. The grid tests read the tables from Grids() directly; the kernel tests paint a few
 * known pixels, wrap them with FrameOf and compare the bytes left in the same image. Pixels are
 * set and read as B, G, R, while gradient table entries hold R, G, B. Kernels work in place, so a
 * later call in a test sees the earlier result unless the pixel is set again.
 */
#include "layer/effects/kernels/lab_lch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

TEST(ColourGrids, CornersHoldWhiteBlackAndGreyAxes) {
    const ColourGrids& grids = Grids();
    const Triple& white = grids.Lab(32, 32, 32);
    EXPECT_NEAR(white[0], 100.0, 0.01);
    EXPECT_NEAR(white[1], 0.0, 0.05);
    EXPECT_NEAR(white[2], 0.0, 0.05);
    EXPECT_EQ(grids.Lab(0, 0, 0)[0], 0.0);
    // The RGB grid is indexed by L / 2, (a + 128) / 8 and (b + 128) / 8, so (50, 16, 16) is L 100
    // with a and b at 0, which is white.
    for (double level : grids.Rgb(50, 16, 16)) EXPECT_NEAR(level, 255.0, 0.3);
    // Both polar tables are indexed by a + 127 and b + 127; a = 3, b = 4 gives chroma 5.
    EXPECT_DOUBLE_EQ(grids.chroma[(127 + 3) * 256 + (127 + 4)], 5.0);
    // a = 0, b = 10 lies at 90 degrees, but the table converts radians with 57.3 rather than 180 /
    // pi, so it holds about 90.007. The tolerance is tight enough to reject an exact 90.
    EXPECT_NEAR(grids.hueAngle[127 * 256 + 127 + 10], 90.0 * 57.3 / (180.0 / 3.141592653589793), 1e-9);
    EXPECT_EQ(grids.PolarA(10.0, 360.0), grids.PolarA(10.0, 0.0));
}

TEST(ColourGrids, ExactDecodersAgreeWithTheGridWithinALevel) {
    const ColourGrids& grids = Grids();
    for (int l = 0; l <= 50; l += 5) {
        // a takes the values -96, -48, 0, 48 and 96, which fall on grid nodes, so no interpolation
        // error enters the comparison.
        for (int i = 4; i <= 28; i += 6) {
            const Triple grid = grids.Rgb(l, i, 16);
            const Triple fill = SrgbFromLab(2.0 * l, 8.0 * i - 128, 0.0, LabDecoding::GradientFill);
            const Triple map = SrgbFromLab(2.0 * l, 8.0 * i - 128, 0.0, LabDecoding::GradientMap);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(fill[k], grid[k], 1.0);
                EXPECT_NEAR(map[k], fill[k], 1e-6);
            }
        }
    }
}

// Expected bytes worked through both grid look-ups with an independent calculation: the
// diagonal interpolation of the Lab grid, the biases, then the RGB grid's two corners.
TEST(LabAdjust, ZeroOffsetsStillMoveColoursByTheBiasesAndTheGrid) {
    TestImage image(4, 1);
    image.Set(0, 0, 0, 0, 0);
    image.Set(1, 0, 255, 255, 255);
    image.Set(2, 0, 128, 128, 128);
    image.Set(3, 0, 200, 100, 20);
    LabAdjustKernel(FrameOf(image), 0.0, 0.0, 0.0);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 2}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{254, 254, 255}));
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{120, 123, 133}));
    EXPECT_EQ(image.Pixel(3, 0), (std::vector<uint8_t>{201, 96, 43}));
}

TEST(LchAdjust, HalfTurnTurnsRedTowardsCyanAndGreyStaysGrey) {
    TestImage image(2, 1);
    image.Set(0, 0, 30, 30, 220);
    image.Set(1, 0, 120, 120, 120);
    LchAdjustKernel(FrameOf(image), 0.0, 0.0, 180.0);
    const auto turned = image.Pixel(0, 0);
    EXPECT_GT(turned[0], turned[2]);
    EXPECT_GT(turned[1], turned[2]);
    const auto grey = image.Pixel(1, 0);
    // Grey has almost no chroma to rotate; the 6 levels allow for the biases and the coarse grids.
    EXPECT_LE(std::abs(grey[0] - grey[2]), 6);
    EXPECT_LE(std::abs(grey[1] - 120), 6);
}

TEST(GradientMap, LumaPicksTheEntryAndStrengthMixes) {
    const uint8_t ramp[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};  // three B, G, R entries
    TestImage image(3, 1);
    image.Set(0, 0, 0, 0, 0);
    image.Set(1, 0, 255, 255, 255);
    image.Set(2, 0, 128, 128, 128);
    GradientMapKernel(FrameOf(image), 3, ramp);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{70, 80, 90}));
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{40, 50, 60}));
    image.Set(0, 0, 200, 200, 200);
    // With a single entry, a bright pixel must still pick entry 0 and not read further into the
    // ramp.
    GradientMapKernel(FrameOf(image), 1, ramp);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{10, 20, 30}));
    image.Set(0, 0, 100, 100, 100);
    // Half strength averages the pixel with entry 0: (100 + 10) / 2 = 55, then 60 and 65.
    GradientMapKernel(FrameOf(image, 0.5f), 1, ramp);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{55, 60, 65}));
}

TEST(LchGradient, ShortArcAndEndEntries) {
    GradientTable table{};
    // Hues 350 and 10 at the same chroma: the middle passes through 0 (red), not 180 (cyan).
    LchGradientBuildKernel({50.0, 60.0, 350.0}, {50.0, 60.0, 10.0}, table);
    EXPECT_GT(table[128][0], table[128][1] + 60);
    TestImage image(2, 1);
    image.Set(0, 0, 0, 0, 0);
    image.Set(1, 0, 255, 255, 255);
    LchGradientBuildKernel({0.0, 0.0, 0.0}, {100.0, 0.0, 0.0}, table);
    // The end entries are overwritten after the build, so the kernel's output shows that luma 0
    // reads entry 0 and luma 255 reads entry 255.
    table[0] = {1.0, 2.0, 3.0};
    table[255] = {201.0, 202.0, 203.0};
    GradientMapLchKernel(FrameOf(image), table);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{203, 202, 201}));
}

TEST(LabKernels, SameBytesOnOneAndFourThreads) {
    // The second kernel reads the first one's output, so a difference in either would normally
    // show in the final bytes.
    const auto run = [](TestImage& image) {
        LabAdjustKernel(FrameOf(image), 5.0, -10.0, 20.0);
        LchAdjustKernel(FrameOf(image), -3.0, 15.0, 200.0);
    };
    EXPECT_EQ(testing::BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, run),
              testing::BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, run));
}

}  // namespace
}  // namespace zent::kernels
