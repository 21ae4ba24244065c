#pragma once
#include <cstdint>
#include <functional>

namespace zent {

// Sleeps whatever is left of a step of `length` ms that began at `start`.
void SleepRestOfStep(uint32_t start, uint32_t length);

// The end of a transition frame: one message, the animation step. True when a pending click
// stops the transition (effect skip on); the click is then dropped unless a trap waits for it.
bool TransitionFrameEnds();

// `count` steps of `length` ms each; `drawStep(k)` builds and shows frame k. The transition
// form stops at a click; the effect form only keeps the window's messages flowing.
void RunTransitionSteps(int count, uint32_t length, const std::function<void(int)>& drawStep);
void RunEffectSteps(int count, uint32_t length, const std::function<void(int)>& drawStep);

// Takes the waiting messages, at most `limit` of them.
void DrainMessages(int limit);

}  // namespace zent
