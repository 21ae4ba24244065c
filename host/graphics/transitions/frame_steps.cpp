/*
 * Paces frame-by-frame drawing and keeps the window's messages moving meanwhile. The step runners
 * time each frame from before it is drawn, so drawing time counts towards the step.
 * TransitionFrameEnds is the shared point where a click can end a transition.
 */
#include "host/graphics/transitions/frame_steps.h"

#include "host/core/state/input_state.h"
#include "host/graphics/animation_step.h"
#include "host/graphics/transitions/effect_settings.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {

void SleepRestOfStep(uint32_t start, uint32_t length) {
    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t elapsed = platform::TickCount() - start;
    if (elapsed < length) platform::SleepMs(length - elapsed);
}

bool TransitionFrameEnds() {
    platform::ProcessOneMessage();
    // Looked at before the animation step: a refresh inside it starts by dropping the click.
    if (Transitions().effectSkip && Clicks().leftClick) {
        // With a trap armed the click is left set, so it can still be seen after the transition
        // has stopped.
        if (!Transitions().trapArmed) Clicks().leftClick = 0;
        return true;
    }
    UpdateAnimation();
    return false;
}

void RunTransitionSteps(int count, uint32_t length, const std::function<void(int)>& drawStep) {
    for (int k = 0; k < count; ++k) {
        const uint32_t start = platform::TickCount();
        drawStep(k);
        // A click returns before the sleep, so the rest of the step is not waited out.
        if (TransitionFrameEnds()) return;
        SleepRestOfStep(start, length);
    }
}

void RunEffectSteps(int count, uint32_t length, const std::function<void(int)>& drawStep) {
    for (int k = 0; k < count; ++k) {
        const uint32_t start = platform::TickCount();
        drawStep(k);
        platform::ProcessOneMessage();
        SleepRestOfStep(start, length);
    }
}

void DrainMessages(int limit) {
    // Ends early as soon as a call reports that no message was handled; the limit bounds the work
    // when messages keep arriving.
    for (int i = 0; i < limit && platform::ProcessOneMessage(); ++i) {
    }
}

}  // namespace zent
