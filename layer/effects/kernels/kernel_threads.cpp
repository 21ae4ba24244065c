// The kernels' worker threads. Between launches they yield the processor for a short while and
// then sleep, never spin: the engine shares the processors with the game's other threads and
// with other programs, and a group that spun made the kernels slower than one thread on a
// loaded machine. They sleep on the launch number (a futex wait), not on a condition variable
// with a shared mutex: waking every sleeper of one mutex lined them up behind it, which cost a
// launch ten times as much.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "layer/effects/kernels/kernel_conventions.h"
#include "platform/system/processors.h"

namespace zent::kernels {
namespace {

// A worker yields this many times (about a fifth of a millisecond on an idle processor) before
// it sleeps: the kernels of one effect follow each other closely, and waking a sleeping thread
// takes longer than that on some systems. A yield hands the processor to any other thread that
// wants it, so a busy machine loses nothing.
constexpr int kWorkerYields = 1000;
// The launcher yields while the workers finish their last parts, and sleeps if they take long.
constexpr int kLauncherYields = 5000;

template <class Done>
void YieldUntil(int yields, Done&& done) {
    for (int i = 0; i < yields && !done(); ++i) std::this_thread::yield();
}

struct Launch {
    int32_t parts;
    PartRunner runPart;
    const void* context;
};

struct KernelThreads {
    // Held by the thread whose launch has the workers; a nested launch of that thread sees itself
    // as the launcher and runs alone instead of locking again.
    std::mutex launchLock;
    std::atomic<std::thread::id> launcher{};
    std::atomic<int32_t> threadCount{0};  // 0: one per processor the process may use
    std::vector<std::thread> workers;     // started by the launcher when a launch first needs them

    // A worker wakes when the launch number moves, then joins whatever launch is open. The
    // launcher closes its launch and waits until no worker is joined; a worker counts itself in
    // before it looks at `open`, so one of the two always sees the other.
    std::atomic<uint32_t> launchNumber{0};
    std::atomic<bool> stopping{false};
    std::atomic<const Launch*> open{nullptr};
    std::atomic<int32_t> nextPart{0};
    std::atomic<int32_t> joined{0};
    std::mutex leftLock;
    std::condition_variable lastLeft;

    ~KernelThreads() { StopWorkers(); }

    void StopWorkers() {
        stopping.store(true);
        launchNumber.fetch_add(1);
        launchNumber.notify_all();
        for (std::thread& worker : workers) worker.join();
        workers.clear();
        stopping.store(false);
    }
};

KernelThreads& Threads() {
    static KernelThreads threads;
    return threads;
}

// Until no part is left; the launcher and every worker that joined the launch run this.
void RunClaimedParts(KernelThreads& threads, const Launch& launch) noexcept {
    for (int32_t part; (part = threads.nextPart.fetch_add(1, std::memory_order_relaxed)) < launch.parts;) {
        if (!MustGiveUp()) launch.runPart(launch.context, part);
    }
}

// `seen` is the launch number when the worker was started: it joins the launch that started it.
void WorkerLoop(KernelThreads& threads, uint32_t seen) {
    for (;;) {
        YieldUntil(kWorkerYields, [&] { return threads.launchNumber.load() != seen; });
        threads.launchNumber.wait(seen);
        seen = threads.launchNumber.load();
        if (threads.stopping.load()) return;
        threads.joined.fetch_add(1);
        if (const Launch* launch = threads.open.load()) RunClaimedParts(threads, *launch);
        if (threads.joined.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> left(threads.leftLock);
            threads.lastLeft.notify_one();
        }
    }
}

// A system out of threads leaves the kernels with the workers they have. Workers beyond
// `count` (the process was given fewer processors since they started) are stopped: every
// worker wakes for every launch, and more of them than processors only take turns.
void StartWorkers(KernelThreads& threads, int32_t count) {
    if (static_cast<int32_t>(threads.workers.size()) > count) threads.StopWorkers();
    try {
        while (static_cast<int32_t>(threads.workers.size()) < count) {
            threads.workers.emplace_back(WorkerLoop, std::ref(threads), threads.launchNumber.load());
        }
    } catch (const std::system_error&) {
    }
}

void RunAlone(int32_t parts, PartRunner runPart, const void* context) {
    for (int32_t part = 0; part < parts && !MustGiveUp(); ++part) runPart(context, part);
}

// The launcher takes parts itself as soon as the workers are woken; a worker waking after the
// launch has closed finds nothing to join.
void RunWithWorkers(KernelThreads& threads, int32_t threadCount, const Launch& launch) {
    StartWorkers(threads, threadCount - 1);
    threads.nextPart.store(0);
    threads.open.store(&launch);
    threads.launchNumber.fetch_add(1);
    threads.launchNumber.notify_all();
    RunClaimedParts(threads, launch);
    threads.open.store(nullptr);
    YieldUntil(kLauncherYields, [&] { return threads.joined.load() == 0; });
    std::unique_lock<std::mutex> left(threads.leftLock);
    threads.lastLeft.wait(left, [&] { return threads.joined.load() == 0; });
}

}  // namespace

void RunParts(int32_t parts, PartRunner runPart, const void* context) {
    if (parts < 1) return;
    KernelThreads& threads = Threads();
    const int32_t threadCount = KernelThreadCount();
    if (parts == 1 || threadCount < 2 || threads.launcher.load() == std::this_thread::get_id() ||
        !threads.launchLock.try_lock()) {
        RunAlone(parts, runPart, context);
        return;
    }
    std::lock_guard<std::mutex> owner(threads.launchLock, std::adopt_lock);
    threads.launcher.store(std::this_thread::get_id());
    RunWithWorkers(threads, threadCount, {parts, runPart, context});
    threads.launcher.store(std::thread::id{});
}

void SetKernelThreadCount(int32_t threads) {
    KernelThreads& pool = Threads();
    std::lock_guard<std::mutex> owner(pool.launchLock);
    const int32_t count = std::max(threads, 0);
    if (pool.threadCount.load() == count) return;
    pool.StopWorkers();
    pool.threadCount.store(count);
}

int32_t KernelThreadCount() {
    const int32_t count = Threads().threadCount.load(std::memory_order_relaxed);
    return count > 0 ? count : platform::UsableProcessorCount();
}

void ReleaseKernelThreads() {
    KernelThreads& pool = Threads();
    std::lock_guard<std::mutex> owner(pool.launchLock);
    pool.StopWorkers();
}

}  // namespace zent::kernels
