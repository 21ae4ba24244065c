// Effects of the chain that remap colours: tone maps and quantising through tables, fixed
// channel rules, flips and mirrors, and adjustments in HSV, HSL, L*a*b* and LCh.
#pragma once

#include "layer/effects/chain.h"

namespace zent::morrow {

// Tone mapping and quantising.
void RunGradientMap(EffectRun& run);
void RunBrightContrast(EffectRun& run);
void RunPalette(EffectRun& run);
void RunQuantise(EffectRun& run);
void RunPoster(EffectRun& run);  // "poster" and "ligne"
void RunHsvPoster(EffectRun& run);

// Channel and geometry effects.
void RunRgbShift(EffectRun& run);      // "rgb" and "absrgb"
void RunColourFilter(EffectRun& run);  // "filter" and "absfilter"
void RunMono(EffectRun& run);
void RunBinary(EffectRun& run);
void RunFlip(EffectRun& run);
void RunMirror(EffectRun& run);
void RunColourize(EffectRun& run);
void RunToAlpha(EffectRun& run);
void RunSelect(EffectRun& run);

// Colour-space effects.
void RunHsvAdjust(EffectRun& run);  // "hsv" and "hsvmul"
void RunHslAdjust(EffectRun& run);
void RunLabAdjust(EffectRun& run);
void RunLchAdjust(EffectRun& run);
void RunBilateral(EffectRun& run);
void RunEdgeSmooth(EffectRun& run);

}  // namespace zent::morrow
