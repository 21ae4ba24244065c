/*
 * Checks the kernels that change pixels level by level (gamma, contrast, tint, thresholds,
 * inversion, lookup tables), the histogram that counts levels, and the two palette matchers. A
 * test paints pixels with hand-computed results, runs a kernel in place through FrameOf and
 * compares bytes in B, G, R order. Many expected values sit on a half or a tie, so they also fix
 * how results are truncated and which candidate wins. The palette tests share a fixture whose
 * entries they overwrite as they go.
 */
#include "layer/effects/kernels/levels_palettes.h"

#include <gtest/gtest.h>

#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

TEST(Gamma, HundredKeepsLevelsAndTwoHundredTakesTheSquareRoot) {
    TestImage image(3, 1);
    image.Set(0, 0, 0, 128, 255);
    image.Set(1, 0, 64, 64, 64);
    GammaKernel(FrameOf(image), 100.0f);
    EXPECT_EQ(image.Pixel(0, 0)[0], 0);
    // One level of slack is left because a power computed in floating point may land just under
    // 128 and be truncated.
    EXPECT_NEAR(image.Pixel(0, 0)[1], 128, 1);
    EXPECT_EQ(image.Pixel(0, 0)[2], 255);
    // Set again because the first run may already have moved 64 by a level.
    image.Set(1, 0, 64, 64, 64);
    GammaKernel(FrameOf(image), 200.0f);
    EXPECT_EQ(image.Pixel(1, 0)[0], 127);  // 255 * sqrt(64 / 255) = 127.75
}

TEST(Bricon, NeutralSettingsKeepPixelsAndContrastPivotsOn127) {
    TestImage image(2, 1);
    image.Set(0, 0, 10, 127, 240);
    image.Set(1, 0, 127, 127, 127);
    const std::vector<uint8_t> before = image.bytes;
    BriconKernel(FrameOf(image), BriconSettings{});
    EXPECT_EQ(image.bytes, before);
    // Contrast 2 doubles the distance from 127: 10 becomes 127 - 234 = -107 and is clamped to 0,
    // 240 becomes 353 and is clamped to 255, and 127 stays put.
    BriconKernel(FrameOf(image), BriconSettings{2.0f, 2.0f, 2.0f, 0.0f});
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{127, 127, 127}));
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 127, 255}));
    image.Set(0, 0, 100, 100, 100);
    BriconKernel(FrameOf(image), BriconSettings{1.0f, 1.0f, 1.0f, 0.5f});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{150, 150, 150}));
}

TEST(Mono, TintsTheLuma) {
    TestImage image(1, 1);
    image.Set(0, 0, 0, 0, 200);  // luma round(59.8) = 60
    // The tint factors follow the pixel's byte order: 60 * 0.5 = 30, 60 * 1 = 60, 60 * 0.25 = 15.
    // A luma truncated to 59 would give 29, 59, 14.
    MonoKernel(FrameOf(image), {0.5f, 1.0f, 0.25f});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{30, 60, 15}));
}

TEST(Binary, ThreeBandsWithTheBetweenBandInclusiveAtBothThresholds) {
    TestImage image(3, 1);
    image.Set(0, 0, 100, 100, 100);
    image.Set(1, 0, 101, 101, 101);
    image.Set(2, 0, 99, 99, 99);
    BinarySettings settings;
    // With both thresholds at 100 the between band shrinks to the single luma 100, so one level
    // either side must fall into another band.
    settings.upper = 100;
    settings.lower = 100;
    settings.above = {1, 2, 3};
    settings.between = {4, 5, 6};
    settings.below = {7, 8, 9};
    BinaryKernel(FrameOf(image), settings);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{7, 8, 9}));
}

TEST(Invert, FullAndHalfStrength) {
    TestImage image(1, 1);
    image.Set(0, 0, 0, 55, 255);
    InvertKernel(FrameOf(image));
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{255, 200, 0}));
    // Half strength averages each level with its inverse, which is 127.5 in every channel here and
    // is truncated to 127.
    InvertKernel(FrameOf(image, 0.5f));
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{127, 127, 127}));
}

TEST(Histogram, CountsEveryUnlockedCellPixelOnceOnAnyThreadCount) {
    // Large enough for four blocks of columns, each with its own counts.
    constexpr int32_t kSide = 300;
    TestImage image(kSide, kSide);
    image.FillRandom(12);
    image.Lock(4, 4);
    KernelFrame frame = FrameOf(image);
    frame.clip = {2, 3, 2, 3};  // narrower than the cell: the histogram ignores it
    LevelHistogram one;
    LevelHistogram four;
    {
        // The two counts differ only in the thread setting; the frame, the cell and the pixels are
        // the same.
        testing::ThreadCountScope scope(1);
        HistogramKernel(frame, image.Cell(), one);
    }
    {
        testing::ThreadCountScope scope(4);
        HistogramKernel(frame, image.Cell(), four);
    }
    EXPECT_EQ(one.red, four.red);
    EXPECT_EQ(one.blue, four.blue);
    uint32_t total = 0;
    for (uint32_t count : one.green) total += count;
    // The one locked pixel is left out: 300 * 300 - 1 = 89999. Using the narrow clip would give a
    // far smaller total.
    EXPECT_EQ(total, uint32_t{kSide} * kSide - 1u);
    // Pixel (0, 0) is unlocked, so the bin of its red level, byte 2, must hold at least one count.
    EXPECT_GE(one.red[image.Pixel(0, 0)[2]], 1u);
}

TEST(LevelLookup, TablesApplyPerChannelWithStrength) {
    LevelTables tables;
    tables.blue.fill(200);
    tables.green.fill(0);
    for (int i = 0; i < 256; ++i) tables.red[i] = static_cast<uint8_t>(255 - i);
    TestImage image(1, 1);
    image.Set(0, 0, 100, 100, 100);
    // Half strength mixes 100 with each table's answer: blue (100 + 200) / 2 = 150, green (100 +
    // 0) / 2 = 50, red (100 + 155) / 2 = 127.5, cut to 127.
    LevelLookupKernel(FrameOf(image, 0.5f), tables);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{150, 50, 127}));
}

// Palette of three entries, black and two equal greys, rebuilt before each test so that changed
// entries do not carry over.
class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        palette.count = 3;
        Entry(0, 0, 0, 0);
        Entry(1, 100, 100, 100);
        Entry(2, 100, 100, 100);
    }
    // Takes r, g, b, the reverse of the order in which the image sets its bytes.
    void Entry(int k, int r, int g, int b) {
        palette.red[k] = r;
        palette.green[k] = g;
        palette.blue[k] = b;
    }
    PaletteRecord palette;
};

TEST_F(Palette, NearestEntryWinsAndTheFirstOfEqualEntries) {
    TestImage image(2, 1);
    image.Set(0, 0, 90, 90, 90);
    image.Set(1, 0, 20, 20, 20);
    Entry(2, 110, 110, 110);  // 20 away in each channel
    Entry(1, 80, 80, 80);     // 10 away: nearer
    PaletteNearestKernel(FrameOf(image), palette, {});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{80, 80, 80}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{0, 0, 0}));
    image.Set(0, 0, 95, 95, 95);
    Entry(2, 85, 85, 85);
    Entry(1, 105, 105, 105);  // both 10 away in every channel: entry 1 comes first
    PaletteWeightedKernel(FrameOf(image), palette, {});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{105, 105, 105}));
}

TEST_F(Palette, KeptExtremesAndTheEmptyPalette) {
    TestImage image(2, 1);
    image.Set(0, 0, 255, 255, 255);
    image.Set(1, 0, 0, 0, 0);
    // The first flag keeps pure white; without it 255 would go to its nearest entry, the grey 100.
    PaletteNearestKernel(FrameOf(image), palette, {true, false});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));
    PaletteRecord empty;
    empty.count = 0;
    // An empty palette still maps pixels to entry 0, so this red value must turn up in the output
    // although count is 0.
    empty.red[0] = 9;
    image.Set(1, 0, 50, 60, 70);
    PaletteWeightedKernel(FrameOf(image), empty, {});
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{0, 0, 9}));
}

}  // namespace
}  // namespace zent::kernels
