// Effects the chain runs itself: those that only steer where later effects act, and the
// effects wired to their kernels so far.
#pragma once

#include "layer/effects/chain.h"

namespace zent::morrow {

void RunArea(EffectRun& run);
void RunAreaPercent(EffectRun& run);
void RunAddMask(EffectRun& run);
void RunAddMaskPercent(EffectRun& run);
void RunAreaColor(EffectRun& run);
void RunAreaInit(EffectRun& run);
void RunMacroInit(EffectRun& run);

void RunBlur(EffectRun& run);
void RunInvert(EffectRun& run);
void RunGamma(EffectRun& run);

}  // namespace zent::morrow
