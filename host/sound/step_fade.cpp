/*
 * Runs a fade on the calling thread by handing `apply` one attenuation after another. Each step
 * pumps a window message, checks for the program's end and sleeps out the rest of its time.
 * Skipping shortens the fade time before the step time is worked out.
 */
#include "host/sound/step_fade.h"

#include <algorithm>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/state/input_state.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr int32_t kSilent = 100;
constexpr int32_t kDefaultStepMs = 10;
constexpr int32_t kSkipDivisor = 8;

// `audible`: the end of the fade that is not silence.
int32_t StepMs(int32_t audible, int32_t fadeMs) {
    // From 20 to 100 in 800 ms gives 800 / 80 = 10 ms a step. An audible end of 100 would divide
    // by zero.
    return audible != kSilent && fadeMs != 0 ? fadeMs / (kSilent - audible) : kDefaultStepMs;
}

}  // namespace

int32_t EffectiveFadeMs(int32_t fadeMs) {
    return Interpreter().skipMode || IsSkipKeyDown() ? fadeMs / kSkipDivisor : fadeMs;
}

bool RunStepFade(int32_t from, int32_t to, int32_t fadeMs, const std::function<void(int32_t attenuation)>& apply,
                 FadePace pace) {
    const int32_t direction = to > from ? 1 : -1;
    int32_t stepMs = std::max(StepMs(std::min(from, to), EffectiveFadeMs(fadeMs)), pace.shortestStepMs);
    int32_t step = 1;
    for (int32_t level = from; direction > 0 ? level < to : level > to; level += direction * step) {
        const uint32_t began = platform::TickCount();
        apply(level);
        platform::ProcessOneMessage();
        if (Input().ending) return false;
        int32_t remaining = stepMs - static_cast<int32_t>(platform::TickCount() - began);
        if (remaining <= 0) {
            // Doubling both keeps the overall speed: 1 per 10 ms becomes 2 per 20 ms, with half as
            // many calls.
            step *= 2;
            stepMs *= 2;
            remaining = pace.restAfterLateStepMs;
        }
        platform::SleepMs(static_cast<uint32_t>(std::max(0, std::min(stepMs, remaining))));
    }
    return true;
}

bool RunFadeOut(int32_t start, int32_t fadeMs, const std::function<void(int32_t attenuation)>& apply, FadePace pace) {
    return RunStepFade(start, kSilent, fadeMs, apply, pace);
}

}  // namespace zent
