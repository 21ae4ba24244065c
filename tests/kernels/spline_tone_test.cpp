/*
 * Checks tone mapping from the bottom up: a cubic spline over evenly spaced knots, the lookup
 * tables built from curve points, and the kernels that change pixels through those tables or
 * through the HDR steps. Many expected values are worked out by hand, so a change in rounding,
 * clamping order or end handling shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include "layer/effects/kernels/cubic_spline.h"
#include "layer/effects/kernels/tone_curves.h"
#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

TEST(CubicSpline, TwoKnotsGiveAStraightLine) {
    const CubicSpline spline({0.0, 255.0});
    EXPECT_DOUBLE_EQ(spline.SplineEval(0.0), 0.0);
    // Positions count knots, not levels: 0.25 is a quarter of the way from knot 0 to knot 1, 0.25
    // * 255 = 63.75.
    EXPECT_DOUBLE_EQ(spline.SplineEval(0.25), 63.75);
    EXPECT_DOUBLE_EQ(spline.SplineEval(1.0), 255.0);
}

TEST(CubicSpline, PassesThroughEveryKnotAndHoldsTheLastValueBeyond) {
    const std::vector<double> values{0, 100, 100, 255, 30, 7};
    const CubicSpline spline(values);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(spline.SplineEval(double(i)), values[i], 1e-9) << i;
    EXPECT_DOUBLE_EQ(spline.SplineEval(5.5), 7.0);
    EXPECT_DOUBLE_EQ(spline.SplineEval(40.0), 7.0);
}

TEST(CubicSpline, EqualNeighboursStillBendAndTheFirstSegmentExtendsBackwards) {
    const CubicSpline spline({0.0, 100.0, 100.0, 255.0});
    // The two ends differ: past knot 3 the value stays at 255, while before knot 0 it runs on,
    // here to -68.5 + 4.625 = -63.875.
    EXPECT_DOUBLE_EQ(spline.SplineEval(3.5), 255.0);
    // By hand: c = [0, -111, 144, 0], so the middle segment is 100 + 26u - 111u^2 + 85u^3 and
    // sags below 100 between the two equal knots.
    EXPECT_NEAR(spline.SplineEval(1.5), 95.875, 1e-9);
    // Segment 0 is 137u - 37u^3; at u = -0.5 it continues the cubic.
    EXPECT_NEAR(spline.SplineEval(-0.5), 137 * -0.5 - 37 * -0.125, 1e-9);
}

TEST(ToneTable, CurvePassesThroughItsPointsAndAddsTheEnds) {
    ToneTable table{};
    ASSERT_TRUE(BuildToneTable({{64, 32}, {128, 160}, {192, 200}}, table));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[64], 32);
    EXPECT_EQ(table[128], 160);
    EXPECT_EQ(table[192], 200);
    EXPECT_EQ(table[255], 255);
}

TEST(ToneTable, EmptyListIsTheIdentityAndOneInnerPointIsDoubled) {
    ToneTable table{};
    ASSERT_TRUE(BuildToneTable({}, table));
    EXPECT_EQ(table, IdentityToneTable());
    // (0,0), (128,200), (255,255) becomes four knots with the middle one twice: both of its
    // segments end exactly on it.
    ASSERT_TRUE(BuildToneTable({{128, 200}}, table));
    EXPECT_EQ(table[128], 200);
    EXPECT_EQ(table[0], 0);
}

TEST(ToneTable, PointsOutsideTheTableWriteNothingOutsideIt) {
    // The table sits between two runs of 7s, so a store just below its first entry or just past
    // its last changes a guard. The points lie on both sides of the table, and 300 after 400 is
    // out of order too.
    struct Guarded {
        std::array<int32_t, 8> before;
        ToneTable table;
        std::array<int32_t, 8> after;
    } guarded{};
    guarded.before.fill(7);
    guarded.after.fill(7);
    EXPECT_TRUE(BuildToneTable({{-40, 10}, {400, 20}, {300, 5}}, guarded.table));
    EXPECT_EQ(guarded.before, (std::array<int32_t, 8>{7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(guarded.after, (std::array<int32_t, 8>{7, 7, 7, 7, 7, 7, 7, 7}));
}

TEST(ToneKernel, MixesByStrengthAndClampsAfterMixing) {
    ToneTables tables{IdentityToneTable(), IdentityToneTable(), IdentityToneTable()};
    // Table entries may lie outside 0 to 255. A pixel's first byte goes through blue and its third
    // through red: 100 becomes 50, 40 becomes -20 and ends at 0, 250 becomes 300 and ends at 255.
    tables.red[250] = 300;
    tables.green[40] = -20;
    tables.blue[100] = 50;
    TestImage image(2, 1);
    image.Set(0, 0, 100, 40, 250);
    image.Set(1, 0, 100, 40, 250);
    image.Lock(1, 0);
    ToneKernel(FrameOf(image), tables);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{50, 0, 255}));
    EXPECT_EQ(image.Pixel(1, 0), (std::vector<uint8_t>{100, 40, 250}));
    image.Set(0, 0, 100, 40, 250);
    ToneKernel(FrameOf(image, 0.5f), tables);
    // Half of 40 plus half of -20 is 10; clamping the table value to 0 before the mix would give
    // 20.
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{75, 10, 255}));
    ToneKernel(FrameOf(image, 0.0f), tables);
    EXPECT_EQ(image.Pixel(0, 0), (std::vector<uint8_t>{75, 10, 255}));
}

TEST(ToneKernel, SingleCurveIsCopiedToGreenAndBlue) {
    ToneTables tables{};
    tables.red = IdentityToneTable();
    tables.red[9] = 99;
    ToneCopyKernel(tables);
    EXPECT_EQ(tables.green[9], 99);
    EXPECT_EQ(tables.blue, tables.red);
}

TEST(HdrKernel, GreyStaysGreyAndLockedPixelsKeepTheirLevels) {
    TestImage image(3, 1);
    image.Set(0, 0, 90, 90, 90);
    image.Set(1, 0, 10, 200, 30);
    image.Set(2, 0, 200, 20, 240);
    image.Lock(2, 0);
    HdrKernel(FrameOf(image), HdrSettings{});
    const std::vector<uint8_t> grey = image.Pixel(0, 0);
    // Equal levels must stay equal through all the steps; the final 82.87 is cut to 82, not
    // rounded to 83.
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    // By hand: luma 90, hard light 138.53, compressed 119.12, levels 119 / 39 / 199 mixed to
    // 117.4, hard light against the luma 82.87.
    EXPECT_EQ(grey[0], 82);
    EXPECT_NE(image.Pixel(1, 0), (std::vector<uint8_t>{10, 200, 30}));
    EXPECT_EQ(image.Pixel(2, 0), (std::vector<uint8_t>{200, 20, 240}));
}

}  // namespace
}  // namespace zent::kernels
