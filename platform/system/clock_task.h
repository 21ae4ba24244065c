#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// The periodic work of a background worker (music hand-over, fades, stream refills, loaders,
// the clock-driven mixer), paced by the engine's clock. With the real clock the step runs on
// a thread of its own and rests in real time. Under the virtual clock it runs on the thread
// that moves the clock, at each of its due times, so a run's pictures and sound repeat exactly;
// a step then never runs inside itself.
class ClockTask {
public:
    // `step` runs after `firstDelayMs` and returns how long it rests before the next run.
    explicit ClockTask(std::function<uint32_t()> step, uint32_t firstDelayMs = 0);
    // Stops the task, waiting for a step that runs on another thread.
    ~ClockTask();
    ClockTask(const ClockTask&) = delete;
    ClockTask& operator=(const ClockTask&) = delete;

    // Runs the step at the earliest moment instead of after its rest (work was added).
    void Wake();
    // No step starts after this; a step running on another thread finishes first. Safe to call
    // from the step itself.
    void Stop();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Under the virtual clock: runs the steps due up to `target` ms in time order, moving the
// clock to each one's time first. Called by the clock as it moves.
void RunClockTasksUntil(std::atomic<uint64_t>& now, uint64_t target);

}  // namespace platform
