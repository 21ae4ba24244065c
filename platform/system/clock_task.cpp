#include "platform/system/clock_task.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/system/clock.h"

namespace platform {

struct ClockTask::State {
    std::function<uint32_t()> step;
    bool onVirtualClock = false;

    // Real clock: the task's own thread and what wakes it.
    std::mutex mutex;
    std::condition_variable changed;
    bool stopRequested = false;
    bool wakeRequested = false;
    std::thread thread;

    // Virtual clock, guarded by the scheduler's lock. Times are on the wrapping 32-bit clock.
    uint32_t due = 0;
    uint64_t order = 0;  // tasks due at the same time run in the order they were made
    bool running = false;
    bool wakeAfterStep = false;
    std::thread::id runner;
};

namespace {

using TaskPtr = std::shared_ptr<ClockTask::State>;

struct Scheduler {
    std::mutex mutex;
    std::condition_variable stepEnded;
    std::vector<TaskPtr> tasks;
    uint64_t nextOrder = 0;
};

// Never destroyed: tasks held by other static records stop during the process's exit, in any
// order with this one.
Scheduler& Tasks() {
    static Scheduler* scheduler = new Scheduler;
    return *scheduler;
}

// How far `due` lies after `now` on the wrapping clock (negative: overdue).
int32_t Ahead(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now); }

TaskPtr TakeNextDue(Scheduler& s, uint32_t now, uint32_t target) {
    TaskPtr next;
    for (const TaskPtr& task : s.tasks) {
        if (task->running || !ClockReached(target, task->due)) continue;
        if (!next || Ahead(task->due, now) < Ahead(next->due, now) ||
            (task->due == next->due && task->order < next->order))
            next = task;
    }
    return next;
}

void FinishVirtualStep(Scheduler& s, const TaskPtr& task, uint32_t now, uint32_t rest) {
    {
        std::lock_guard lock(s.mutex);
        task->running = false;
        // A rest of 0 means "again at once", which still lets the clock move on.
        task->due = task->wakeAfterStep ? now : now + std::max<uint32_t>(rest, 1);
        task->wakeAfterStep = false;
    }
    s.stepEnded.notify_all();
}

void RunOnOwnThread(ClockTask::State& task, uint32_t firstDelayMs) {
    std::unique_lock lock(task.mutex);
    uint32_t rest = firstDelayMs;
    for (;;) {
        task.changed.wait_for(lock, std::chrono::milliseconds(rest),
                              [&] { return task.stopRequested || task.wakeRequested; });
        if (task.stopRequested) return;
        task.wakeRequested = false;
        lock.unlock();
        try {
            rest = task.step();
        } catch (...) {
            return;  // a worker that failed does no more work; nothing can carry the failure
        }
        lock.lock();
    }
}

}  // namespace

ClockTask::ClockTask(std::function<uint32_t()> step, uint32_t firstDelayMs) : state_(std::make_shared<State>()) {
    state_->step = std::move(step);
    state_->onVirtualClock = IsVirtualClock();
    if (!state_->onVirtualClock) {
        // The thread keeps the state alive: a task stopped from its own step lets the thread finish.
        state_->thread = std::thread([state = state_, firstDelayMs] { RunOnOwnThread(*state, firstDelayMs); });
        return;
    }
    Scheduler& s = Tasks();
    std::lock_guard lock(s.mutex);
    state_->due = TickCount() + firstDelayMs;
    state_->order = s.nextOrder++;
    s.tasks.push_back(state_);
}

ClockTask::~ClockTask() { Stop(); }

void ClockTask::Wake() {
    if (!state_->onVirtualClock) {
        {
            std::lock_guard lock(state_->mutex);
            state_->wakeRequested = true;
        }
        state_->changed.notify_all();
        return;
    }
    Scheduler& s = Tasks();
    std::lock_guard lock(s.mutex);
    if (state_->running) state_->wakeAfterStep = true;
    else state_->due = TickCount();
}

void ClockTask::Stop() {
    State& task = *state_;
    if (!task.onVirtualClock) {
        {
            std::lock_guard lock(task.mutex);
            task.stopRequested = true;
        }
        task.changed.notify_all();
        if (!task.thread.joinable()) return;
        if (task.thread.get_id() == std::this_thread::get_id()) task.thread.detach();
        else task.thread.join();
        return;
    }
    Scheduler& s = Tasks();
    std::unique_lock lock(s.mutex);
    std::erase(s.tasks, state_);
    s.stepEnded.wait(lock, [&] { return !task.running || task.runner == std::this_thread::get_id(); });
}

void RunClockTasksUntil(std::atomic<uint64_t>& now, uint64_t target) {
    Scheduler& s = Tasks();
    for (;;) {
        TaskPtr next;
        {
            std::lock_guard lock(s.mutex);
            const auto present = static_cast<uint32_t>(now.load());
            next = TakeNextDue(s, present, static_cast<uint32_t>(target));
            if (!next) return;
            const int32_t ahead = Ahead(next->due, present);
            if (ahead > 0) now += static_cast<uint64_t>(ahead);
            next->running = true;
            next->runner = std::this_thread::get_id();
        }
        uint32_t rest = 0;
        try {
            rest = next->step();
        } catch (...) {
            FinishVirtualStep(s, next, static_cast<uint32_t>(now.load()), 1);
            throw;
        }
        FinishVirtualStep(s, next, static_cast<uint32_t>(now.load()), rest);
    }
}

}  // namespace platform
