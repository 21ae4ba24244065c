// Effects of the chain that hand one kernel a number read from the argument text.
#include <string>

#include "layer/effects/chain_effects.h"
#include "layer/effects/chain_noise_blur_effects.h"
#include "layer/effects/effect_keywords.h"
#include "layer/effects/kernels/blur.h"
#include "layer/effects/kernels/levels_palettes.h"

namespace zent::morrow {

void RunBlur(EffectRun& run) {
    const int32_t radius = LimitToTargetSize(LeadingNumber(run.args, 3), run);
    const FilterSource copy = TakeFilterSource(run);
    kernels::BoxBlurKernel(FilterUpToAreaRight(run), copy.image, radius);
}

void RunInvert(EffectRun& run) { kernels::InvertKernel(run.Frame()); }

void RunGamma(EffectRun& run) {
    const int32_t percent = std::stoi(run.args);  // no default: an empty text fails this slot
    kernels::GammaKernel(run.Frame(), static_cast<float>(percent));
}

}  // namespace zent::morrow
