// Effects that layer a second picture over the target, work on a sprite's alpha, remap its
// tones, or copy the screen elsewhere (a PNG file, a host sprite, a memory sprite).
#pragma once

#include "layer/effects/chain.h"

namespace zent::morrow {

// "ble" and "pat" with their "abs" and "rev" prefixes.
void RunBlend(EffectRun& run);

// These need a sprite that carries its mask beside its colour.
void RunSimpleShadow(EffectRun& run);
void RunShadow(EffectRun& run);
void RunAlpha(EffectRun& run);
void RunRound(EffectRun& run);

void RunTone(EffectRun& run);
void RunHdr(EffectRun& run);
void RunFont(EffectRun& run);

// Screen passes only: for a sprite these names are Message's own sub-commands.
void RunOutput(EffectRun& run);
void RunSave(EffectRun& run);
void RunSaveHidden(EffectRun& run);
void RunSaveOnce(EffectRun& run);

}  // namespace zent::morrow
