// "noise" and "perlin", which add noise, and the neighbourhood blurs "move", "kernel", "gauss",
// "blush" and "realgauss". The argument readers stand apart from the handlers so that the
// defaults and the field rules can be checked without pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layer/effects/chain.h"
#include "layer/effects/kernels/filter_frame.h"

namespace zent::morrow {

struct PerlinArguments {
    int32_t scale = 10;
    int32_t octaves = 4;
    uint32_t seed = 0;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
};
// Scale, octaves, seed, then an optional "#rrggbb" whose components may each be shorter or
// missing; the seed defaults to the number of screen pixels.
PerlinArguments ReadPerlinArguments(const std::string& args, uint32_t defaultSeed);

struct MoveArguments {
    int32_t angle = 0;  // degrees, counter-clockwise on screen
    int32_t length = 5;
    int32_t step = 3;  // never below 1
};
MoveArguments ReadMoveArguments(const std::string& args);

// Two optional unsigned decimal fields "a,b", each keeping its default when left out: the
// argument form of the blurs, "paint" and "oil".
struct DecimalPair {
    int32_t first;
    int32_t second;
};
DecimalPair ReadDecimalPair(const std::string& args, DecimalPair defaults);

// "kernel", "gauss" and "realgauss": a radius and a sample step, each keeping its default
// when left out.
struct RadiusStep {
    int32_t radius;
    int32_t step;
};
RadiusStep ReadRadiusStep(const std::string& args, RadiusStep defaults);

struct BlushArguments {
    int32_t factor = 10;  // the glow is blurred at 1/factor of the size, factor 1..20
    int32_t radius = 8;
};
BlushArguments ReadBlushArguments(const std::string& args);

// The picture a blur samples while it writes the target: the cell alone for a sprite, the
// whole screen otherwise. Lives until the effect ends.
struct FilterSource {
    std::vector<uint8_t> bytes;
    kernels::WorkImage image;
};
FilterSource TakeFilterSource(const EffectRun& run);

// A window radius or sample step as wide as the target already sees the whole target, so a
// script's larger number is cut to that size: it would only cost time and overflow the
// position arithmetic. Negative numbers pass through for the kernels to refuse.
int32_t LimitToTargetSize(int32_t reach, const EffectRun& run);

// The run's filter target with row samples cut at the area's right edge (never left of the
// pixels being written), as the row blurs sample.
kernels::FilterTarget FilterUpToAreaRight(const EffectRun& run);

void RunNoise(EffectRun& run);
void RunPerlin(EffectRun& run);
void RunMove(EffectRun& run);
void RunKernel(EffectRun& run);
void RunGauss(EffectRun& run);
void RunBlush(EffectRun& run);
void RunRealGauss(EffectRun& run);

}  // namespace zent::morrow
