#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "layer/effects/kernels/kernel_conventions.h"
#include "tests/kernels/kernel_test_image.h"

namespace zent::kernels {
namespace {

using testing::ThreadCountScope;

TEST(KernelThreads, BlocksCoverTheRangeInOrderWithTheLongerOnesFirst) {
  struct Case {
    int32_t first, last, parts;
    std::vector<IterationBlock> blocks;
  };
  const Case cases[] = {
      {0, 9, 3, {{0, 3}, {4, 6}, {7, 9}}},
      {-5, -2, 4, {{-5, -5}, {-4, -4}, {-3, -3}, {-2, -2}}},
      {7, 8, 4, {{7, 7}, {8, 8}, {9, 8}, {9, 8}}},  // more parts than iterations: empty blocks
      {0, 2147483646, 2, {{0, 1073741823}, {1073741824, 2147483646}}},
  };
  for (const Case& c : cases) {
    for (int32_t part = 0; part < c.parts; ++part) {
      const IterationBlock block = SplitBlock(c.first, c.last, c.parts, part);
      EXPECT_EQ(block.first, c.blocks[part].first) << c.first << ".." << c.last << " part " << part;
      EXPECT_EQ(block.last, c.blocks[part].last) << c.first << ".." << c.last << " part " << part;
    }
  }
}

// Counts visits per iteration from any thread.
struct VisitCounts {
  explicit VisitCounts(int32_t count) : hits(static_cast<std::size_t>(count)) {}
  void Visit(int32_t i) { hits[static_cast<std::size_t>(i)].fetch_add(1); }
  bool EachOnce() const {
    for (const auto& hit : hits)
      if (hit.load() != 1) return false;
    return true;
  }
  std::vector<std::atomic<int>> hits;
};

TEST(KernelThreads, EveryLoopShapeVisitsEachIterationOnceOnAnyThreadCount) {
  constexpr int32_t kCount = 5000;
  for (const int32_t threads : {1, 2, 4, 7}) {
    ThreadCountScope scope(threads);
    VisitCounts plain(kCount), dynamic(kCount), cheap(kCount), stepped(kCount);
    ParallelFor(0, kCount - 1, [&](int32_t i) { plain.Visit(i); });
    ParallelForDynamic(0, kCount - 1, [&](int32_t i) { dynamic.Visit(i); });
    ParallelForWhenWorthIt(0, kCount - 1, 1000, [&](int32_t i) { cheap.Visit(i); });
    for (int32_t start = 0; start < 3; ++start)
      ParallelForStep(start, kCount - 1, 3, [&](int32_t i) { stepped.Visit(i); });
    EXPECT_TRUE(plain.EachOnce()) << threads;
    EXPECT_TRUE(dynamic.EachOnce()) << threads;
    EXPECT_TRUE(cheap.EachOnce()) << threads;
    EXPECT_TRUE(stepped.EachOnce()) << threads;
  }
}

// The thread ids that ran a loop whose first iterations each wait (a minute at most, for a loaded machine) until
// two threads are inside: a pool that left its workers asleep shows up as one id.
std::set<std::thread::id> ThreadsThatMeet(int32_t iterations) {
  std::mutex lock;
  std::set<std::thread::id> ids;
  std::atomic<int> inside{0};
  ParallelFor(0, iterations - 1, [&](int32_t) {
    {
      std::lock_guard<std::mutex> guard(lock);
      ids.insert(std::this_thread::get_id());
    }
    inside.fetch_add(1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (inside.load() < 2 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  });
  return ids;
}

TEST(KernelThreads, WorkersShareALaunchAndComeBackAfterRelease) {
  ThreadCountScope scope(4);
  EXPECT_GE(ThreadsThatMeet(16).size(), 2u);
  ReleaseKernelThreads();
  EXPECT_GE(ThreadsThatMeet(16).size(), 2u);
}

TEST(KernelThreads, OneThreadRunsEverythingOnTheCaller) {
  ThreadCountScope scope(1);
  std::set<std::thread::id> ids;
  ParallelFor(0, 99, [&](int32_t) { ids.insert(std::this_thread::get_id()); });  // no lock: one thread
  EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(KernelThreads, SmallCheapLoopsStayOnTheCaller) {
  ThreadCountScope scope(4);
  std::set<std::thread::id> ids;
  ParallelForWhenWorthIt(0, 63, (kParallelWorkBytes - 1) / 64, [&](int32_t) { ids.insert(std::this_thread::get_id()); });
  EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

// Under `taskset` or a container's limit the workers follow the processors the process may
// use, not the machine's: on one processor the loops stay on the caller, and workers started
// while more were allowed are not woken any more.
TEST(KernelThreads, APoolPinnedToOneProcessorRunsOnTheCaller) {
  ThreadCountScope scope(0);
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor only";
  ThreadsThatMeet(16);  // workers started for every allowed processor
  int32_t first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int32_t pinnedCount = KernelThreadCount();
  std::atomic<int> otherThreads{0};
  const std::thread::id caller = std::this_thread::get_id();
  ParallelFor(0, 999, [&](int32_t) {
    if (std::this_thread::get_id() != caller) otherThreads.fetch_add(1);
  });
  sched_setaffinity(0, sizeof allowed, &allowed);
  EXPECT_EQ(pinnedCount, 1);
  EXPECT_EQ(otherThreads.load(), 0);
}

// A kernel that calls another inside its loop, and a second thread launching while the workers
// are busy, both run their loops alone instead of waiting for the workers.
TEST(KernelThreads, NestedAndConcurrentLaunchesFinishWithEveryIteration) {
  ThreadCountScope scope(4);
  constexpr int32_t kOuter = 40;
  constexpr int32_t kInner = 200;
  auto nestedLoops = [&] {
    VisitCounts counts(kOuter * kInner);
    ParallelFor(0, kOuter - 1, [&](int32_t outer) {
      ParallelFor(0, kInner - 1, [&](int32_t inner) { counts.Visit(outer * kInner + inner); });
    });
    return counts.EachOnce();
  };
  bool otherThreadOk = true;
  std::thread other([&] {
    for (int round = 0; round < 20; ++round) otherThreadOk = nestedLoops() && otherThreadOk;
  });
  bool callerOk = true;
  for (int round = 0; round < 20; ++round) callerOk = nestedLoops() && callerOk;
  other.join();
  EXPECT_TRUE(callerOk);
  EXPECT_TRUE(otherThreadOk);
}

}  // namespace
}  // namespace zent::kernels
