/*
 * Checks the Perlin permutation table, the noise function that reads it, and the two kernels that
 * paint clouds and grain. PerlinInit must fill a table before PerlinNoise2D uses it, while the
 * cloud kernel is given its inputs through MakePerlinSettings. Grain works differently:
 * FillGaussianNoiseField fills a field shared by later calls, and GrainKernel takes no field
 * argument, so each test that uses grain fills it first. Expected bytes come from hand arithmetic
 * or from the field itself.
 */
#include "layer/effects/kernels/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::BytesAfter;
using testing::FrameOf;
using testing::TestImage;

// Worked out by hand-written MT19937 and the rejection draw, independently of this code.
TEST(PerlinInit, ShuffleMatchesTheReferencePermutation) {
    PerlinPermutation table{};
    PerlinInit(table, 5489);
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 12),
              (std::vector<int>{99, 72, 63, 153, 222, 120, 213, 110, 139, 125, 42, 113}));
    // The filled table is seeded again; a shuffle that began from its old contents would miss
    // these numbers.
    PerlinInit(table, 640 * 480);
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 12),
              (std::vector<int>{126, 165, 180, 172, 224, 46, 13, 101, 167, 43, 0, 56}));
    // The second 256 entries repeat the first, which lets a lookup add an offset of up to 256 to
    // an index without wrapping it.
    EXPECT_TRUE(std::equal(table.begin(), table.begin() + 256, table.begin() + 256));
    std::vector<int> sorted(table.begin(), table.begin() + 256);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(sorted[i], i);
}

TEST(PerlinNoise2D, ZeroOnTheLatticeBoundedAndWrappingEvery256) {
    PerlinPermutation table{};
    PerlinInit(table, 12345);
    // Negative coordinates are included because truncation and floor pick different cells there.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {3.0, 7.0}, {-1.0, 255.0}, {1000.0, -300.0}}) {
        EXPECT_EQ(PerlinNoise2D(table, x, y), 0.0) << x << "," << y;
    }
    for (double x = -3.3; x < 3.3; x += 0.37) {
        for (double y = -2.1; y < 2.1; y += 0.41) {
            const double v = PerlinNoise2D(table, x, y);
            EXPECT_LE(std::fabs(v), 1.0);
            // The period is 256 in both directions; the small tolerance covers the rounding lost
            // by adding 256 or 512 to a fraction.
            EXPECT_NEAR(v, PerlinNoise2D(table, x + 256.0, y - 512.0), 1e-9);
        }
    }
    // A function that returned a constant zero would pass the checks above, so two cell centres
    // must differ.
    EXPECT_NE(PerlinNoise2D(table, 0.5, 0.5), PerlinNoise2D(table, 1.5, 0.5));
}

TEST(PerlinKernel, NoOctavesPaintsHalfTheColourMixedByStrength) {
    TestImage image(3, 2);
    image.Fill(100, 50, 200);
    image.Lock(2, 1);
    // Zero octaves leave no noise, so the cloud is exactly half the colour.
    PerlinSettings settings = MakePerlinSettings(10, 0, 1, 3, 2);
    settings.red = 15;
    PerlinKernel(FrameOf(image, 0.5f), settings);
    // trunc(0.5 * clamp(c * 0.5) + (v - 0.5 * v)): blue 127.5 * 0.5 + 50, green 63.75 + 25, red 3.75 + 100.
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{113, 88, 103}));
    EXPECT_EQ(image.Pixel(2, 1), (std::vector<uint8_t>{100, 50, 200}));
}

TEST(PerlinKernel, ScaleZeroFlattensTheCloudAndStrengthZeroKeepsPixels) {
    TestImage image(4, 4);
    image.FillRandom(3);
    const std::vector<uint8_t> before = image.bytes;
    PerlinKernel(FrameOf(image, 0.0f), MakePerlinSettings(10, 4, 9, 4, 4));
    EXPECT_EQ(image.bytes, before);
    image.Fill(0, 0, 0);
    PerlinKernel(FrameOf(image), MakePerlinSettings(0, 4, 9, 4, 4));
    // The flat cloud is half of 255, 127.5 truncated to 127, and at full strength nothing of the
    // black fill remains.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.Pixel(x, y), (std::vector<uint8_t>{127, 127, 127}));
}

TEST(GrainKernel, OffsetsRepeatEveryFieldLengthAndANegativeAmountInverts) {
    FillGaussianNoiseField(8, 4, 21);  // 32 entries: rows y and y + 4 of an 8-wide image share them
    TestImage plus(8, 8);
    // Mid-grey leaves room on both sides, so neither sign is clamped unless a noise value exceeds
    // about 6.3.
    plus.Fill(128, 128, 128);
    TestImage minus = plus;
    GrainKernel(FrameOf(plus), 20);
    GrainKernel(FrameOf(minus), -20);
    bool anyChange = false;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(plus.Pixel(x, y), plus.Pixel(x, y + 4));
            const auto p = plus.Pixel(x, y);
            EXPECT_EQ(p[0], p[2]);  // colourless grain
            const int offset = p[0] - 128;
            EXPECT_EQ(offset, static_cast<int>(GaussianNoiseAt(y * 8 + x) * 20));
            // Truncation towards zero makes the two signs mirror each other: 7.6 and -7.6 become 7
            // and -7, where rounding down would give -8.
            EXPECT_EQ(minus.Pixel(x, y)[1], 128 - offset);
            anyChange |= offset != 0;
        }
    }
    EXPECT_TRUE(anyChange);
}

TEST(NoiseKernels, SameBytesOnOneAndFourThreads) {
    // Filled once before the comparisons, so one thread and four read the same field.
    FillGaussianNoiseField(64, 48, 5);
    const auto perlin = [](TestImage& image) {
        PerlinKernel(FrameOf(image, 0.7f), MakePerlinSettings(5, 4, 77, image.cellWidth, image.height));
    };
    EXPECT_EQ(BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, perlin),
              BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, perlin));
    const auto grain = [](TestImage& image) { GrainKernel(FrameOf(image, 0.8f), 33); };
    EXPECT_EQ(BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, grain),
              BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, grain));
}

}  // namespace
}  // namespace zent::kernels
