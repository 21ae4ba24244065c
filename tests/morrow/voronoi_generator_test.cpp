/*
 * Runs the Voronoi generator on small layouts with cells worked out by hand, and on a scattered
 * one judged by properties that hold for any diagram. A typical test fills a diagram with
 * VoronoiGenerate, fetches the sorted sites, and passes each to helpers that walk its linked
 * sides, check that they close into a loop and measure the area. The areas are then compared with
 * the box, since the cells together must cover it exactly. The last two tests call the site
 * comparison and the edge clipper directly, without a diagram.
 */
#include "layer/effects/voronoi_generator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zent::morrow::voronoi {
namespace {

// Copies pointers, not sides, in list order, so the result is usable only while the diagram's
// sides exist. The loop checks depend on that order.
std::vector<const VoronoiGraphEdge*> SidesOf(const VoronoiSite& site) {
  std::vector<const VoronoiGraphEdge*> sides;
  for (const VoronoiGraphEdge* side = site.edges; side != nullptr; side = side->next) sides.push_back(side);
  return sides;
}

// Shoelace area of the loop; positive when the loop runs counter-clockwise (y up).
double LoopArea(const VoronoiSite& site) {
  double twice = 0.0;
  for (const VoronoiGraphEdge* side : SidesOf(site)) {
    // For the cell spanning x 5 to 15 and y -5 to 5, the bottom, right, top and left sides add 50,
    // 150, 50 and -50, so twice is 200 and the area 100. The terms cancel properly only if the
    // loop is closed.
    twice += static_cast<double>(side->pos[0].x) * side->pos[1].y - static_cast<double>(side->pos[1].x) * side->pos[0].y;
  }
  return twice / 2.0;
}

// Consecutive sides meet, the last one closing on the first.
void ExpectClosedOrderedLoop(const VoronoiSite& site) {
  const std::vector<const VoronoiGraphEdge*> sides = SidesOf(site);
  // A failed ASSERT leaves only this helper; the calling test carries on with its next statement.
  ASSERT_GE(sides.size(), 3u) << "site " << site.index;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    // The modulo wraps the last side to the first: with four sides, i = 3 is compared with side 0.
    const VoronoiGraphEdge* next = sides[(i + 1) % sides.size()];
    EXPECT_NEAR(sides[i]->pos[1].x, next->pos[0].x, 1e-3) << "site " << site.index << " side " << i;
    EXPECT_NEAR(sides[i]->pos[1].y, next->pos[0].y, 1e-3) << "site " << site.index << " side " << i;
  }
}

double SquaredDistance(VoronoiPoint a, VoronoiPoint b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

TEST(VoronoiGeneratorTest, TwoSitesSplitTheBoxAlongTheirBisector) {
  const VoronoiPoint points[] = {{10.0f, 0.0f}, {0.0f, 0.0f}};
  const VoronoiRect box{{-5.0f, -5.0f}, {15.0f, 5.0f}};
  VoronoiDiagram diagram;
  VoronoiGenerate(2, points, &box, nullptr, diagram);
  ASSERT_EQ(diagram.numsites, 2);
  VoronoiSite* sites = VoronoiGetSites(diagram);
  // Sorted by y, then x: the site given second comes first.
  EXPECT_EQ(sites[0].index, 1);
  // index is the position in the input array, which lets a caller find its own point again after
  // the sort.
  EXPECT_EQ(sites[1].index, 0);
  for (int i = 0; i < 2; ++i) {
    ExpectClosedOrderedLoop(sites[i]);
    // The bisector x = 5 leaves each site a 10 by 10 half. Expecting +100 rather than a magnitude
    // also pins the counter-clockwise direction.
    EXPECT_NEAR(LoopArea(sites[i]), 100.0, 1e-3);
  }
  const VoronoiGraphEdge* shared = nullptr;
  for (const VoronoiGraphEdge* side : SidesOf(sites[0])) {
    // Sides on the box border have no neighbor, so the bisector is the only side of this cell that
    // can match.
    if (side->neighbor != nullptr) shared = side;
  }
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->neighbor, &sites[1]);
  EXPECT_FLOAT_EQ(shared->pos[0].x, 5.0f);
  EXPECT_FLOAT_EQ(shared->pos[1].x, 5.0f);
  EXPECT_FLOAT_EQ(std::fabs(shared->pos[0].y - shared->pos[1].y), 10.0f);
}

TEST(VoronoiGeneratorTest, ScatteredSitesTileTheBoxWithTheirNearestRegions) {
  std::srand(7);
  std::vector<VoronoiPoint> points;
  for (int i = 0; i < 40; ++i) {
    points.push_back({static_cast<float>(std::rand() % 200), static_cast<float>(std::rand() % 120)});
  }
  const VoronoiRect box{{-20.0f, -12.0f}, {219.0f, 131.0f}};
  VoronoiDiagram diagram;
  VoronoiGenerate(static_cast<int32_t>(points.size()), points.data(), &box, nullptr, diagram);
  VoronoiSite* sites = VoronoiGetSites(diagram);
  double total = 0.0;
  // The random points may repeat and duplicates are dropped, so the loop goes by numsites instead
  // of 40.
  for (int32_t i = 0; i < diagram.numsites; ++i) {
    ExpectClosedOrderedLoop(sites[i]);
    total += LoopArea(sites[i]);
    // Every corner of a cell lies at least as close to its own site as to any other.
    for (const VoronoiGraphEdge* side : SidesOf(sites[i])) {
      // Testing pos[0] alone covers every corner, because each side ends where the next begins.
      // Roots are taken below so that the slack of 1e-2 is a distance, not a squared one.
      const double own = SquaredDistance(side->pos[0], sites[i].p);
      for (int32_t j = 0; j < diagram.numsites; ++j) {
        EXPECT_LE(std::sqrt(own), std::sqrt(SquaredDistance(side->pos[0], sites[j].p)) + 1e-2)
            << "cell " << i << " corner (" << side->pos[0].x << "," << side->pos[0].y << ") site " << j;
      }
    }
  }
  // The box is 219 + 20 wide and 131 + 12 high. A gap between cells would lower the sum and an
  // overlap would raise it.
  EXPECT_NEAR(total, 239.0 * 143.0, 0.5);
  for (const VoronoiEdge* edge = VoronoiGetEdges(diagram); edge != nullptr; edge = VoronoiNextEdge(edge)) {
    for (const VoronoiPoint& end : edge->pos) {
      EXPECT_GE(end.x, box.min.x);
      EXPECT_LE(end.x, box.max.x);
      EXPECT_GE(end.y, box.min.y);
      EXPECT_LE(end.y, box.max.y);
    }
    // Only an edge short on both axes counts as degenerate; a vertical one has equal x values and
    // still passes.
    EXPECT_FALSE(std::fabs(edge->pos[0].x - edge->pos[1].x) < FLT_EPSILON &&
                 std::fabs(edge->pos[0].y - edge->pos[1].y) < FLT_EPSILON);
  }
}

TEST(VoronoiGeneratorTest, NearDuplicatesAndSitesOutsideTheBoxAreDropped) {
  // Floats just above 1 are about 1.2e-7 apart, so 1 + 1e-8 is stored as exactly 1 and the second
  // point equals the first.
  const VoronoiPoint points[] = {{1.0f, 1.0f}, {1.0f, 1.0f + 1e-8f}, {10.0f, 10.0f},
                                 {10.0f, 0.0f} /* on the border: kept */, {30.0f, 5.0f}};
  const VoronoiRect box{{0.0f, 0.0f}, {20.0f, 20.0f}};
  VoronoiDiagram diagram;
  VoronoiGenerate(5, points, &box, nullptr, diagram);
  EXPECT_EQ(diagram.numsites, 3);
  const VoronoiSite* sites = VoronoiGetSites(diagram);
  double total = 0.0;
  for (int32_t i = 0; i < diagram.numsites; ++i) {
    EXPECT_NE(sites[i].index, 4);
    total += LoopArea(sites[i]);
  }
  // The three remaining cells still fill the 20 by 20 box, so dropped sites leave no hole.
  EXPECT_NEAR(total, 400.0, 1e-2);
}

TEST(VoronoiGeneratorTest, WithoutRectangleTheBoxIsTheBoundsWidenedByTen) {
  const VoronoiPoint points[] = {{2.5f, 3.5f}, {7.2f, 9.9f}};
  VoronoiDiagram diagram;
  VoronoiGenerate(2, points, nullptr, nullptr, diagram);
  // The widened bounds are also rounded outward to whole numbers: 2.5 - 10 = -7.5 becomes -8, and
  // 7.2 + 10 = 17.2 becomes 18.
  EXPECT_FLOAT_EQ(diagram.min.x, -8.0f);
  EXPECT_FLOAT_EQ(diagram.min.y, -7.0f);
  EXPECT_FLOAT_EQ(diagram.max.x, 18.0f);
  EXPECT_FLOAT_EQ(diagram.max.y, 20.0f);
}

TEST(VoronoiGeneratorTest, ALoneSiteOwnsTheWholeBoxAndNoSitesGiveNothing) {
  const VoronoiPoint point{3.0f, 4.0f};
  const VoronoiRect box{{0.0f, 0.0f}, {10.0f, 8.0f}};
  VoronoiDiagram diagram;
  VoronoiGenerate(1, &point, &box, nullptr, diagram);
  ASSERT_EQ(diagram.numsites, 1);
  // With one site there is no bisector, so the whole loop has to come from the box border.
  ExpectClosedOrderedLoop(VoronoiGetSites(diagram)[0]);
  EXPECT_NEAR(LoopArea(VoronoiGetSites(diagram)[0]), 80.0, 1e-3);

  VoronoiGenerate(0, nullptr, &box, nullptr, diagram);  // replaces the earlier result
  EXPECT_EQ(diagram.numsites, 0);
  EXPECT_EQ(VoronoiGetSites(diagram), nullptr);
  EXPECT_EQ(VoronoiGetEdges(diagram), nullptr);
  VoronoiDiagramFree(diagram);
  EXPECT_EQ(VoronoiGetEdges(diagram), nullptr);
}

TEST(VoronoiGeneratorTest, RegularGridCellsAreEqualSquares) {
  std::vector<VoronoiPoint> points;
  for (int y = 0; y < 3; ++y) {
    // Centres at 5, 15 and 25 put four sites at equal distance from each inner crossing such as
    // (10, 10), a tie that scattered points rarely produce.
    for (int x = 0; x < 3; ++x) points.push_back({5.0f + 10.0f * x, 5.0f + 10.0f * y});
  }
  const VoronoiRect box{{0.0f, 0.0f}, {30.0f, 30.0f}};
  VoronoiDiagram diagram;
  VoronoiGenerate(9, points.data(), &box, nullptr, diagram);
  ASSERT_EQ(diagram.numsites, 9);
  for (int32_t i = 0; i < 9; ++i) {
    ExpectClosedOrderedLoop(VoronoiGetSites(diagram)[i]);
    EXPECT_NEAR(LoopArea(VoronoiGetSites(diagram)[i]), 100.0, 1e-2) << i;
  }
}

TEST(VoronoiGeneratorTest, SiteCompareOrdersByYThenXAndNeverTies) {
  struct Case {
    VoronoiPoint a, b;
    int expected;
  };
  // In the first pair y decides (1 before 2) although x is larger. Equal points give 1, never 0,
  // so the result cannot be used to detect duplicates.
  const Case cases[] = {{{5, 1}, {0, 2}, -1}, {{0, 2}, {5, 1}, 1}, {{1, 3}, {2, 3}, -1}, {{2, 3}, {1, 3}, 1},
                        {{4, 4}, {4, 4}, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(VoronoiSiteCompare(VoronoiSite{c.a, 0, nullptr}, VoronoiSite{c.b, 0, nullptr}), c.expected);
  }
}

TEST(VoronoiGeneratorTest, BoxClipCutsUnboundedAndOverlongEdges) {
  VoronoiClipper box;
  box.min = {0.0f, 0.0f};
  box.max = {10.0f, 10.0f};
  VoronoiEdge vertical;  // x = 4, no end known
  // An edge lies on the line a * x + b * y = c, here 1 * x + 0 * y = 4.
  vertical.a = 1.0f;
  vertical.b = 0.0f;
  vertical.c = 4.0f;
  vertical.pos[0] = vertical.pos[1] = {-FLT_MAX, -FLT_MAX};
  EXPECT_TRUE(VoronoiBoxClipEdge(box, vertical));
  EXPECT_FLOAT_EQ(vertical.pos[0].x, 4.0f);
  EXPECT_FLOAT_EQ(vertical.pos[1].x, 4.0f);
  // fmin and fmax leave open which end is the lower one.
  EXPECT_FLOAT_EQ(std::fmin(vertical.pos[0].y, vertical.pos[1].y), 0.0f);
  EXPECT_FLOAT_EQ(std::fmax(vertical.pos[0].y, vertical.pos[1].y), 10.0f);

  VoronoiEdge diagonal;  // y = x from (-5, -5) to (20, 20)
  diagonal.a = -1.0f;
  diagonal.b = 1.0f;
  diagonal.c = 0.0f;
  diagonal.pos[0] = {-5.0f, -5.0f};
  diagonal.pos[1] = {20.0f, 20.0f};
  // Both ends are moved along the line to the box corners, and each keeps its slot in pos.
  EXPECT_TRUE(VoronoiBoxClipEdge(box, diagonal));
  EXPECT_FLOAT_EQ(diagonal.pos[0].x, 0.0f);
  EXPECT_FLOAT_EQ(diagonal.pos[0].y, 0.0f);
  EXPECT_FLOAT_EQ(diagonal.pos[1].x, 10.0f);
  EXPECT_FLOAT_EQ(diagonal.pos[1].y, 10.0f);

  VoronoiEdge outside;  // x = 40 - y / 2 passes right of the box: clipped to one point, no side
  outside.a = 1.0f;
  outside.b = 0.5f;
  outside.c = 40.0f;
  outside.pos[0] = outside.pos[1] = {-FLT_MAX, -FLT_MAX};
  // At y = 0 and y = 10 the line is at x = 40 and x = 35, both beyond 10. The ends are written
  // even though the result is false.
  EXPECT_FALSE(VoronoiBoxClipEdge(box, outside));
  EXPECT_FLOAT_EQ(outside.pos[0].x, 10.0f);
  EXPECT_FLOAT_EQ(outside.pos[1].x, 10.0f);
}

}  // namespace
}  // namespace zent::morrow::voronoi
