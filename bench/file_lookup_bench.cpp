// Case-blind lookups of names the disk does not hold as written (a missing file, a name in
// another letter case) in folders of 10, 1,000 and 16,000 files, each beside the same lookups
// in an empty folder in the same run: the ratio shows whether a lookup grows with the folder.
// The folders are dated an hour back, as an installed game's, or five hours ahead of the clock,
// as one unpacked from an archive made in a time zone ahead of the player's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/system/files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEmptyRounds = 2000;

// Longer than a tick of the clock that stamps a folder's changes.
constexpr auto kSettle = std::chrono::milliseconds(50);

fs::path MakeFolder(const std::string& tag, int files, std::chrono::hours dated = -std::chrono::hours(1)) {
    const fs::path folder = fs::temp_directory_path() / ("zent-lookup-bench-" + std::to_string(getpid()) + "-" + tag);
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "cg%05d.bmp", i);
        std::ofstream(folder / name) << "";
    }
    // Not changed a moment ago, as an installed game's folder (whose listing is not yet trusted
    // within a tick of its change).
    fs::last_write_time(folder, fs::last_write_time(folder) + dated);
    std::this_thread::sleep_for(kSettle);
    return folder;
}

// The two lookups a start-up makes most: a file the game does not ship, and one named in
// capitals that the disk holds in small letters.
void LookUp() {
    benchmark::DoNotOptimize(platform::FileExists("MISSING.TXT"));
    benchmark::DoNotOptimize(platform::FileExists("CG00001.BMP"));
}

double NanosecondsPerLookUp(const fs::path& folder, int rounds) {
    platform::EnterGameFolder(folder.string());
    LookUp();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) LookUp();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_CaseBlindLookUp(benchmark::State& state) {
    const fs::path previous = fs::current_path();
    const fs::path empty = MakeFolder("empty", 0);
    const fs::path folder = MakeFolder(std::to_string(state.range(0)), static_cast<int>(state.range(0)),
                                       std::chrono::hours(state.range(1)));
    platform::EnterGameFolder(folder.string());
    for (auto _ : state) LookUp();
    const double emptyNs = NanosecondsPerLookUp(empty, kEmptyRounds);
    const double filledNs = NanosecondsPerLookUp(folder, kEmptyRounds);
    state.counters["empty_folder_ns"] = emptyNs;
    state.counters["ratio_to_empty"] = filledNs / emptyNs;
    fs::current_path(previous);
    fs::remove_all(empty);
    fs::remove_all(folder);
}
BENCHMARK(BM_CaseBlindLookUp)
    ->ArgNames({"files", "dated_h"})
    ->Args({10, -1})
    ->Args({1000, -1})
    ->Args({16000, -1})
    ->Args({16000, 5});

}  // namespace
