#include "host/sound/step_fade.h"

#include <algorithm>

#include "host/interaction/input_state.h"
#include "host/interpreter/interpreter.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr int32_t kSilent = 100;
constexpr int32_t kDefaultStepMs = 10;
constexpr int32_t kSkipDivisor = 8;

int32_t StepMs(int32_t start, int32_t fadeMs) {
    return start != kSilent && fadeMs != 0 ? fadeMs / (kSilent - start) : kDefaultStepMs;
}

}  // namespace

int32_t EffectiveFadeMs(int32_t fadeMs) {
    return Interpreter().skipMode || IsSkipKeyDown() ? fadeMs / kSkipDivisor : fadeMs;
}

bool RunFadeOut(int32_t start, int32_t fadeMs, const std::function<void(int32_t attenuation)>& apply) {
    int32_t stepMs = StepMs(start, EffectiveFadeMs(fadeMs));
    int32_t step = 1;
    for (int32_t level = start; level < kSilent; level += step) {
        const uint32_t began = platform::TickCount();
        apply(level);
        platform::ProcessOneMessage();
        if (Input().ending) return false;
        int32_t remaining = stepMs - static_cast<int32_t>(platform::TickCount() - began);
        if (remaining <= 0) {
            step *= 2;
            stepMs *= 2;
            remaining = 1;
        }
        platform::SleepMs(static_cast<uint32_t>(std::max(0, std::min(stepMs, remaining))));
    }
    return true;
}

}  // namespace zent
