#pragma once
// Timing for the figures a benchmark prints against its reference in the same run.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace bench {

// Seconds of one run of `work`, the best of a few rounds so a busy machine disturbs it least.
template <typename Work>
double BestSecondsPerRun(Work work, int runsPerRound = 50) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runsPerRound; ++i) work();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / runsPerRound);
    }
    return best;
}

// The same in processor time of the calling thread.
template <typename Work>
double BestCpuSecondsPerRun(Work work, int runsPerRound = 50) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
    };
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double start = now();
        for (int i = 0; i < runsPerRound; ++i) work();
        best = std::min(best, (now() - start) / runsPerRound);
    }
    return best;
}

// The best single run of each of two works, run by turns so that a change in the machine's
// load falls on both alike.
struct PairedBest {
    double first = 1e9;
    double second = 1e9;
};
template <typename First, typename Second>
PairedBest BestByTurns(First&& first, Second&& second, int turns = 5, int runsPerTurn = 4) {
    PairedBest best;
    auto oneRun = [](auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int turn = 0; turn < turns; ++turn) {
        for (int i = 0; i < runsPerTurn; ++i) best.first = std::min(best.first, oneRun(first));
        for (int i = 0; i < runsPerTurn; ++i) best.second = std::min(best.second, oneRun(second));
    }
    return best;
}

// What a whole command cost: the processor time of the processes it ran (user and system),
// and the wall clock.
struct CommandTime {
    double cpu = 0;
    double wall = 0;
};

inline double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline CommandTime TimeCommand(const std::string& command) {
    const double cpuBefore = ChildrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {ChildrenCpuSeconds() - cpuBefore, wall};
}

// The least of each figure over `runs` runs.
inline CommandTime BestCommandTime(const std::string& command, int runs) {
    CommandTime best{1e9, 1e9};
    for (int i = 0; i < runs; ++i) {
        const CommandTime t = TimeCommand(command);
        best.cpu = std::min(best.cpu, t.cpu);
        best.wall = std::min(best.wall, t.wall);
    }
    return best;
}

}  // namespace bench
