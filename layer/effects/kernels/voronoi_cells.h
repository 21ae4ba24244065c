// Voronoi mosaic: site placement, per-cell averages and painting of the cells.
#pragma once

#include <cstdint>
#include <vector>

#include "layer/effects/kernels/kernel_frame.h"

namespace zent::kernels {

struct VoronoiPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// What the kernels read of a diagram built over the sites (cell-local coordinates).
struct VoronoiGraphEdge {
    VoronoiPoint end[2];
    const VoronoiGraphEdge* next = nullptr;
};

struct VoronoiSite {
    VoronoiPoint position;
    int32_t pointIndex = 0;  // index of the input point the site came from
    const VoronoiGraphEdge* firstEdge = nullptr;
};

struct VoronoiCellSum {
    int32_t count = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t firstTriangle = 0;
};

// One fan triangle (site, edge end 0, edge end 1) rasterised into a bit per box pixel.
struct VoronoiTriangle {
    int32_t minX = -1;
    int32_t minY = -1;
    int32_t maxX = -1;
    int32_t maxY = -1;
    std::vector<uint8_t> inside;  // row-major from (minX, minY)

    bool Covers(int32_t x, int32_t y) const {
        return inside[static_cast<std::size_t>(y - minY) * (maxX - minX + 1) + (x - minX)] != 0;
    }
};

// The C runtime's generator (state x 214013 + 2531011) that placed the sites; the grid modes
// go on from wherever the last seeding left it.
struct CRuntimeRandom {
    uint32_t state = 1;
    void Seed(uint32_t seed) { state = seed; }
    int32_t Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }
};

enum class VoronoiMode { Random, Grid, JitteredGrid };  // the letters r, s, m

struct VoronoiPlacement {
    VoronoiMode mode = VoronoiMode::JitteredGrid;
    int32_t count = 20;  // spacing (grid modes) or cell size (random mode); at least 3
};

// Sites for a target: firstPixel is the buffer's first three bytes (they seed the random mode).
std::vector<VoronoiPoint> PlaceVoronoiSites(const VoronoiPlacement& placement, const KernelFrame& frame,
                                            const uint8_t* firstPixel, CRuntimeRandom& random);

// Gives every site's cell sum its first triangle number and returns the number of triangles.
// Sites whose point index lies outside the sums are given no triangles.
int32_t AssignFirstTriangles(const std::vector<VoronoiSite>& sites, std::vector<VoronoiCellSum>& sums);

struct VoronoiPaintOptions {
    bool grainPerPixel = false;     // n: per-cell noise plus per-pixel grain
    bool noisePerTriangle = false;  // p: faceted cells
    int32_t amount = 0;
};

// Pass 1: rasterise every fan triangle and average the pixels each cell covers.
void VoronoiAverage(const KernelFrame& frame, const std::vector<VoronoiSite>& sites,
                    std::vector<VoronoiCellSum>& sums, std::vector<VoronoiTriangle>& triangles);

// Pass 2: paint the cells inside the clip rectangle; ignores the area mask and the strength.
// A pixel on the border of several cells takes the colour of the last of them in site order,
// whatever the thread count.
void VoronoiPaint(const KernelFrame& frame, const std::vector<VoronoiSite>& sites,
                  const std::vector<VoronoiCellSum>& sums, const std::vector<VoronoiTriangle>& triangles,
                  const VoronoiPaintOptions& options);

}  // namespace zent::kernels
