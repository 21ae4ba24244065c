// Neighbourhood filters, reliefs, mosaics, light effects, the voronoi mosaic and gradients of
// the effect chain.
#pragma once

#include <cstdint>
#include <string>

#include "layer/effects/aa_line.h"
#include "layer/effects/chain.h"
#include "layer/effects/kernels/tile.h"
#include "layer/effects/kernels/voronoi_cells.h"

namespace zent::morrow {

// Argument readers, apart from the handlers so that the field rules can be checked without
// pixels.

struct SketchFields {
    int32_t radius = 6;
    bool coloured = false;  // a stroke colour was given
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};
// The pattern is applied again after each match; later matches win.
SketchFields ReadSketchFields(const std::string& args);

// Tile size, gap, then a gap colour or a gap percentage, a corner radius and, for targets that
// keep their mask beside the colour, a mask mode.
kernels::TileParams ReadTileParams(const std::string& args, bool maskBeside);

struct VoronoiFields {
    kernels::VoronoiPlacement placement;
    kernels::VoronoiPaintOptions paint;
    bool drawEdges = false;
    LineColour edgeColour;
};
VoronoiFields ReadVoronoiFields(const std::string& args);

void RunTilt(EffectRun& run);
void RunTiltVertical(EffectRun& run);
void RunPaint(EffectRun& run);
void RunOil(EffectRun& run);

void RunSketch(EffectRun& run);
void RunEdge(EffectRun& run);
void RunBump(EffectRun& run);
void RunComic(EffectRun& run);
void RunEmboss(EffectRun& run);
void RunSharp(EffectRun& run);
void RunUnsharp(EffectRun& run);

void RunTile(EffectRun& run);
void RunAbsTile(EffectRun& run);
void RunLabTile(EffectRun& run);
void RunLighten(EffectRun& run);
void RunDarken(EffectRun& run);
void RunSpot(EffectRun& run);
void RunScanline(EffectRun& run);

void RunVoronoi(EffectRun& run);
// "grad", "rgbgrad", "labgrad", "lchgrad" and "hslgrad": the slot name picks the colour space.
void RunGradient(EffectRun& run);

}  // namespace zent::morrow
