/*
 * Checks Voronoi cells in two halves. Hand-built cells test the colouring: AssignFirstTriangles
 * gives each site its place in a shared triangle list, VoronoiAverage gathers the cell colours,
 * and VoronoiPaint then writes them, in that order and over the same sums and triangles.
 * PlaceVoronoiSites is tested by itself, against a repeated random sequence or a grid worked out
 * by hand.
 */
#include "layer/effects/kernels/voronoi_cells.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/kernels/kernel_frame_image.h"

namespace zent::kernels {
namespace {

using testing::FrameOf;
using testing::TestImage;

// Two rectangular cells side by side over an 8 x 4 target, split between columns 3 and 4,
// each a fan of four triangles from its site.
class TwoCells : public ::testing::Test {
protected:
    void SetUp() override { Build(3.5f); }

    void Build(float split) {
        sites.clear();
        MakeCell(0, {1.5f, 1.5f}, -1.0f, split);
        // The outer sides at -1 and 9, like the rows -1 and 5, lie beyond the 8 x 4 target, so no
        // pixel falls outside both cells.
        MakeCell(1, {5.5f, 1.5f}, split, 9.0f);
        sums.assign(2, {});
        triangles.clear();
        // The call numbers the sums and returns the total, here 8, so the sums must be sized for
        // both sites before it runs.
        triangles.resize(static_cast<std::size_t>(AssignFirstTriangles(sites, sums)));
    }

    void MakeCell(int index, VoronoiPoint site, float left, float right) {
        const VoronoiPoint corners[4] = {{left, -1.0f}, {right, -1.0f}, {right, 5.0f}, {left, 5.0f}};
        auto& fan = edges[index];
        for (int k = 0; k < 4; ++k) {
            fan[k].end[0] = corners[k];
            fan[k].end[1] = corners[(k + 1) % 4];
            // The four sides form a list that ends in null. The site points to the first one
            // inside the fixture's own array, which stays put while the sites vector grows.
            fan[k].next = k < 3 ? &fan[k + 1] : nullptr;
        }
        sites.push_back({site, index, &fan[0]});
    }

    void Run(TestImage& image, const VoronoiPaintOptions& options = {}) {
        const KernelFrame frame = FrameOf(image);
        // Averages come first because painting overwrites the pixels they are taken from.
        VoronoiAverage(frame, sites, sums, triangles);
        VoronoiPaint(frame, sites, sums, triangles, options);
    }

    std::array<std::array<VoronoiGraphEdge, 4>, 2> edges{};
    std::vector<VoronoiSite> sites;
    std::vector<VoronoiCellSum> sums;
    std::vector<VoronoiTriangle> triangles;
};

TEST_F(TwoCells, TrianglesAreNumberedSiteAfterSite) {
    EXPECT_EQ(sums[0].firstTriangle, 0);
    EXPECT_EQ(sums[1].firstTriangle, 4);
    EXPECT_EQ(triangles.size(), 8u);
}

TEST_F(TwoCells, EachCellTakesItsAverageAndUniformCellsStayUnchanged) {
    TestImage image(8, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (x < 4)
                image.Set(x, y, 10, 20, 30);
            else
                image.Set(x, y, 100, x < 6 ? 100 : 200, 50);
        }
    }
    Run(image);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(image.Pixel(x, y), (std::vector<uint8_t>{10, 20, 30}));
    }
    const std::vector<uint8_t> right = image.Pixel(4, 0);
    EXPECT_EQ(right[0], 100);
    // Half the cell is 100 and half 200, so the average must lie strictly between; its exact value
    // is left open.
    EXPECT_GT(right[1], 100);
    EXPECT_LT(right[1], 200);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) EXPECT_EQ(image.Pixel(x, y), right);
}

TEST_F(TwoCells, ABorderColumnSharedByBothCellsTakesTheLaterSitesColour) {
    Build(3.0f);
    TestImage image(8, 4);
    // The left cell covers three columns of 0 and the shared one of 200, at most 50 when they
    // weigh the same, so the two cell colours are easy to tell apart.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) image.Set(x, y, x < 3 ? 0 : 200, 0, 0);
    Run(image);
    const uint8_t right = image.Pixel(5, 1)[0];
    EXPECT_GT(right, 150);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(image.Pixel(3, y)[0], right) << y;
    EXPECT_LT(image.Pixel(1, 1)[0], 100);
}

TEST_F(TwoCells, OutsideTheClipNothingIsPaintedButEveryPixelCounts) {
    TestImage image(8, 4);
    image.Fill(0, 0, 0);
    for (int y = 0; y < 4; ++y) image.Set(0, y, 80, 80, 80);
    KernelFrame frame = FrameOf(image);
    frame.clip = {1, 7, 0, 3};
    VoronoiAverage(frame, sites, sums, triangles);
    VoronoiPaint(frame, sites, sums, triangles, {});
    EXPECT_EQ(image.Pixel(0, 2), (std::vector<uint8_t>{80, 80, 80}));
    // The 80s stand only in column 0, outside the clip, so a level above 0 here shows that they
    // still count; with four equal columns the average would be 20.
    EXPECT_GT(image.Pixel(1, 2)[0], 0);
    EXPECT_EQ(image.Pixel(5, 2), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(TwoCells, GrainOptionVariesPixelsAroundTheCellColour) {
    // The noise field is not passed to the kernel, so it has to be filled before painting. The
    // picture is flat, which leaves the grain as the only cause of differences.
    FillGaussianNoiseField(16, 16, 8);
    TestImage image(8, 4);
    image.Fill(128, 128, 128);
    Run(image, {true, false, 10});
    int distinct = 0;
    for (int x = 1; x < 4; ++x) distinct += image.Pixel(x, 1) != image.Pixel(0, 1);
    EXPECT_GT(distinct, 0);
}

TEST_F(TwoCells, SameBytesOnOneAndFourThreads) {
    FillGaussianNoiseField(16, 16, 8);
    const auto run = [this](TestImage& image) {
        // Each run starts from new sums and triangles, so nothing gathered by one run carries into
        // the next. The new sums need numbering too, as the fixture numbered only its own.
        std::vector<VoronoiCellSum> fresh(2);
        AssignFirstTriangles(sites, fresh);
        std::vector<VoronoiTriangle> work(triangles.size());
        const KernelFrame frame = FrameOf(image);
        VoronoiAverage(frame, sites, fresh, work);
        VoronoiPaint(frame, sites, fresh, work, {false, true, 20});
    };
    EXPECT_EQ(testing::BytesAfter(1, 8, 4, run), testing::BytesAfter(4, 8, 4, run));
}

TEST(VoronoiSites, RandomModeIsSeededFromTheTargetAndRepeats) {
    TestImage image(40, 30);
    image.Fill(1, 2, 3);
    const KernelFrame frame = FrameOf(image);
    CRuntimeRandom random;
    const auto first = PlaceVoronoiSites({VoronoiMode::Random, 10}, frame, image.At(0, 0), random);
    // The generator has moved on by now; equal sites show that this mode seeds it anew on each
    // call.
    const auto again = PlaceVoronoiSites({VoronoiMode::Random, 10}, frame, image.At(0, 0), random);
    // (39 * 29) / 100 sites; seed 0 + 39 + 0 + 29 + 1200 + 6 + 11 + 0, first draws by hand.
    ASSERT_EQ(first.size(), 11u);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].y, again[i].y);
    }
    CRuntimeRandom reference;
    reference.Seed(39 + 29 + 1200 + 6 + 11);
    // x is drawn before y. The scaling is whole-number division, so draws from 0 to 32767 give x
    // from 0 to 38 and y from 0 to 28.
    const int rx = reference.Next();
    const int ry = reference.Next();
    EXPECT_EQ(first[0].x, static_cast<float>(rx * 39 / 32768));
    EXPECT_EQ(first[0].y, static_cast<float>(ry * 29 / 32768));
}

TEST(VoronoiSites, GridRowsAreStaggeredAndSmallCountsBecomeThree) {
    TestImage image(10, 6);
    const KernelFrame frame = FrameOf(image);
    CRuntimeRandom random;
    const auto grid = PlaceVoronoiSites({VoronoiMode::Grid, 6}, frame, image.At(0, 0), random);
    // Rows y = 0, 5, 10 (step 5 * 6 / 6), odd rows start at 3; columns while x < 16.
    const std::vector<std::pair<float, float>> expected{{0, 0},  {6, 0},  {12, 0}, {3, 5},  {9, 5},
                                                        {15, 5}, {0, 10}, {6, 10}, {12, 10}};
    ASSERT_EQ(grid.size(), expected.size());
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(grid[i].x, expected[i].first);
        EXPECT_EQ(grid[i].y, expected[i].second);
    }
    const auto tiny = PlaceVoronoiSites({VoronoiMode::Grid, 1}, frame, image.At(0, 0), random);
    const auto three = PlaceVoronoiSites({VoronoiMode::Grid, 3}, frame, image.At(0, 0), random);
    EXPECT_EQ(tiny.size(), three.size());
    // The jittered grid keeps drawing from where the generator stands; it never reseeds.
    random.Seed(5);
    const auto jittered = PlaceVoronoiSites({VoronoiMode::JitteredGrid, 6}, frame, image.At(0, 0), random);
    EXPECT_NE(random.state, 5u);
    // Site 1 stands at x = 6 in the plain grid; the jitter may move it by at most 1.5, a quarter
    // of the spacing.
    EXPECT_LE(std::abs(jittered[1].x - 6.0f), 1.5f);
}

}  // namespace
}  // namespace zent::kernels
