#pragma once
// Timing for the figures a benchmark prints against its reference in the same run.
#include <algorithm>
#include <chrono>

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

}  // namespace bench
