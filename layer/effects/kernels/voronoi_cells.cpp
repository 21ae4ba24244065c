/*
 * Turns a Voronoi diagram into a painted mosaic in a buffer of blue, green and red bytes.
 * PlaceVoronoiSites supplies the points; once a diagram exists over them, AssignFirstTriangles has
 * to number the fan triangles before VoronoiAverage fills the masks and cell averages, and
 * VoronoiPaint then reads both. A cell's triangles are found by walking its edge list in step with
 * an index that starts at firstTriangle, so the lists must not change between these calls. Columns
 * are cell-local and get frame.cellLeft added at the buffer, while rows are used as they are.
 */
#include "layer/effects/kernels/voronoi_cells.h"

#include <algorithm>
#include <atomic>

namespace zent::kernels {
namespace {

// Also keeps the grid loop moving: a spacing of 3 gives a row step of 5 * 3 / 6 = 2, whereas a
// spacing of 1 would give 0 and the rows would not advance.
constexpr int32_t kMinimumCount = 3;

// Scatters about one site per count x count pixels of the area: 200 x 100 pixels at count 20 give
// 20000 / 400 = 50 sites. An area smaller than one such square gives none.
std::vector<VoronoiPoint> RandomSites(int32_t count, const KernelFrame& frame, const uint8_t* firstPixel,
                                      CRuntimeRandom& random) {
    const ClipRect& area = frame.area;
    const int64_t spanX = area.lastColumn - area.firstColumn;
    const int64_t spanY = area.lastRow - area.firstRow;
    const int64_t siteCount = std::max<int64_t>(0, spanX * spanY / (int64_t{count} * count));
    // The sum wraps in unsigned arithmetic. It depends only on the area, the frame size, the first
    // pixel and the site count, so the same input repeats the same layout.
    const uint32_t seed =
        static_cast<uint32_t>(area.firstColumn) + area.lastColumn + area.firstRow + area.lastRow +
        static_cast<uint32_t>(frame.width) * static_cast<uint32_t>(frame.height) + firstPixel[0] +
        firstPixel[1] + firstPixel[2] + static_cast<uint32_t>(siteCount) + frame.cellLeft;
    random.Seed(seed);
    std::vector<VoronoiPoint> points;
    points.reserve(static_cast<std::size_t>(siteCount));
    for (int64_t i = 0; i < siteCount; ++i) {
        // Next() gives 0 to 32767, so the offset stays below the span: for a span of 100 the
        // largest is 3276700 / 32768 = 99. Drawing x before y is part of the layout, as both come
        // from one sequence.
        const int64_t x = (area.firstColumn - frame.cellLeft) + random.Next() * spanX / 32768;
        const int64_t y = area.firstRow + random.Next() * spanY / 32768;
        points.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    return points;
}

// Staggered rows: odd rows start half a spacing in; the jittered mode moves each point.
std::vector<VoronoiPoint> GridSites(int32_t spacing, bool jitter, const KernelFrame& frame,
                                    CRuntimeRandom& random) {
    const int32_t rowStep = 5 * spacing / 6;
    // Spacing 20 gives -5 plus 0 to 9, so a point moves by -5 to 4 in each direction.
    auto jitterOffset = [&] { return -(spacing / 4) + random.Next() * (spacing / 2) / 32768; };
    std::vector<VoronoiPoint> points;
    int32_t row = 0;
    // Rows and columns run on past the far edges, so that cells reaching in from outside the frame
    // exist there too.
    for (int32_t y = 0; y < frame.height + rowStep; y += rowStep, ++row) {
        for (int32_t x = (row % 2 == 1) ? spacing / 2 : 0; x < frame.width + spacing; x += spacing) {
            int32_t jx = 0;
            int32_t jy = 0;
            if (jitter) {
                // Two separate statements fix the order of the draws; as arguments of one call
                // their order would be open.
                jx = jitterOffset();
                jy = jitterOffset();
            }
            points.push_back({static_cast<float>(x + jx), static_cast<float>(y + jy)});
        }
    }
    return points;
}

// Numbering, averaging and painting all skip sites by this one test, which keeps their triangle
// indices in step.
bool HasCellSum(const VoronoiSite& site, const std::vector<VoronoiCellSum>& sums) {
    return site.pointIndex >= 0 && static_cast<std::size_t>(site.pointIndex) < sums.size();
}

struct Corners {
    VoronoiPoint p0, p1, p2;
};

// Twice the signed area, cut to a whole number: a cross product of 0.5 counts as flat. The three
// edge values in IsInside add up to this figure, so on a flat triangle all could be zero and
// points along its line would pass as inside.
bool IsDegenerate(const Corners& c) {
    const float cross = (c.p1.x - c.p0.x) * (c.p2.y - c.p0.y) - (c.p1.y - c.p0.y) * (c.p2.x - c.p0.x);
    return static_cast<int32_t>(cross) == 0;
}

// Borders count as inside for both neighbours: a zero edge value passes either sign test.
bool IsInside(const Corners& c, float x, float y) {
    // Accepting both signs makes the test independent of the corners' winding. For corners (0,0),
    // (10,0), (0,10) the point (5,0) gives 50, 50 and 0 and is inside.
    const int32_t d1 =
        static_cast<int32_t>((c.p2.x - c.p1.x) * (y - c.p1.y) - (x - c.p1.x) * (c.p2.y - c.p1.y));
    const int32_t d2 =
        static_cast<int32_t>((c.p0.x - c.p2.x) * (y - c.p2.y) - (c.p0.y - c.p2.y) * (x - c.p2.x));
    const int32_t d3 =
        static_cast<int32_t>((c.p1.x - c.p0.x) * (y - c.p0.y) - (c.p1.y - c.p0.y) * (x - c.p0.x));
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// Bounding box of the triangle cut to the target; false when nothing of it is left.
bool FitBox(const Corners& c, const KernelFrame& frame, VoronoiTriangle& triangle) {
    const int32_t xs[3] = {static_cast<int32_t>(c.p0.x), static_cast<int32_t>(c.p1.x),
                           static_cast<int32_t>(c.p2.x)};
    const int32_t ys[3] = {static_cast<int32_t>(c.p0.y), static_cast<int32_t>(c.p1.y),
                           static_cast<int32_t>(c.p2.y)};
    const int32_t minX = std::max(0, std::min({xs[0], xs[1], xs[2]}));
    const int32_t maxX = std::min(frame.width - 1, std::max({xs[0], xs[1], xs[2]}));
    const int32_t minY = std::max(0, std::min({ys[0], ys[1], ys[2]}));
    const int32_t maxY = std::min(frame.height - 1, std::max({ys[0], ys[1], ys[2]}));
    // Leaves before anything is stored, so a fresh triangle keeps its -1 box, which Paints takes
    // as the sign to skip it.
    if (minX > maxX || minY > maxY) return false;
    triangle.minX = minX;
    triangle.minY = minY;
    triangle.maxX = maxX;
    triangle.maxY = maxY;
    // One byte per box pixel with both ends included: columns 3 to 5 and rows 2 to 3 take 3 x 2 =
    // 6.
    triangle.inside.assign(static_cast<std::size_t>(maxX - minX + 1) * (maxY - minY + 1), 0);
    return true;
}

void RasteriseAndSum(const KernelFrame& frame, const Corners& corners, VoronoiTriangle& triangle,
                     VoronoiCellSum& sum) {
    if (IsDegenerate(corners) || !FitBox(corners, frame, triangle)) return;
    std::size_t bit = 0;
    for (int32_t y = triangle.minY; y <= triangle.maxY; ++y) {
        // The mask index advances in the loop header, so the continue for an outside pixel still
        // moves it on.
        for (int32_t x = triangle.minX; x <= triangle.maxX; ++x, ++bit) {
            if (!IsInside(corners, static_cast<float>(x), static_cast<float>(y))) continue;
            const uint8_t* pixel = frame.pixels + PixelOffset(frame.cellLeft + x, y, frame.stride);
            // A pixel on the line between two triangles of one fan is added by each of them, so
            // count is a number of samples, not of distinct pixels.
            ++sum.count;
            sum.red += pixel[2];
            sum.green += pixel[1];
            sum.blue += pixel[0];
            triangle.inside[bit] = 1;
        }
    }
}

// Adds to whatever the sum already holds, so count and channels have to be zero on entry.
// Afterwards the channel fields hold averages instead of totals.
void AverageSite(const KernelFrame& frame, const VoronoiSite& site, VoronoiCellSum& sum,
                 std::vector<VoronoiTriangle>& triangles) {
    std::size_t t = static_cast<std::size_t>(sum.firstTriangle);
    for (const VoronoiGraphEdge* edge = site.firstEdge; edge != nullptr; edge = edge->next, ++t) {
        if (t >= triangles.size()) break;
        RasteriseAndSum(frame, {site.position, edge->end[0], edge->end[1]}, triangles[t], sum);
    }
    // A cell that covers no pixel keeps count 0, which avoids the division here and makes Paints
    // pass over it.
    if (sum.count > 0) {
        sum.red /= sum.count;
        sum.green /= sum.count;
        sum.blue /= sum.count;
    }
}

// The magnitude indexes the table, so it must not be negative. From 256 on the share is computed:
// 300 at factor 0.299 gives about 89.7.
float LumaShare(const std::array<float, 256>& table, double factor, int32_t magnitude) {
    return magnitude < 256 ? table[magnitude] : static_cast<float>(magnitude * factor);
}

struct CellColour {
    int32_t blue, green, red;
};

// The cell's average moved along the luma axis by one grain value.
CellColour NoisedCellColour(const VoronoiCellSum& sum, int32_t amount, std::ptrdiff_t grainIndex) {
    const KernelTables& tables = Tables();
    const int32_t g = TruncToInt(amount * GaussianNoiseAt(grainIndex));
    const float sign = g >= 0 ? 1.0f : -1.0f;
    // The sign is split off because the table is indexed by size alone. INT32_MIN has no positive
    // counterpart in 32 bits, hence its own case.
    const int32_t m = g >= 0 ? g : (g == INT32_MIN ? INT32_MAX : -g);
    auto shift = [&](int32_t level, const std::array<float, 256>& table, double factor) {
        return static_cast<int32_t>(
            ClampLevel(static_cast<float>(level) + sign * LumaShare(table, factor, m)));
    };
    return {shift(sum.blue, tables.lumaB, 0.114), shift(sum.green, tables.lumaG, 0.587),
            shift(sum.red, tables.lumaR, 0.299)};
}

// Cell-local box of a triangle cut to the clip rectangle.
struct PaintBox {
    int32_t firstX, lastX, firstY, lastY;
};

// Both ends are inclusive, and a last value below its first means an empty box, over which the
// pixel loops do nothing. Only the columns need shifting to cell-local terms.
PaintBox ClippedBox(const KernelFrame& frame, const VoronoiTriangle& triangle) {
    return {std::max(triangle.minX, frame.clip.firstColumn - frame.cellLeft),
            std::min(triangle.maxX, frame.clip.lastColumn - frame.cellLeft),
            std::max(triangle.minY, frame.clip.firstRow), std::min(triangle.maxY, frame.clip.lastRow)};
}

// FitBox stores no minX below 0, so -1 can only mean that the triangle was never rasterised.
bool Paints(const VoronoiTriangle& triangle, const VoronoiCellSum& sum) {
    return triangle.minX > -1 && sum.count > 0;
}

// Both painting passes go through this walk, so the triangles that claim pixels are exactly those
// that later paint them.
template <class Fn>
void ForEachPaintedTriangle(const VoronoiSite& site, const VoronoiCellSum& sum,
                            const std::vector<VoronoiTriangle>& triangles, Fn&& fn) {
    std::size_t t = static_cast<std::size_t>(sum.firstTriangle);
    for (const VoronoiGraphEdge* edge = site.firstEdge; edge != nullptr; edge = edge->next, ++t) {
        if (t >= triangles.size()) break;
        if (Paints(triangles[t], sum)) fn(triangles[t], static_cast<std::ptrdiff_t>(t));
    }
}

// The clipped box lies within the triangle's own box, which keeps the index in Covers inside the
// mask.
template <class Fn>
void ForEachCoveredPixel(const KernelFrame& frame, const VoronoiTriangle& triangle, Fn&& fn) {
    const PaintBox box = ClippedBox(frame, triangle);
    for (int32_t y = box.firstY; y <= box.lastY; ++y) {
        for (int32_t x = box.firstX; x <= box.lastX; ++x) {
            if (triangle.Covers(x, y)) fn(x, y);
        }
    }
}

// Atomic maximum: a failed exchange reloads seen, and the loop ends once the slot holds this
// ordinal or a higher one. Claims by sites 4 and 5 leave 5 in either order.
void RaiseOwner(int32_t& slot, int32_t ordinal) {
    std::atomic_ref<int32_t> owner(slot);
    int32_t seen = owner.load(std::memory_order_relaxed);
    while (seen < ordinal && !owner.compare_exchange_weak(seen, ordinal, std::memory_order_relaxed)) {
    }
}

}  // namespace

std::vector<VoronoiPoint> PlaceVoronoiSites(const VoronoiPlacement& placement, const KernelFrame& frame,
                                            const uint8_t* firstPixel, CRuntimeRandom& random) {
    // Only the random mode reseeds the generator; the plain grid draws nothing from it.
    const int32_t count = std::max(placement.count, kMinimumCount);
    if (placement.mode == VoronoiMode::Random) return RandomSites(count, frame, firstPixel, random);
    return GridSites(count, placement.mode == VoronoiMode::JitteredGrid, frame, random);
}

// A running total over the edge lists: cells with 5, 4 and 6 edges start at 0, 5 and 9, and 15 is
// returned. The triangle list needs that many entries, since later walks stop at its end.
int32_t AssignFirstTriangles(const std::vector<VoronoiSite>& sites, std::vector<VoronoiCellSum>& sums) {
    int32_t total = 0;
    for (const VoronoiSite& site : sites) {
        if (!HasCellSum(site, sums)) continue;
        sums[site.pointIndex].firstTriangle = total;
        for (const VoronoiGraphEdge* edge = site.firstEdge; edge != nullptr; edge = edge->next) ++total;
    }
    return total;
}

void VoronoiAverage(const KernelFrame& frame, const std::vector<VoronoiSite>& sites,
                    std::vector<VoronoiCellSum>& sums, std::vector<VoronoiTriangle>& triangles) {
    // Sites can run in parallel without locks because each writes its own sum and its own range of
    // triangles; this needs point indices that differ between sites.
    ParallelForDynamic(0, static_cast<int32_t>(sites.size()) - 1, [&](int32_t i) {
        const VoronoiSite& site = sites[i];
        if (HasCellSum(site, sums)) AverageSite(frame, site, sums[site.pointIndex], triangles);
    });
}

void VoronoiPaint(const KernelFrame& frame, const std::vector<VoronoiSite>& sites,
                  const std::vector<VoronoiCellSum>& sums, const std::vector<VoronoiTriangle>& triangles,
                  const VoronoiPaintOptions& options) {
    // A negative size would turn into a huge unsigned one when the owner map is allocated.
    if (frame.clip.IsEmpty() || frame.width <= 0 || frame.height <= 0) return;
    const int32_t last = static_cast<int32_t>(sites.size()) - 1;
    // Border pixels belong to two cells; the later site claims them first so that exactly one
    // thread writes each pixel.
    std::vector<int32_t> owner(static_cast<std::size_t>(frame.width) * frame.height, -1);
    // Slots start at -1, below any site index, so the first claim on a pixel succeeds.
    auto ownerAt = [&](int32_t x, int32_t y) -> int32_t& {
        return owner[static_cast<std::size_t>(y) * frame.width + x];
    };
    ParallelForDynamic(0, last, [&](int32_t i) {
        if (!HasCellSum(sites[i], sums)) return;
        ForEachPaintedTriangle(sites[i], sums[sites[i].pointIndex], triangles,
                               [&](const VoronoiTriangle& triangle, std::ptrdiff_t) {
                                   ForEachCoveredPixel(frame, triangle, [&](int32_t x, int32_t y) {
                                       RaiseOwner(ownerAt(x, y), i);
                                   });
                               });
    });
    // Reads the owner map without atomics, so the claiming loop has to be finished by now.
    ParallelForDynamic(0, last, [&](int32_t i) {
        if (!HasCellSum(sites[i], sums)) return;
        const VoronoiCellSum& sum = sums[sites[i].pointIndex];
        ForEachPaintedTriangle(
            sites[i], sum, triangles, [&](const VoronoiTriangle& triangle, std::ptrdiff_t t) {
                // The triangle number gives each facet its own shade; the site index gives the
                // whole cell one.
                const CellColour colour =
                    NoisedCellColour(sum, options.amount, options.noisePerTriangle ? t : i);
                ForEachCoveredPixel(frame, triangle, [&](int32_t x, int32_t y) {
                    // Two triangles of the same cell may both pass for a shared pixel; they run
                    // one after the other in this call, and the later one stays.
                    if (ownerAt(x, y) != i) return;
                    const std::ptrdiff_t q = PixelOffset(frame.cellLeft + x, y, frame.stride);
                    uint8_t* pixel = frame.pixels + q;
                    if (options.grainPerPixel) {
                        // The byte offset picks the grain, so it depends on the pixel's place and
                        // not on thread order.
                        const int32_t grain =
                            std::clamp(TruncToInt(options.amount * GaussianNoiseAt(q)), -512, 512);
                        pixel[0] = ClampToByte(colour.blue - 4 + grain);
                        pixel[1] = ClampToByte(colour.green - 4 + grain);
                        pixel[2] = ClampToByte(colour.red - 4 + grain);
                    } else {
                        // The plain narrowing relies on NoisedCellColour having put each level
                        // through ClampLevel.
                        pixel[0] = static_cast<uint8_t>(colour.blue);
                        pixel[1] = static_cast<uint8_t>(colour.green);
                        pixel[2] = static_cast<uint8_t>(colour.red);
                    }
                });
            });
    });
}

}  // namespace zent::kernels
