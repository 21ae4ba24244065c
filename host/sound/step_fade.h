#pragma once
#include <cstdint>
#include <functional>

namespace zent {

// How a stepped fade paces its steps.
struct FadePace {
    int32_t shortestStepMs = 0;  // no step is shorter than this
    int32_t restAfterLateStepMs = 1;  // the pause after a step that ran past its time
};

// The stepped fade every music stop and start uses: the attenuation moves one step at a time
// from `from` towards `to` (not applying `to` itself), one step per (fade time / the distance
// between full volume and the audible end) ms, 10 ms without a fade time, the fade time an
// eighth while skipping. One window message is pumped per step. A machine that falls behind
// doubles the step instead of stretching the fade. False when the program began ending
// mid-fade, leaving the sound where it was.
bool RunStepFade(int32_t from, int32_t to, int32_t fadeMs, const std::function<void(int32_t attenuation)>& apply,
                 FadePace pace = {});

// RunStepFade from `start` to silence.
bool RunFadeOut(int32_t start, int32_t fadeMs, const std::function<void(int32_t attenuation)>& apply,
                FadePace pace = {});

// The fade time once skipping is taken into account.
int32_t EffectiveFadeMs(int32_t fadeMs);

}  // namespace zent
