/*
 * Measures how long the platform's mixer takes to render one 1024-frame stereo period from looping
 * noise voices in three source formats. The voices are built and started before the timed loop,
 * which then only renders. A bare summing loop over the same kind of noise counts its items the
 * same way, so its rate can be set beside the 16-voice runs.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/sound/mixer.h"

namespace {

constexpr size_t kFrames = 1024;  // one output period

// A linear congruential generator with a fixed seed, so each run mixes the same bytes. The state
// wraps at 32 bits and bits 16 to 23 are kept: the first state, 214013 + 2531011 = 2745024, gives
// 41.
std::vector<uint8_t> Noise(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    uint32_t state = 1;
    for (uint8_t& b : data) b = static_cast<uint8_t>((state = state * 214013 + 2531011) >> 16);
    return data;
}

// `voices` looping sounds of the given format, mixed one period at a time.
void MixVoices(benchmark::State& state, platform::PcmFormat format) {
    auto core = std::make_shared<platform::MixerCore>();
    std::vector<std::shared_ptr<platform::SoundBuffer>> buffers;
    std::vector<uint8_t> data = Noise(format.BytesPerSecond());
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto buffer = platform::MakeSoundBuffer(core, format, static_cast<uint32_t>(data.size()));
        buffer->Write(0, data);
        buffer->SetVolume(-600);
        buffer->Play(true);
        buffers.push_back(buffer);
    }
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        core->Render(out);
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one output frame of one voice, whatever the source rate: 16 voices make 16 * 1024
    // = 16384 an iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * kFrames);
}

void BM_MixStereo44100(benchmark::State& state) { MixVoices(state, {2, 44100, 16}); }
void BM_MixMono22050(benchmark::State& state) { MixVoices(state, {1, 22050, 16}); }
void BM_MixMono8Bit11025(benchmark::State& state) { MixVoices(state, {1, 11025, 8}); }

// The floor: summing already-converted stereo frames at unity gain, no resampling or controls.
void BM_ReferenceSum(benchmark::State& state) {
    std::vector<int16_t> source(kFrames * 2);
    std::vector<uint8_t> noise = Noise(source.size() * 2);
    std::copy_n(reinterpret_cast<const int16_t*>(noise.data()), source.size(), source.begin());
    std::vector<int32_t> acc(kFrames * 2);
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int64_t v = 0; v < state.range(0); ++v)
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += source[i];
        // Clamping waits for the whole sum: 16 samples of -32768 reach -524288, outside 16 bits
        // but well within the accumulator.
        for (size_t i = 0; i < acc.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * kFrames);
}

BENCHMARK(BM_MixStereo44100)->Arg(1)->Arg(16);
BENCHMARK(BM_MixMono22050)->Arg(1)->Arg(16);
BENCHMARK(BM_MixMono8Bit11025)->Arg(16);
BENCHMARK(BM_ReferenceSum)->Arg(16);

}  // namespace
