// The whole engine drawing frames headless: a script loop of `bg "bg.bmp",1` over a background
// and N masked sprites (the frame scene), run by the real `zent` binary at 800 x 600, 1280 x
// 720 and 1920 x 1080 with 1 to 128 sprites, against pixman drawing the same frame in the same
// run. The engine's start-up on the same pictures is measured on its own and taken off, so the
// figure is the time of one frame. Both sides are timed in processor time, which a busy
// machine disturbs far less than the wall clock ("ratio_to_pixman"); the wall-clock figure of
// the engine is beside it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/best_time.h"
#include "bench/frame_scene.h"
#include "tests/e2e/bmp_file.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

uint32_t Rgb(uint32_t bgr) { return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | bgr >> 16; }

struct Scene {
    int width, height, sprites;
};

void WritePictures(const fs::path& folder, const Scene& scene) {
    fs::create_directories(folder);
    WriteFile(folder / "bg.bmp", e2e::Bmp24(scene.width, scene.height,
                                            [](int x, int y) { return Rgb(bench::FrameBackgroundPixel(x, y)); }));
    WriteFile(folder / "spr.bmp", e2e::Bmp24(2 * bench::kFrameSpriteWidth, bench::kFrameSpriteHeight, [](int x, int y) {
        if (x >= bench::kFrameSpriteWidth) return 0x010101u * static_cast<uint32_t>(bench::FrameSpriteMask(x - bench::kFrameSpriteWidth, y));
        return Rgb(bench::FrameSpritePixel(x, y));
    }));
}

// The script of a game that shows the scene and then draws it `frames` times more.
void WriteScript(const fs::path& folder, const Scene& scene, int frames) {
    std::string script = ";$S" + std::to_string(scene.width) + "," + std::to_string(scene.height) + "\n*define\ngame\n*start\n";
    for (int i = 0; i < scene.sprites; ++i)
        script += "lsp " + std::to_string(10 + i) + ", \":a;spr.bmp\", " + std::to_string(bench::FrameSpriteX(i, scene.width)) +
                  ", " + std::to_string(bench::FrameSpriteY(i, scene.height)) + "\n";
    script += "bg \"bg.bmp\", 1\n";
    if (frames > 0) script += "for %0 = 1 to " + std::to_string(frames) + "\nbg \"bg.bmp\", 1\nnext\n";
    script += "end\n";
    WriteFile(folder / "0.txt", script);
}

// Each run takes the single-instance lock in its own folder: a zent running elsewhere on the
// machine would otherwise turn it away at once.
std::string EngineCommand(const fs::path& folder) {
    return "XDG_RUNTIME_DIR='" + folder.string() + "' " + ZENT_BINARY + " --headless --virtual-clock '" + folder.string() +
           "' >/dev/null 2>&1";
}

// Enough frames that the start-up's own spread hardly shows in the time of one frame, fewer
// for the larger frames.
int FramesFor(const Scene& scene) {
    const double pixels = static_cast<double>(scene.width) * scene.height + 120000.0 * scene.sprites;
    return static_cast<int>(std::clamp(3.0e9 / pixels, 100.0, 4000.0));
}

void BM_EngineFrameHeadless(benchmark::State& state) {
    const Scene scene{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
    const fs::path root = fs::temp_directory_path() / ("zent-frame-bench-" + std::to_string(getpid()));
    const int frames = FramesFor(scene);
    WritePictures(root / "none", scene);
    WriteScript(root / "none", scene, 0);
    WritePictures(root / "many", scene);
    WriteScript(root / "many", scene, frames);
    const bench::CommandTime startUp = bench::BestCommandTime(EngineCommand(root / "none"), 3);
    bench::CommandTime best{1e9, 1e9};
    for (auto _ : state) {
        const bench::CommandTime run = bench::TimeCommand(EngineCommand(root / "many"));
        best.cpu = std::min(best.cpu, std::max(0.0, run.cpu - startUp.cpu) / frames);
        best.wall = std::min(best.wall, std::max(0.0, run.wall - startUp.wall) / frames);
        state.SetIterationTime(best.wall);
    }
    bench::PixmanFrame pixman(scene.width, scene.height, scene.sprites);
    const double reference = pixman.CpuSecondsPerFrame();
    state.counters["cpu_ms"] = 1000 * best.cpu;
    state.counters["wall_ms"] = 1000 * best.wall;
    state.counters["pixman_ms"] = 1000 * reference;
    state.counters["ratio_to_pixman"] = best.cpu / reference;
    fs::remove_all(root);
}
BENCHMARK(BM_EngineFrameHeadless)
    ->ArgNames({"width", "height", "sprites"})
    ->ArgsProduct({{800}, {600}, {1, 8, 32, 128}})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 8})
    ->Args({1280, 720, 128})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 8})
    ->Args({1920, 1080, 128})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
