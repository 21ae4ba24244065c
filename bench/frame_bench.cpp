// The whole engine drawing frames headless: a script loop of `bg "bg.bmp",1` over the frame
// scene (background and eight masked sprites), run by the real `zent` binary, against pixman
// drawing the same frame in the same run. The engine's start-up is measured on its own and
// taken off, so the figure is the time of one frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/frame_scene.h"
#include "tests/e2e/bmp_file.h"

namespace {

namespace fs = std::filesystem;

// Enough frames that the start-up's own spread (tens of milliseconds on a busy machine)
// hardly shows in the time of one frame.
constexpr int kFrames = 2000;

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A game folder whose script draws `frames` frames and ends.
void WriteGame(const fs::path& folder, int frames) {
    fs::create_directories(folder);
    WriteFile(folder / "bg.bmp", e2e::Bmp24(bench::kFrameWidth, bench::kFrameHeight, [](int x, int y) {
        const uint32_t bgr = bench::FrameBackgroundPixel(x, y);
        return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | bgr >> 16;
    }));
    WriteFile(folder / "spr.bmp", e2e::Bmp24(2 * bench::kFrameSpriteWidth, bench::kFrameSpriteHeight, [](int x, int y) {
        if (x >= bench::kFrameSpriteWidth) return 0x010101u * static_cast<uint32_t>(bench::FrameSpriteMask(x - bench::kFrameSpriteWidth, y));
        const uint32_t bgr = bench::FrameSpritePixel(x, y);
        return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | bgr >> 16;
    }));
    std::string script = ";mode800\n*define\ngame\n*start\n";
    for (int i = 0; i < bench::kFrameSprites; ++i)
        script += "lsp " + std::to_string(10 + i) + ", \":a;spr.bmp\", " + std::to_string(bench::FrameSpriteX(i)) + ", " +
                  std::to_string(bench::FrameSpriteY(i)) + "\n";
    script += "bg \"bg.bmp\", 1\n";
    if (frames > 0) script += "for %0 = 1 to " + std::to_string(frames) + "\nbg \"bg.bmp\", 1\nnext\n";
    script += "end\n";
    WriteFile(folder / "0.txt", script);
}

// Each run takes the single-instance lock in its own folder: a zent running elsewhere on the
// machine would otherwise turn it away at once.
double SecondsOfRun(const fs::path& folder) {
    const std::string command = "XDG_RUNTIME_DIR='" + folder.string() + "' " + ZENT_BINARY + " --headless --virtual-clock '" +
                                folder.string() + "' >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BestSecondsOfRun(const fs::path& folder, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) best = std::min(best, SecondsOfRun(folder));
    return best;
}

void BM_EngineFrameHeadless(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("zent-frame-bench-" + std::to_string(getpid()));
    WriteGame(root / "none", 0);
    WriteGame(root / "many", kFrames);
    const double startUp = BestSecondsOfRun(root / "none", 3);
    double best = 1e9;
    for (auto _ : state) {
        const double frame = std::max(0.0, SecondsOfRun(root / "many") - startUp) / kFrames;
        state.SetIterationTime(frame);
        best = std::min(best, frame);
    }
    bench::PixmanFrame pixman;
    const double reference = pixman.SecondsPerFrame();
    state.counters["best_ms"] = 1000 * best;
    state.counters["pixman_ms"] = 1000 * reference;
    state.counters["ratio_to_pixman"] = best / reference;
    fs::remove_all(root);
}
BENCHMARK(BM_EngineFrameHeadless)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
