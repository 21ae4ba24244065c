/*
 * Paints gradients along a line across the frame and checks chosen pixels: a fade of one colour, a
 * mix of two, and a ramp read from a row of pixels. A test first gets a GradientLine from a
 * direction word, from coordinates or by default, then hands it to a kernel together with the
 * frame; the LCh fill also needs a colour table filled beforehand. Colours go in as red, green,
 * blue, while pixels are read back as blue, green, red.
 */
#include "layer/effects/kernels/gradient_fills.h"

#include <gtest/gtest.h>

#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

GradientLine Direction(std::string_view word, const KernelFrame& frame, float f0 = 0.0f, float f1 = 1.0f) {
    GradientLine line;
    // EXPECT rather than ASSERT, since a failing ASSERT returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_TRUE(GradientLineForDirection(word, frame, f0, f1, line)) << word;
    return line;
}

TEST(GradientFade, RedFadesFromTheLeftColumnToNothingAtTheRight) {
    TestImage image(14, 2);
    image.Fill(0, 0, 0);
    KernelFrame frame = FrameOf(image);
    // The line runs over the area, columns 0 to 10, while the clip lets the fill reach column 13.
    // Column 9 gets 255 * 0.1 = 25.5, cut to 25; from column 10 on nothing is left of the colour.
    frame.area = {0, 10, 0, 1};
    frame.clip = image.Cell();
    GradientFadeKernel(frame, Direction("lr", frame), {255, 0, 0});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(image.Pixel(5, 1)[2], 127);  // t = 5 / 10
    EXPECT_EQ(image.Pixel(9, 0)[2], 25);
    EXPECT_EQ(image.Pixel(10, 0)[2], 0);
    EXPECT_EQ(image.Pixel(13, 0)[2], 0);
}

TEST(GradientFade, UnsetColourFadesTowardsBlackFromTheDefaultStart) {
    TestImage image(6, 6);
    image.Fill(200, 200, 200);
    image.Lock(1, 0);
    const KernelFrame frame = FrameOf(image);
    GradientFadeKernel(frame, DefaultGradientLine(frame), {});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{200, 200, 200}));
    // The fade to black weakens away from the start, so more of the old 200 survives in the far
    // corner.
    EXPECT_GT(image.Pixel(5, 5)[0], image.Pixel(2, 2)[0]);
}

TEST(GradientFade, FractionsMoveStartAndEndAlongTheSameDirection) {
    TestImage image(11, 1);
    image.Fill(0, 0, 0);
    const KernelFrame frame = FrameOf(image);
    // The full line spans 10 columns, so 0.2 and 0.6 put its ends at columns 2 and 6; column 4 is
    // halfway, 250 / 2 = 125.
    GradientFadeKernel(frame, Direction("lr", frame, 0.2f, 0.6f), {0, 0, 250});
    EXPECT_EQ(image.Pixel(1, 0)[0], 250);  // before the start: full colour
    EXPECT_EQ(image.Pixel(2, 0)[0], 250);
    EXPECT_EQ(image.Pixel(4, 0)[0], 125);
    EXPECT_EQ(image.Pixel(6, 0)[0], 0);
    EXPECT_EQ(image.Pixel(9, 0)[0], 0);
}

TEST(GradientTwoColour, RgbRunsFromTheFirstColourAtTheTopToTheSecondAtTheBottom) {
    TestImage image(2, 11);
    image.Fill(9, 9, 9);
    const KernelFrame frame = FrameOf(image);
    TwoColourGradient gradient;
    gradient.first = {0, 0, 0};
    gradient.second = {255, 255, 255};
    GradientTwoColourKernel(frame, Direction("tb", frame), gradient);
    // Row 10 is the top, because rows are stored bottom-up.
    EXPECT_EQ(image.Pixel(0, 10), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(image.Pixel(1, 5), (std::vector<uint8_t>{127, 127, 127}));
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(GradientTwoColour, HslTakesTheShorterWayRoundTheHueCircle) {
    TestImage image(3, 1);
    const KernelFrame frame = FrameOf(image);
    TwoColourGradient gradient;
    gradient.space = GradientSpace::Hsl;
    gradient.first = {255, 0, 0};
    gradient.second = {0, 0, 255};
    // From 0 to 240 the short way is 120 degrees down through 300, magenta; the long way would
    // pass 120, green.
    gradient.firstHsl = {0.0f, 255.0f, 127.5f, 255.0f};
    gradient.secondHsl = {240.0f, 255.0f, 127.5f, 255.0f};
    GradientTwoColourKernel(frame, Direction("lr", frame), gradient);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{255, 0, 255}));  // magenta, not green
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{255, 0, 0}));
}

TEST(GradientTwoColour, LabTableEndsOnBothColoursAndLchMidpointKeepsChroma) {
    GradientColourTable table{};
    const GradientLabColour white{100.0, 0.0, 0.0, 0.0, 0.0};
    const GradientLabColour black{0.0, 0.0, 0.0, 0.0, 0.0};
    GradientTableKernel(white, black, GradientSpace::Lab, table);
    // The table runs backwards: entry 1000 is the first colour and entry 0 the second.
    for (double level : table[1000]) EXPECT_NEAR(level, 255.0, 0.6);
    for (double level : table[0]) EXPECT_NEAR(level, 0.0, 0.6);
    EXPECT_NEAR(table[500][0], table[500][1], 0.6);
    // Red-ish LCh hues 350 and 10: the middle of the short arc is red, not cyan.
    const GradientLabColour first{50.0, 0.0, 0.0, 60.0, 10.0};
    // The a and b parts are 0, so a kernel that read them instead of chroma 60 and the hue would
    // give grey and fail below.
    const GradientLabColour second{50.0, 0.0, 0.0, 60.0, 350.0};
    GradientTableKernel(first, second, GradientSpace::Lch, table);
    EXPECT_GT(table[500][0], table[500][1] + 60);
    EXPECT_GT(table[500][0], table[500][2] + 30);
}

TEST(GradientRamp, SourceRowIsReadFromStartToEndWithItsMask) {
    // Ramp of 3 pixels: blue, green, red; a mask beside them makes the middle half transparent.
    const uint8_t row[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 0, 0, 0};
    TestImage image(5, 1);
    image.Fill(0, 0, 0);
    const KernelFrame frame = FrameOf(image);
    GradientRampKernel(frame, Direction("lr", frame), {3, row, true});
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{255, 0, 0}));
    // Halfway along, the middle ramp pixel applies: mask 128 leaves 127 / 255 of its green over
    // black, which is 127.
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{0, 127, 0}));
    EXPECT_EQ(image.Pixel(4, 0), (std::vector<uint8_t>{0, 0, 255}));
}

TEST(GradientFills, SameBytesOnOneAndFourThreads) {
    const auto run = [](TestImage& image) {
        const KernelFrame frame = FrameOf(image, 0.7f);
        GradientFadeKernel(frame, Direction("ltrb", frame, 0.1f, 0.9f), {10, 200, 90});
        GradientColourTable table{};
        GradientTableKernel({70, 20, -30, 36, 300}, {20, -5, 40, 40, 97}, GradientSpace::Lch, table);
        TwoColourGradient gradient;
        gradient.space = GradientSpace::Lch;
        // Only the address is stored, so the table must outlive the fill.
        gradient.table = &table;
        GradientTwoColourKernel(frame, GradientLineForCoordinates(2, 3, 17, 11, frame), gradient);
    };
    EXPECT_EQ(testing::BytesAfter(1, testing::kSharedWidth, testing::kSharedHeight, run),
              testing::BytesAfter(4, testing::kSharedWidth, testing::kSharedHeight, run));
}

}  // namespace
}  // namespace zent::kernels
