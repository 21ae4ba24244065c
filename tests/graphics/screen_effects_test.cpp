/*
 * Plays the mosaics, quakes, zoom and panorama on a 48 x 36 screen and looks at the frames they
 * showed. The fixture paints the pictures with OldColour and NewColour, which give a pixel's
 * colour from its place, so a pixel in a frame tells where it came from. A test makes one call,
 * then compares the number of frames, their times and chosen pixels with values computed here.
 * Some tests also check what stays behind on the surfaces and in the composition.
 */
#include <gtest/gtest.h>

#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/transitions/screen_effects.h"
#include "platform/system/random.h"
#include "tests/graphics/transition_fixture.h"

namespace zent::test {
namespace {

constexpr uint32_t kBlack = 0;
constexpr Tint kSepia{240, 200, 120};

uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

// Average colour of the new picture over a block, as the mosaics take it.
uint32_t BlockAverage(int left, int top, int w, int h) {
    uint32_t r = 0, g = 0, b = 0;
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            const uint32_t c = NewColour(x, y);
            r += c >> 16, g += c >> 8 & 0xFF, b += c & 0xFF;
        }
    }
    // The sums are divided once at the end, so a channel is cut down just once, as the exact
    // comparisons require.
    const auto n = static_cast<uint32_t>(w * h);
    return Rgb(r / n, g / n, b / n);
}

uint32_t TintedGrey(uint32_t average, Tint tint) {
    // The grey is the plain mean of the three channels; the tint then scales it per channel
    // through the alpha table.
    const uint32_t grey = ((average >> 16) + (average >> 8 & 0xFF) + (average & 0xFF)) / 3;
    const AlphaTable& t = Alpha();
    return Rgb(t[tint.red][grey], t[tint.green][grey], t[tint.blue][grey]);
}

// Row 35 gives 210, so the value fits a byte and the product repeats it in all three channels. The
// unused x keeps the form that Paint calls.
uint32_t RowColour(int, int y) { return static_cast<uint32_t>(y * 6) * 0x010101; }

class ScreenEffect : public TransitionTest {};

TEST_F(ScreenEffect, MosaicInShrinksAveragedBlocksToSinglePixels) {
    MosaicIn(100, 2, 5);  // more steps than pixels in the largest block: blocks of 2, then 1
    ASSERT_EQ(Frames().size(), 5u);
    // 100 / 6 = 16: the time is split into one part more than there are steps.
    EXPECT_EQ(FrameAt(1).time, start_ + 16);
    EXPECT_EQ(FrameAt(0).At(1, 1), BlockAverage(0, 0, 2, 2));
    EXPECT_EQ(FrameAt(1).At(1, 1), NewColour(1, 1));
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().newPicture), "");
}

TEST_F(ScreenEffect, MosaicOutGrowsBlocksCutAtTheScreenEdges) {
    MosaicOut(99, 30, 3);  // blocks of 10, 20, 30
    ASSERT_EQ(Frames().size(), 3u);
    EXPECT_EQ(FrameAt(1).time, start_ + 33);
    EXPECT_EQ(FrameAt(0).At(15, 5), BlockAverage(10, 0, 10, 10));
    // The block at (30, 30) is cut to 48 - 30 = 18 by 36 - 30 = 6 pixels and averaged over those
    // alone.
    EXPECT_EQ(FrameAt(2).At(40, 33), BlockAverage(30, 30, 18, 6));
}

TEST_F(ScreenEffect, MosaicsWithoutStepsDrawNothing) {
    MosaicIn(100, 10, 0);
    MosaicOut(100, 10, -3);
    MosaicOutMonochrome(100, 10, 0, kSepia);
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Elapsed(), 0u);
    EXPECT_EQ(PixelOf(Screens().screen, 5, 5), OldColour(5, 5));
    EXPECT_EQ(Composition().tintRed, kSepia.red);  // the tint is left for the filter all the same
}

TEST_F(ScreenEffect, MosaicOutMonochromeEndsInTheTintedGreyAndKeepsTheTint) {
    MosaicOutMonochrome(90, 30, 3, kSepia);
    ASSERT_EQ(Frames().size(), 3u);
    EXPECT_EQ(FrameAt(1).time, start_ + 30);
    // The first frame still has its colour; by the last one the blocks have turned to tinted grey.
    EXPECT_EQ(FrameAt(0).At(15, 5), BlockAverage(10, 0, 10, 10));
    EXPECT_EQ(FrameAt(2).At(40, 33), TintedGrey(BlockAverage(30, 30, 18, 6), kSepia));
    EXPECT_EQ(Composition().tintGreen, kSepia.green);
    EXPECT_EQ(Composition().tintBlue, kSepia.blue);
}

TEST_F(ScreenEffect, MosaicOutMonochromeOfOneStepShowsTheTintedGreyAtOnce) {
    MosaicOutMonochrome(90, 10, 1, kSepia);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(FrameAt(0).At(15, 5), TintedGrey(BlockAverage(10, 0, 10, 10), kSepia));
}

TEST_F(ScreenEffect, MosaicInMonochromeComposesAndComesBackFromTheTintedGrey) {
    // BlockAverage reads NewColour, so the background has to carry it for the composed picture to
    // match.
    Paint(Screens().background, NewColour);
    Paint(Screens().newPicture, OldColour);  // replaced by the composition
    // The block size comes first here and the time second, the reverse of the other mosaics. Two
    // steps give three frames, 99 / 3 = 33 ms apart.
    MosaicInMonochrome(10, 99, 2, kSepia);
    ASSERT_EQ(Frames().size(), 3u);
    EXPECT_EQ(FrameAt(1).time, start_ + 33);
    EXPECT_EQ(FrameAt(0).At(15, 5), TintedGrey(BlockAverage(10, 0, 10, 10), kSepia));
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().background), "");

    // An empty log and a repainted screen make sure that the checks below see the second call's
    // work.
    Shown() = FrameLog{};
    Paint(Screens().screen, OldColour);
    MosaicInMonochrome(10, 99, 0, kSepia);
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(FirstDifference(Screens().screen, Screens().background), "");
}

TEST_F(ScreenEffect, QuakeOfNoAmplitudeOnlyRedrawsTheWindow) {
    QuakeY(0, 1000);
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Elapsed(), 0u);
    EXPECT_EQ(FrameAt(0).At(5, 5), OldColour(5, 5));
}

// Offsets of one swing: 0, 1, 2, 3, 4, 3, 2, 1 steps down, then the same upwards.
TEST_F(ScreenEffect, QuakeYSwingsDownAndUpAndDiesDown) {
    QuakeY(2, 320);
    ASSERT_EQ(Frames().size(), 33u);  // two swings of 16 frames, then the screen again
    EXPECT_EQ(FrameAt(1).time, start_ + 10);
    EXPECT_EQ(FrameAt(1).At(5, 5), kBlack);  // first swing: 6-pixel steps
    EXPECT_EQ(FrameAt(1).At(5, 6), OldColour(5, 0));
    EXPECT_EQ(FrameAt(4).At(5, 24), OldColour(5, 0));
    // Frame 12 is four steps up: 4 * 6 = 24 rows, so row 11 shows row 35 and the rows from 12 on
    // are black.
    EXPECT_EQ(FrameAt(12).At(5, 11), OldColour(5, 35));
    EXPECT_EQ(FrameAt(12).At(5, 12), kBlack);
    EXPECT_EQ(FrameAt(17).At(5, 3), OldColour(5, 0));  // second swing: 3-pixel steps
    EXPECT_EQ(FrameAt(20).At(5, 12), OldColour(5, 0));
    EXPECT_EQ(FrameAt(32).At(5, 0), OldColour(5, 0));
}

TEST_F(ScreenEffect, QuakeXSwingsSideways) {
    QuakeX(1, 160);
    ASSERT_EQ(Frames().size(), 17u);
    EXPECT_EQ(FrameAt(1).At(3, 5), kBlack);
    EXPECT_EQ(FrameAt(1).At(4, 5), OldColour(0, 5));
    // Frame 13 is three steps to the left at 4 pixels each, so column 35 shows column 47.
    EXPECT_EQ(FrameAt(13).At(35, 5), OldColour(47, 5));
}

TEST_F(ScreenEffect, QuakeDrawsAtRandomOffsetsEvery100Ms) {
    platform::SeedRandom(7);
    // Draws the numbers that the first step will draw, x before y, then seeds again so that Quake
    // starts from the same state. An offset lies between -6 and 6, which keeps the source of pixel
    // (20, 20) inside the picture.
    const int dx = 2 * (platform::NextRandom() % 7 - 3);
    const int dy = 2 * (platform::NextRandom() % 7 - 3);
    platform::SeedRandom(7);
    Quake(2, 350);
    ASSERT_EQ(Frames().size(), 4u);  // three steps, then the screen again
    EXPECT_EQ(Elapsed(), 300u);
    EXPECT_EQ(FrameAt(0).At(20, 20), OldColour(20 - dx, 20 - dy));
    EXPECT_EQ(FrameAt(3).At(20, 20), OldColour(20, 20));
}

TEST_F(ScreenEffect, FlushOutZoomsIntoTheCentreWhileFadingToWhite) {
    // A black new picture adds nothing to the blend, which leaves the lifted old colour scaled by
    // alpha.
    SurfaceFillRect(Screens().newPicture, 0, 0, 0, kScreenW, kScreenH);
    FlushOut(270);
    ASSERT_EQ(Frames().size(), 28u);
    EXPECT_EQ(FrameAt(1).time, start_ + 10);
    // Step i = 4: the centre 36 x 27 from (6, 5), 32 brighter, at alpha 32 over black.
    const AlphaTable& t = Alpha();
    auto expected = [&](int sx, int sy) {
        const uint32_t c = OldColour(sx, sy);
        auto lift = [&](uint32_t v) { return static_cast<uint32_t>(t[32][std::min<uint32_t>(255, v + 32)]); };
        return Rgb(lift(c >> 16), lift(c >> 8 & 0xFF), lift(c & 0xFF));
    };
    EXPECT_EQ(FrameAt(0).At(0, 0), expected(6, 5));
    // The last column of the zoomed part is 6 + 35 = 41 and its last row 5 + 26 = 31.
    EXPECT_EQ(FrameAt(0).At(47, 35), expected(41, 31));
    // The zoom reaches the shown frames, while the screen surface keeps the old picture.
    EXPECT_EQ(PixelOf(Screens().screen, 0, 0), OldColour(0, 0));
}

TEST_F(ScreenEffect, PanoramaStretchesTheSideColumnsAndKeepsTheCentre) {
    Paint(Screens().background, RowColour);
    PanoramaTest();
    ASSERT_EQ(Frames().size(), 1u);
    for (int y : {0, 17, 35}) EXPECT_EQ(FrameAt(0).At(kScreenW / 2, y), RowColour(0, y));
    // The outer columns are stretched past the top and bottom, so their first visible row is row 1
    // and their last is row 34.
    EXPECT_EQ(FrameAt(0).At(0, 0), RowColour(0, 1));
    EXPECT_EQ(FrameAt(0).At(0, 35), RowColour(0, 34));
    EXPECT_EQ(FrameAt(0).At(47, 0), RowColour(0, 1));
}

}  // namespace
}  // namespace zent::test
