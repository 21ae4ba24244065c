// Archive decoding and index costs. The decoders are compared with zlib's inflate producing
// the same output bytes in the same run, so the figures read as "how far from a well-known
// decompressor" whatever the machine.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "host/storage/archives/archives.h"
#include "tests/graphics/archive_writers.h"

namespace {

using namespace zent;

// Script-like text mixed with picture-like rows: what games keep in their archives.
std::vector<uint8_t> GameLikeData(size_t size) {
    // The seed is fixed, so each run packs the same bytes. About one round in three adds the text
    // line and a changing digit; the others add a 96-byte ramp rising by 2, shifted as a whole by
    // 0 to 3. The text repeats almost exactly, while the ramps come in only four variants.
    std::vector<uint8_t> out;
    uint32_t seed = 12345;
    const std::string line = "\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x76 mes 1,\"text\" ;\r\n";
    while (out.size() < size) {
        // A linear congruential step that wraps at 32 bits. Its low bits repeat after short
        // periods, so the choices below are taken from bit 16 upwards.
        seed = seed * 214013 + 2531011;
        if ((seed >> 16) % 3 == 0) {
            out.insert(out.end(), line.begin(), line.end());
            out.push_back(static_cast<uint8_t>('0' + (seed >> 20) % 10));
        } else {
            for (int x = 0; x < 96; ++x) out.push_back(static_cast<uint8_t>(x * 2 + ((seed >> 24) & 3)));
        }
    }
    // The last piece usually runs past the requested size and is cut here.
    out.resize(size);
    return out;
}

std::vector<uint8_t> PictureLikePixels(int width, int height) {
    // Rows are packed without padding, three bytes a pixel.
    std::vector<uint8_t> bgr(static_cast<size_t>(width * height * 3));
    uint32_t seed = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 214013 + 2531011;
            size_t at = static_cast<size_t>((y * width + x) * 3);
            // The first two channels share one noise value of 0 to 4, and the third has none. At
            // 640 x 480 the third reaches (639 + 479) / 4 = 279 in the far corner, which wraps to
            // 23.
            int noise = static_cast<int>((seed >> 16) % 5);
            bgr[at] = static_cast<uint8_t>(x / 3 + noise);
            bgr[at + 1] = static_cast<uint8_t>(y / 2 + noise);
            bgr[at + 2] = static_cast<uint8_t>((x + y) / 4);
        }
    }
    return bgr;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    // compressBound gives the worst-case length, so the buffer is large enough before packing.
    // compress2 then overwrites size with the length really used, and the resize drops the rest.
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// The caller must size `out` to the full inflated length beforehand: zlib reports an error when
// the output does not fit, and that ends the program rather than letting a failed run be timed.
void InflateInto(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK) std::abort();
}

// One mebibyte of input, built on the first call and kept. Callers fetch it before their timed
// loop, so that building it is not measured.
const std::vector<uint8_t>& LzssPlain() {
    static const std::vector<uint8_t> data = GameLikeData(1 << 20);
    return data;
}

// Packed from the very bytes LzssPlain returns, so that function's size is the output size to hand
// to a decoder.
const std::vector<uint8_t>& LzssPacked() {
    static const std::vector<uint8_t> packed = test::EncodeLzss(LzssPlain());
    return packed;
}

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

const std::vector<uint8_t>& PlanePacked() {
    static const std::vector<uint8_t> packed =
        test::EncodePlaneImage(kPictureWidth, kPictureHeight, PictureLikePixels(kPictureWidth, kPictureHeight));
    return packed;
}

// Seconds of one call of `work`, the best of a few rounds so that a busy machine disturbs it least.
template <typename Work>
double BestSecondsOf(Work work) {
    // Starts above any real timing, so the first round replaces it. Each round averages 20 calls
    // and the smallest of five averages is returned, which makes 100 calls in all.
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20);
    }
    return best;
}

// "time_vs_zlib" is the decoder's time over zlib inflating the same output, both timed here.
void BM_LzssDecode(benchmark::State& state) {
    const std::vector<uint8_t>& packed = LzssPacked();
    size_t size = LzssPlain().size();
    for (auto _ : state) benchmark::DoNotOptimize(LZSSDecode(packed, size));
    // Throughput counts the bytes produced, not the packed bytes read, so it can be set beside the
    // zlib benchmark of the same output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    // Packed size over plain size: 0.25 would mean the stream takes a quarter of the space.
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(size);
    // This second measurement comes after the benchmark loop, so it adds nothing to the loop's own
    // time. A time_vs_zlib of 0.5 would mean the decoder needs half of zlib's time.
    const std::vector<uint8_t> deflated = Deflate(LzssPlain());
    std::vector<uint8_t> inflated(size);
    const double ours = BestSecondsOf([&] { benchmark::DoNotOptimize(LZSSDecode(packed, size)); });
    const double zlib = BestSecondsOf([&] { InflateInto(deflated, inflated); });
    state.counters["time_vs_zlib"] = ours / zlib;
}
BENCHMARK(BM_LzssDecode);

// The two builds of the decoder on the same stream: "extract_vs_shifts" below 1 means the bit
// extract is the quicker here, and "chosen_extract" says which one the dispatcher took.
void BM_LzssDecodeByExtract(benchmark::State& state) {
    // This has to come before the first bitextract decode, which needs the instruction.
    // SkipWithError only marks the benchmark as skipped; the return is what leaves the function.
    if (!bitextract::Supported()) {
        state.SkipWithError("no bit extract on this processor");
        return;
    }
    const std::vector<uint8_t>& packed = LzssPacked();
    const size_t size = LzssPlain().size();
    for (auto _ : state) benchmark::DoNotOptimize(bitextract::LZSSDecode(packed, size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    const double extract = BestSecondsOf([&] { benchmark::DoNotOptimize(bitextract::LZSSDecode(packed, size)); });
    const double shifts = BestSecondsOf([&] { benchmark::DoNotOptimize(baseline::LZSSDecode(packed, size)); });
    state.counters["extract_vs_shifts"] = extract / shifts;
    state.counters["chosen_extract"] = bitextract::Chosen() ? 1 : 0;
}
BENCHMARK(BM_LzssDecodeByExtract);

// Calls the shift build directly instead of going through the dispatcher, so it measures that
// build even where LZSSDecode would choose the other.
void BM_LzssDecodeByShifts(benchmark::State& state) {
    const std::vector<uint8_t>& packed = LzssPacked();
    const size_t size = LzssPlain().size();
    for (auto _ : state) benchmark::DoNotOptimize(baseline::LZSSDecode(packed, size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_LzssDecodeByShifts);

// The zlib side of the LZSS comparison: it restores the same plain bytes, into a buffer allocated
// once before the loop.
void BM_LzssOutputByZlibInflate(benchmark::State& state) {
    std::vector<uint8_t> packed = Deflate(LzssPlain());
    std::vector<uint8_t> out(LzssPlain().size());
    for (auto _ : state) {
        InflateInto(packed, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(out.size());
}
BENCHMARK(BM_LzssOutputByZlibInflate);

void BM_PlaneImageDecode(benchmark::State& state) {
    const std::vector<uint8_t>& packed = PlanePacked();
    // The output size is known only from a decoded image, so each iteration stores it and the byte
    // count after the loop uses the last one.
    size_t size = 0;
    for (auto _ : state) {
        std::optional<PlaneImage> image = DecodePlaneImage(packed);
        size = image->bits.size();
        benchmark::DoNotOptimize(image->bits.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PlaneImageDecode);

void BM_PlaneOutputByZlibInflate(benchmark::State& state) {
    // Decodes the plane image once to get its exact output bytes, then deflates those, so that
    // both plane benchmarks produce the same data.
    std::vector<uint8_t> bits = DecodePlaneImage(PlanePacked())->bits;
    std::vector<uint8_t> packed = Deflate(bits);
    std::vector<uint8_t> out(bits.size());
    for (auto _ : state) {
        InflateInto(packed, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_PlaneOutputByZlibInflate);

constexpr int kIndexEntries = 10000;

// The running number alone keeps the names distinct; the second number varies their endings. Entry
// 3 gives 3 * 7919 % 1000 = 757, so its name is "cg\ev3_757.bmp".
std::string EntryName(int i) { return "cg\\ev" + std::to_string(i) + "_" + std::to_string(i * 7919 % 1000) + ".bmp"; }

// A game folder holding one 10,000-entry archive of each kind, made once for the run.
void BigIndexFolder() {
    // Function-local statics: the folder is made before the archives are written into it, and it
    // lives until the program ends. Later calls find both done and write nothing.
    static const test::TempGameFolder folder;
    static const bool written = [] {
        std::vector<test::ZtaFixtureEntry> zta;
        std::vector<test::NamedBytes> zt2;
        for (int i = 0; i < kIndexEntries; ++i) {
            // Each entry holds a single byte, the low eight bits of its number (entry 300 holds
            // 44), so the archives are nearly all index.
            zta.push_back(test::StoredEntry(EntryName(i), {static_cast<uint8_t>(i)}));
            zt2.push_back({EntryName(i), {static_cast<uint8_t>(i)}});
        }
        folder.Write("arc.zta", test::WriteZtaArchive(zta));
        folder.Write("00.zt2", test::WriteZt2Archive(zt2));
        return true;
    }();
    benchmark::DoNotOptimize(written);
}

void BM_ZtaIndexOpen10000(benchmark::State& state) {
    BigIndexFolder();
    for (auto _ : state) {
        // The reset is part of each iteration, so its cost is included along with enabling the
        // archives and building the cache.
        ResetArchiveState();
        EnableZtaArchives();
        ZTABuildCache();
    }
    // Items are index entries, so the rate reads as entries per second rather than openings.
    state.SetItemsProcessed(state.iterations() * kIndexEntries);
}
BENCHMARK(BM_ZtaIndexOpen10000)->Unit(benchmark::kMillisecond);

void BM_Zt2IndexOpen10000(benchmark::State& state) {
    BigIndexFolder();
    for (auto _ : state) ZT2OpenSet();
    state.SetItemsProcessed(state.iterations() * kIndexEntries);
}
BENCHMARK(BM_Zt2IndexOpen10000)->Unit(benchmark::kMillisecond);

// Every eighth name is a miss, 128 of the 1024. The others exist but are spelled with capitals and
// a forward slash, unlike the stored names. For i = 1, entry 9 is "cg\ev9_271.bmp"; substr(5)
// drops "cg\ev", and the result is "CG/EV9_271.bmp".
std::vector<std::string> LookupNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i) names.push_back(i % 8 == 0 ? "se\\missing.wav" : "CG/EV" + EntryName(i * 9 % kIndexEntries).substr(5));
    return names;
}

void BM_ZtaLookup10000(benchmark::State& state) {
    // The archives must be on disk before the cache is built, and the cache must be built before
    // the first lookup. All of it happens outside the timed loop.
    BigIndexFolder();
    ResetArchiveState();
    EnableZtaArchives();
    ZTABuildCache();
    std::vector<std::string> names = LookupNames();
    size_t i = 0;
    // Cycles through the names, so a long run repeats the same mix of hits and misses.
    for (auto _ : state) benchmark::DoNotOptimize(ZTAFindEntry(names[i++ % names.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZtaLookup10000);

void BM_Zt2Lookup10000(benchmark::State& state) {
    BigIndexFolder();
    // Opened once, so the loop below times lookups only.
    ZT2OpenSet();
    std::vector<std::string> names = LookupNames();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ZT2FindEntry(names[i++ % names.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Zt2Lookup10000);

}  // namespace
