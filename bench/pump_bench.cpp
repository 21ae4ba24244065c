// The message pump's turn with the waits' pass the engine installs (the persistent files', in
// play with nothing due) against the same turn with no pass: every wait turns through the pump,
// so the pass must cost next to nothing there. The pump runs without a window, its least work,
// so the pass weighs the most it can beside it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/best_time.h"
#include "host/saves/persistent_files.h"
#include "platform/system/background_writes.h"
#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace {

constexpr int kTurnsPerRun = 100000;
constexpr uint32_t kBenchMessage = 0x8123;

// The player's files are read and written once (into a folder of the bench's own, the working
// folder meanwhile), so the pass's minute has just begun; a message waits at every turn, so
// the clock stands and the minute never ends.
class PlayWithNothingDue {
public:
    PlayWithNothingDue() : before_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zent-pump-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        if (folder_.empty() || ::chdir(folder_.c_str()) != 0) return;
        platform::UseVirtualClock(true);
        zent::LoadSettingsFile();
        platform::AdvanceVirtualClock(1000);
        zent::SavePersistentFilesDuringPlay();
        platform::WaitForFileWrites();
        ready_ = true;
    }
    ~PlayWithNothingDue() {
        std::filesystem::current_path(before_);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    PlayWithNothingDue(const PlayWithNothingDue&) = delete;
    PlayWithNothingDue& operator=(const PlayWithNothingDue&) = delete;

    bool Ready() const { return ready_; }

private:
    std::filesystem::path before_;
    std::string folder_;
    bool ready_ = false;
};

void PumpTurns() {
    for (int i = 0; i < kTurnsPerRun; ++i) {
        platform::PostMessage(kBenchMessage);
        benchmark::DoNotOptimize(platform::ProcessOneMessage());
    }
}

void BM_PumpTurnWithPersistentFilesPass(benchmark::State& state) {
    const PlayWithNothingDue play;
    if (!play.Ready()) {
        state.SkipWithError("no folder of its own to play in");
        return;
    }
    const uint32_t clockBefore = platform::TickCount();
    for (auto _ : state) PumpTurns();
    auto withoutPass = [] {
        platform::SetWaitPass(nullptr);
        PumpTurns();
        platform::SetWaitPass(zent::SavePersistentFilesDuringPlay);
    };
    const bench::PairedBest best = bench::BestByTurns(PumpTurns, withoutPass);
    if (platform::TickCount() != clockBefore) state.SkipWithError("the clock moved: a pass may have compared");
    state.counters["ns_per_turn"] = 1e9 * best.first / kTurnsPerRun;
    state.counters["ns_per_turn_without_pass"] = 1e9 * best.second / kTurnsPerRun;
    state.counters["pass_ns"] = 1e9 * (best.first - best.second) / kTurnsPerRun;
}
BENCHMARK(BM_PumpTurnWithPersistentFilesPass)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
