// Voronoi diagrams of a list of 2-D sites by the sweep-line method: every finished edge is
// clipped to a box and every cell is closed along the box, so that each site ends with a
// closed loop of sides in rotational order. The y axis grows upward in these terms; callers
// that pass pixel rows only rely on the loops' geometry.
#pragma once

#include <cstdint>
#include <memory>

namespace zent::morrow::voronoi {

struct VoronoiPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct VoronoiRect {
    VoronoiPoint min;
    VoronoiPoint max;
};

struct VoronoiGraphEdge;
struct VoronoiContext;

struct VoronoiSite {
    VoronoiPoint p;
    int32_t index = 0;                  // position in the caller's list
    VoronoiGraphEdge* edges = nullptr;  // the cell's sides by ascending angle
};

// One edge of the diagram, shared by two cells; sites[1] is null for a side along the box.
struct VoronoiEdge {
    VoronoiEdge* next = nullptr;
    VoronoiSite* sites[2] = {nullptr, nullptr};
    VoronoiPoint pos[2];
    float a = 0.0f;  // the line a x + b y = c with a = 1 or b = 1 (both 0 along the box)
    float b = 0.0f;
    float c = 0.0f;
};

// One side of a cell, owned by its site; pos runs in the cell's rotational order.
struct VoronoiGraphEdge {
    VoronoiGraphEdge* next = nullptr;
    VoronoiEdge* edge = nullptr;
    VoronoiSite* neighbor = nullptr;  // null along the box
    VoronoiPoint pos[2];
    float angle = 0.0f;  // of the side's midpoint around the site, 0 .. 2 pi
};

// Where edges are cut and cells closed; a missing operation is skipped.
struct VoronoiClipper {
    bool (*test)(const VoronoiClipper& clipper, VoronoiPoint p) = nullptr;
    bool (*clip)(const VoronoiClipper& clipper, VoronoiEdge& edge) = nullptr;
    void (*fill)(const VoronoiClipper& clipper, VoronoiContext& context, VoronoiSite& site) = nullptr;
    VoronoiPoint min;
    VoronoiPoint max;
    void* context = nullptr;
};

// The caller's handle. Everything the diagram points into lives until VoronoiDiagramFree, a
// new VoronoiGenerate into the same handle, or the handle's end.
struct VoronoiDiagram {
    std::unique_ptr<VoronoiContext> internal;
    int32_t numsites = 0;  // sites kept after dropping duplicates and sites outside the box
    VoronoiPoint min;
    VoronoiPoint max;

    VoronoiDiagram();
    ~VoronoiDiagram();
    VoronoiDiagram(VoronoiDiagram&&) noexcept;
    VoronoiDiagram& operator=(VoronoiDiagram&&) noexcept;
};

// Builds the diagram of n points. Without a rectangle the box is the points' bounds widened by
// 10; without a clipper the box clipper below is used.
void VoronoiGenerate(int32_t n, const VoronoiPoint* points, const VoronoiRect* rect, const VoronoiClipper* clipper,
                     VoronoiDiagram& diagram);
void VoronoiDiagramFree(VoronoiDiagram& diagram);

// numsites entries sorted by y, then x; null for an empty diagram.
VoronoiSite* VoronoiGetSites(VoronoiDiagram& diagram);
// The edges longer than FLT_EPSILON on some axis, newest first.
const VoronoiEdge* VoronoiGetEdges(const VoronoiDiagram& diagram);
const VoronoiEdge* VoronoiNextEdge(const VoronoiEdge* edge);

// -1 when a lies lower (smaller y, or equal y and smaller x), else 1.
int VoronoiSiteCompare(const VoronoiSite& a, const VoronoiSite& b);

bool VoronoiBoxTestPoint(const VoronoiClipper& clipper, VoronoiPoint p);
bool VoronoiBoxClipEdge(const VoronoiClipper& clipper, VoronoiEdge& edge);
void VoronoiBoxFillGaps(const VoronoiClipper& clipper, VoronoiContext& context, VoronoiSite& site);

}  // namespace zent::morrow::voronoi
