// Start-up to the first frame: the real `zent` binary, headless, on a game that ends at its
// first line, against the least SDL program that opens video and audio, a window and a
// renderer and presents once, both on SDL's dummy drivers, in the same run; and the same game
// with 20 MB of script behind its end against `grep -c` counting that script's label lines. The figures are
// the processor time of each whole process (user and system), which a busy machine disturbs
// far less than the wall clock, and the wall clock beside them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/best_time.h"
#include "bench/large_script.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEndAtOnce = "*define\ngame\n*start\nend\n";

// The engine takes the single-instance lock in a folder of the bench's own (by default the
// game's), so a zent running elsewhere on the machine does not turn it away.
std::string EngineCommand(const fs::path& game, const std::string& script = kEndAtOnce,
                          const fs::path& lockFolder = {}) {
    std::ofstream(game / "0.txt", std::ios::binary) << script;
    const fs::path lock = lockFolder.empty() ? game : lockFolder;
    return "XDG_RUNTIME_DIR='" + lock.string() + "' " + ZENT_BINARY + " --headless --virtual-clock '" + game.string() +
           "' >/dev/null 2>&1";
}

const std::string kLeastSdl = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + LEAST_SDL_PROGRAM + " >/dev/null 2>&1";

// Times the engine's command as the benchmark's iterations, then prints the best processor
// time of it and of the reference, named `reference`, and their ratios; gives both.
struct TimedPair {
    bench::CommandTime ours, theirs;
};

TimedPair TimeAgainst(benchmark::State& state, const std::string& engine, const std::string& referenceCommand,
                      const std::string& reference) {
    for (auto _ : state) state.SetIterationTime(bench::TimeCommand(engine).wall);
    const bench::CommandTime ours = bench::BestCommandTime(engine, 5);
    const bench::CommandTime theirs = bench::BestCommandTime(referenceCommand, 5);
    state.counters["cpu_ms"] = 1000 * ours.cpu;
    state.counters[reference + "_cpu_ms"] = 1000 * theirs.cpu;
    state.counters["cpu_ratio"] = ours.cpu / theirs.cpu;
    state.counters["wall_ratio"] = ours.wall / theirs.wall;
    return {ours, theirs};
}

fs::path GameFolder(const std::string& name) {
    const fs::path game = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    fs::create_directories(game);
    return game;
}

void BM_EngineStartUp(benchmark::State& state) {
    const fs::path game = GameFolder("zent-startup-bench");
    TimeAgainst(state, EngineCommand(game), kLeastSdl, "least_sdl");
    fs::remove_all(game);
}
BENCHMARK(BM_EngineStartUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Start-up in a game folder of many files (pictures the disk holds in small letters, among
// which the start-up's lookups of missing files and of names in capitals are made), beside the
// same start-up in a folder that holds only the script, in the same run.
void BM_EngineStartUpAmongFiles(benchmark::State& state) {
    const fs::path base = fs::temp_directory_path() / ("zent-startup-files-bench-" + std::to_string(getpid()));
    const fs::path empty = base / "empty", filled = base / "filled", lock = base / "lock";
    for (const fs::path& folder : {empty, filled, lock}) fs::create_directories(folder);
    for (int64_t i = 0; i < state.range(0); ++i) std::ofstream(filled / ("cg" + std::to_string(i) + ".bmp"));
    const std::string emptyCommand = EngineCommand(empty, kEndAtOnce, lock),
                      filledCommand = EngineCommand(filled, kEndAtOnce, lock);
    // An installed game's folder, not one changed a moment ago; the lock lives elsewhere, as it
    // does in a player's session.
    for (const fs::path& folder : {empty, filled})
        fs::last_write_time(folder, fs::last_write_time(folder) - std::chrono::hours(1));
    for (auto _ : state) state.SetIterationTime(bench::TimeCommand(filledCommand).wall);
    const bench::CommandTime ours = bench::BestCommandTime(filledCommand, 5);
    const bench::CommandTime bare = bench::BestCommandTime(emptyCommand, 5);
    state.counters["empty_folder_cpu_ms"] = 1000 * bare.cpu;
    state.counters["cpu_ratio_to_empty"] = ours.cpu / bare.cpu;
    state.counters["wall_ratio_to_empty"] = ours.wall / bare.wall;
    fs::remove_all(base);
}
BENCHMARK(BM_EngineStartUpAmongFiles)->Arg(1000)->Arg(16000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole script is loaded and its labels found before the game's first line runs. Most
// of a start-up is the engine's own whatever the script, so beside the whole processes the
// script's share is printed: this start-up less that of a one-line game in the same run,
// against grep's whole process.
void BM_LargeScriptStartUp(benchmark::State& state) {
    const fs::path game = GameFolder("zent-large-script-bench"), oneLine = GameFolder("zent-one-line-bench");
    const std::string engine =
        EngineCommand(game, bench::LargeScript(";$L100000\r\n*define\r\ngame\r\n*start\r\nend\r\n"));
    const TimedPair large =
        TimeAgainst(state, engine, "grep -c '^\\*' '" + (game / "0.txt").string() + "' >/dev/null", "grep_count");
    const double oneLineCpu = bench::BestCommandTime(EngineCommand(oneLine), 5).cpu;
    const double share = large.ours.cpu - oneLineCpu;
    state.counters["one_line_cpu_ms"] = 1000 * oneLineCpu;
    state.counters["script_share_cpu_ms"] = 1000 * share;
    state.counters["share_to_grep_ratio"] = share / large.theirs.cpu;
    fs::remove_all(game);
    fs::remove_all(oneLine);
}
BENCHMARK(BM_LargeScriptStartUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_LeastSdlProgram(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(bench::TimeCommand(kLeastSdl).wall);
}
BENCHMARK(BM_LeastSdlProgram)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
