// Presenting an 800 x 600 frame in a window: the engine's bottom-up 24-bit picture handed to
// PresentFrame, which keeps it and shows it through the window's renderer, against a memcpy
// of the same frame in the same run. Without a display the window is SDL's dummy one, drawn
// by the software renderer; under a display (Xvfb) it is a real window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/best_time.h"
#include "platform/window/frame_rows.h"
#include "platform/window/window.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kStride = (kWidth * 3 + 3) & ~3;
constexpr int kTextRows = 24;  // one line of text typed into the picture

intptr_t Ignore(const platform::Message&) { return 0; }

void OpenWindowOnce() {
    static const bool opened = [] {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (!platform::InitDisplay(false)) std::abort();
        platform::CreateMainWindow(kWidth, kHeight, Ignore);
        platform::ShowMainWindow();
        return true;
    }();
    (void)opened;
}

std::vector<uint8_t> Picture(uint32_t seed) {
    std::vector<uint8_t> bits(static_cast<size_t>(kStride) * kHeight);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>((i * 7 + seed * 131) >> 2);
    return bits;
}

void Present(const std::vector<uint8_t>& bits) { platform::PresentFrame(bits.data(), kWidth, kHeight, kStride); }

double MemcpySeconds() {
    const std::vector<uint8_t> from = Picture(1);
    std::vector<uint8_t> to(from.size());
    return bench::BestSecondsPerRun([&] {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    });
}

// Each benchmark alternates between two frames that differ in `rows` rows.
void RunPresent(benchmark::State& state, int rows) {
    OpenWindowOnce();
    std::vector<uint8_t> frames[2] = {Picture(1), Picture(1)};
    const std::vector<uint8_t> other = Picture(2);
    const size_t firstRow = static_cast<size_t>(kHeight - rows) / 2;
    std::memcpy(frames[1].data() + kStride * firstRow, other.data(), static_cast<size_t>(kStride) * rows);
    int next = 0;
    for (auto _ : state) {
        Present(frames[next]);
        next ^= 1;
    }
    const double ours = bench::BestSecondsPerRun([&] {
        Present(frames[next]);
        next ^= 1;
    });
    const double reference = MemcpySeconds();
    state.counters["memcpy_ms"] = 1000 * reference;
    state.counters["ratio_to_memcpy"] = ours / reference;
}

void BM_PresentChangedFrame(benchmark::State& state) { RunPresent(state, kHeight); }
BENCHMARK(BM_PresentChangedFrame)->Unit(benchmark::kMillisecond);

void BM_PresentTextLine(benchmark::State& state) { RunPresent(state, kTextRows); }
BENCHMARK(BM_PresentTextLine)->Unit(benchmark::kMillisecond);

void BM_PresentUnchangedFrame(benchmark::State& state) { RunPresent(state, 0); }
BENCHMARK(BM_PresentUnchangedFrame)->Unit(benchmark::kMillisecond);

// A row kernel over every row of the frame, writing `bytesOut` bytes a pixel.
void RunRowKernel(benchmark::State& state, void (*kernel)(const uint8_t*, uint8_t*, int), int bytesOut) {
    const std::vector<uint8_t> from = Picture(1);
    const size_t rowOut = static_cast<size_t>(kWidth) * bytesOut;
    std::vector<uint8_t> to(rowOut * kHeight);
    auto run = [&] {
        for (int y = 0; y < kHeight; ++y) kernel(from.data() + static_cast<size_t>(y) * kStride, to.data() + y * rowOut, kWidth);
        benchmark::DoNotOptimize(to.data());
    };
    for (auto _ : state) run();
    const double reference = MemcpySeconds();
    state.counters["memcpy_ms"] = 1000 * reference;
    state.counters["ratio_to_memcpy"] = bench::BestSecondsPerRun(run) / reference;
}

// The widening of every row alone, the upload's share of a changed frame.
void BM_WidenFrameRows(benchmark::State& state) { RunRowKernel(state, platform::WidenBgrRow, 4); }
BENCHMARK(BM_WidenFrameRows)->Unit(benchmark::kMillisecond);

// The RGB copy of the frame that a shot, or a window mirroring the picture, takes.
void BM_SwapFrameRows(benchmark::State& state) { RunRowKernel(state, platform::SwapRedBlueRow, 3); }
BENCHMARK(BM_SwapFrameRows)->Unit(benchmark::kMillisecond);

void BM_MemcpyFrame(benchmark::State& state) {
    const std::vector<uint8_t> from = Picture(1);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
