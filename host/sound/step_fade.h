#pragma once
#include <cstdint>
#include <functional>

namespace zent {

// The stepped fade every music stop uses: attenuation from `start` up to 100 over `fadeMs`
// (an eighth of it while skipping), one window message pumped per step. A machine that falls
// behind doubles the step instead of stretching the fade. False when the program began ending
// mid-fade, leaving the sound where it was.
bool RunFadeOut(int32_t start, int32_t fadeMs, const std::function<void(int32_t attenuation)>& apply);

// The fade time once skipping is taken into account.
int32_t EffectiveFadeMs(int32_t fadeMs);

}  // namespace zent
