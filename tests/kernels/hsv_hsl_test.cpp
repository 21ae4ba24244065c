/*
 * Checks the conversions between RGB, HSV and HSL, then the kernels that adjust pixels through
 * them. Hue is in degrees and can come out of a conversion negative, so it has to be wrapped
 * before use; saturation, value and lightness run from 0 to 255. One parameterised test puts the
 * adjustment kernels through the same checks of strength, locks and thread counts, and the tests
 * after it work out single pixels by hand.
 */
#include "layer/effects/kernels/hsv_hsl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "layer/effects/kernels/colour_models.h"
#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

TEST(ColourModels, HsvOfPrimariesAndGrey) {
    const Hsv red = HsvFromRgb(255, 0, 0);
    EXPECT_EQ(red.h, 0.0f);
    EXPECT_EQ(red.s, 255.0f);
    EXPECT_EQ(red.v, 255.0f);
    EXPECT_EQ(HsvFromRgb(0, 0, 255).h, 240.0f);
    EXPECT_EQ(HsvFromRgb(90, 90, 90).s, 0.0f);
    const Rgb grey = RgbFromHsv(0.0f, 0.0f, 90.0f);
    EXPECT_EQ(grey.g, 90.0f);
    // Red largest with blue above green comes out negative; kernels wrap it to 330.
    const Hsv magenta = HsvFromRgb(255, 0, 128);
    EXPECT_NEAR(magenta.h, -30.1, 0.1);
    // The fraction goes before the wrap: -30.1 becomes -30 and then 330, whereas 329.9 cut
    // afterwards would give 329.
    EXPECT_EQ(NormalisedHue(magenta.h), 330.0f);
}

TEST(ColourModels, NormalisedHueWrapsEveryFloatIntoWholeDegrees) {
    const struct {
        float hue;
        float expected;
    } cases[] = {
        {-30.1f, 330.0f},         {359.9f, 359.0f}, {360.0f, 0.0f},   {-360.5f, 0.0f},
        {725.0f, 5.0f},           {2147483647.0f, 128.0f},  // 2^31 as a float
        {-2147483648.0f, 232.0f}, {INFINITY, 0.0f}, {NAN, 0.0f},
    };
    // Cut to whole degrees, then wrapped: -360.5 gives -360 and so 0. 2^31 is 360 * 5965232 + 128,
    // hence 128, and its negative gives -128 + 360 = 232. Infinity and NaN have no whole degree
    // and must give 0.
    for (const auto& c : cases) EXPECT_EQ(NormalisedHue(c.hue), c.expected) << c.hue;
}

TEST(ColourModels, HsvAndHslRoundTripsStayWithinOneLevel) {
    // 15, 17 and 51 all divide 255, so each channel reaches both 0 and 255.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 51) {
                const Hsv hsv = HsvFromRgb(r, g, b);
                // Wrapped by hand because NormalisedHue drops the fraction, and one degree can
                // move a channel by 255 / 60, over 4 levels.
                const Rgb back = RgbFromHsv(hsv.h < 0 ? hsv.h + 360 : hsv.h, hsv.s, hsv.v);
                EXPECT_NEAR(back.r, r, 1.0) << r << "," << g << "," << b;
                EXPECT_NEAR(back.g, g, 1.0);
                EXPECT_NEAR(back.b, b, 1.0);
                // HslFromRgb also returns an Hsv, with the lightness in v.
                const Hsv hsl = HslFromRgb(r, g, b);
                const Rgb again = RgbFromHsl(hsl.h < 0 ? hsl.h + 360 : hsl.h, hsl.s, hsl.v);
                EXPECT_NEAR(again.r, r, 1.0);
                EXPECT_NEAR(again.g, g, 1.0);
                EXPECT_NEAR(again.b, b, 1.0);
            }
        }
    }
}

TEST(ColourModels, HslSplitsAtLightness127) {
    // (254, 0, 0): L = 127, lower formula Δ·255 / (max + min) = 255.
    EXPECT_EQ(HslFromRgb(254, 0, 0).s, 255.0f);
    // (255, 1, 1): L = 128, upper formula 254·255 / (510 - 256).
    EXPECT_EQ(HslFromRgb(255, 1, 1).s, 254.0f * 255.0f / 254.0f);
    // The same lightness 128 with a smaller spread: 144.6 here, against 143.4 by the lower
    // formula.
    EXPECT_EQ(HslFromRgb(200, 56, 56).s, 144.0f * 255.0f / (510.0f - 256.0f));
}

// One adjustment to test: run applies it to a frame, and name becomes part of the gtest name, so
// it may hold only letters, digits and underscores.
struct Case {
    const char* name;
    std::function<void(const KernelFrame&)> run;
};

const Case kAdjustments[] = {
    {"color",
     [](const KernelFrame& f) {
         // The -1 entries keep what the pixel has; 120 is the hue to set.
         HsvSetKernel(f, {-1.0f, -1.0f, 120.0f});
     }},
    {"hsv",
     [](const KernelFrame& f) {
         HsvAdjustKernel(f, {10.0f, 20.0f, 30.0f}, "hsv");
     }},
    {"hsvmul",
     [](const KernelFrame& f) {
         HsvAdjustKernel(f, {50.0f, 80.0f, 0.0f}, "hsvmul");
     }},
    {"hsl",
     [](const KernelFrame& f) {
         HslAdjustKernel(f, {10.0f, 20.0f, 30.0f});
     }},
    {"rgb",
     [](const KernelFrame& f) {
         RgbShiftKernel(f, {5.0f, -20.0f, 100.0f}, "rgb");
     }},
    {"hsvposter",
     [](const KernelFrame& f) {
         HsvPosterTables tables;
         // Integer division drops to the lower step: hue 119 becomes 60, and level 255 becomes 192
         // in the tables below.
         for (int i = 0; i < 360; ++i) tables.hue[i] = i / 60 * 60;
         for (int i = 0; i < 256; ++i)
             tables.saturation[i] = tables.value[i] = static_cast<uint8_t>(i / 64 * 64);
         HsvPosterKernel(f, tables);
     }},
};

class HsvAdjustments : public ::testing::TestWithParam<Case> {};

TEST_P(HsvAdjustments, ZeroStrengthAndLockedPixelsChangeNothingAndThreadsAgree) {
    TestImage image(9, 7);
    image.FillRandom(31);
    const std::vector<uint8_t> before = image.bytes;
    GetParam().run(FrameOf(image, 0.0f));
    EXPECT_EQ(image.bytes, before);
    for (int x = 0; x < 9; ++x) image.Lock(x, 3);
    GetParam().run(FrameOf(image));
    // Shows that the adjustment does something at full strength; otherwise the lock check below
    // would prove nothing.
    EXPECT_NE(image.bytes, before);
    for (int x = 0; x < 9; ++x) {
        const std::ptrdiff_t at = PixelOffset(x, 3, image.stride);
        EXPECT_TRUE(std::equal(before.begin() + at, before.begin() + at + 3, image.bytes.begin() + at));
    }
    const auto run = [](TestImage& target) { GetParam().run(FrameOf(target, 0.6f)); };
    EXPECT_EQ(testing::BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, run),
              testing::BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, run));
}

INSTANTIATE_TEST_SUITE_P(Kernels, HsvAdjustments, ::testing::ValuesIn(kAdjustments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HsvSet, HueOverrideTurnsColoursGreenAndKeepsGreyGrey) {
    TestImage image(2, 1);
    image.Set(0, 0, 0, 0, 255);
    image.Set(1, 0, 90, 90, 90);
    HsvSetKernel(FrameOf(image), {-1.0f, -1.0f, 120.0f});
    const auto green = image.Pixel(0, 0);
    EXPECT_EQ(green[1], 255);
    EXPECT_LE(green[0], 1);
    EXPECT_LE(green[2], 1);
    // Grey has saturation 0, so its hue has no effect on the colour.
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{90, 90, 90}));
}

TEST(Select, KeepsHuesWithinTheToleranceTheShortWayAndGreysTheRest) {
    TestImage image(4, 1);
    image.Set(0, 0, 0, 100, 255);  // orange, about 23.5
    image.Set(1, 0, 60, 0, 255);   // about 346: 14 away across 0
    image.Set(2, 0, 0, 255, 0);    // green
    image.Set(3, 0, 0, 128, 255);  // about 30.1: just outside
    // 30 is the tolerance and 0 the hue looked for. Pixels outside lose their saturation but keep
    // their value, so green at value 255 comes out white.
    SelectKernel(FrameOf(image), 30.0f, 0.0f);
    // Kept colours come back with whole-degree hues: 23 gives green 255 * 23 / 60, 345 blue
    // 255 * 15 / 60.
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 97, 255}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{63, 0, 255}));
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(image.Pixel(3, 0), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(HsvAdjust, AddingAndScalingValue) {
    TestImage image(1, 1);
    image.Set(0, 0, 200, 200, 200);
    // The first number is value: as a percentage it takes 200 to 100, and the next call starts
    // from that and adds 50.
    HsvAdjustKernel(FrameOf(image), {50.0f, 0.0f, 0.0f}, "hsvmul");
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{100, 100, 100}));
    HsvAdjustKernel(FrameOf(image), {50.0f, 0.0f, 0.0f}, "hsv");
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{150, 150, 150}));
}

TEST(RgbShift, RelativeKeepsTheOwnBrightnessAbsoluteTakesTheShiftedOne) {
    TestImage image(1, 1);
    image.Set(0, 0, 10, 10, 10);
    RgbShiftKernel(FrameOf(image), {0.0f, 0.0f, 100.0f}, "rgb");
    // The shift gives (10, 10, 110), which decides hue and saturation; the value goes back to the
    // old 10.
    EXPECT_EQ(image.Pixel(0, 0)[2], 10);
    image.Set(0, 0, 10, 10, 10);
    RgbShiftKernel(FrameOf(image), {0.0f, 0.0f, 100.0f}, "absrgb");
    EXPECT_EQ(image.Pixel(0, 0)[2], 110);
}

TEST(ColorFilter, TintsByStrengthThenRebuilds) {
    TestImage image(1, 1);
    image.Set(0, 0, 100, 100, 100);
    ColorFilterKernel(FrameOf(image, 0.5f), {0.0f, 0.0f, 200.0f}, "absfilter");
    // Tint (50, 50, 150) in B, G, R order; rebuilt through HSV the floor p = 150 - 0.6666667 * 150
    // lands a hair under 50.
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{49, 49, 150}));
    image.Set(0, 0, 100, 100, 100);
    ColorFilterKernel(FrameOf(image, 0.5f), {0.0f, 0.0f, 200.0f}, "filter");
    // Relative filter keeps the untinted brightness 100.
    EXPECT_EQ(image.Pixel(0, 0)[2], 100);
}

}  // namespace
}  // namespace zent::kernels
