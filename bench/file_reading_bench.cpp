// Reading files as the engine does, each held against the least its work can cost in the same
// run: ReadWholeFile against one read into a buffer sized from fstat; a picture loaded as
// `lsp` loads it against its own decode from memory, and against that decode after the sized
// read of its file; a 20 MB script loaded with its labels found against a grep-like count of
// its label lines; a save point placed and found again far into that script against the same
// at its top.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/large_script.h"
#include "host/core/script/script_text.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/image_loader.h"
#include "platform/system/files.h"

namespace {

// 400 x 600 at 24 bits: 720,000 bytes of rows; and a 64 x 64 one of 12 KB, whose load is
// mostly the engine's fixed costs.
constexpr int kPictureWidth = 400, kPictureHeight = 600;
constexpr int kSmallPictureSide = 64;
constexpr const char* kPicture = "picture.bmp";
constexpr const char* kSmallPicture = "small.bmp";

std::string PictureFile(int width = kPictureWidth, int height = kPictureHeight) {
    const uint32_t stride = width * 3;
    zent::BitmapFileHeader file{zent::kBitmapType, 54 + stride * height, 0, 0, 54};
    zent::BitmapInfoHeader info{};
    info.size = 40;
    info.width = width;
    info.height = height;
    info.planes = 1;
    info.bitCount = 24;
    std::string out(54 + static_cast<size_t>(stride) * height, '\0');
    std::memcpy(out.data(), &file, 14);
    std::memcpy(out.data() + 14, &info, 40);
    for (size_t i = 54; i < out.size(); ++i) out[i] = static_cast<char>(i * 7 + i / stride);
    return out;
}

struct Folder {
    std::string picture = PictureFile();
    std::string smallPicture = PictureFile(kSmallPictureSide, kSmallPictureSide);
    std::string script = bench::LargeScript(";$L100000\r\n*define\r\ngame\r\n*start\r\n");

    Folder() {
        const std::string path = (std::filesystem::temp_directory_path() / "zent-file-reading-bench").string();
        std::filesystem::create_directories(path);
        std::ofstream(path + "/" + kPicture, std::ios::binary) << picture;
        std::ofstream(path + "/" + kSmallPicture, std::ios::binary) << smallPicture;
        std::ofstream(path + "/0.txt", std::ios::binary) << script;
        platform::EnterGameFolder(path);
    }
};

const Folder& Files() {
    static const Folder folder;
    return folder;
}

template <typename Work>
double SecondsPerRun(Work& work, int perRound) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < perRound; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / perRound;
}

struct Timing {
    double seconds;    // the engine's, per run
    double reference;  // the reference's, per run
    double Ratio() const { return seconds / reference; }
};

// The best of rounds of each taken in turn, so that a busy machine disturbs both alike.
template <typename Work, typename Reference>
Timing BestOfAlternateRounds(Work work, Reference reference, int perRound) {
    Timing best{1e9, 1e9};
    for (int round = 0; round < 9; ++round) {
        best.reference = std::min(best.reference, SecondsPerRun(reference, perRound));
        best.seconds = std::min(best.seconds, SecondsPerRun(work, perRound));
    }
    return best;
}

struct SizedBuffer {
    std::unique_ptr<char[]> bytes;
    size_t size;
};

// The least a whole read costs: one read into a buffer of the size fstat gives, never filled
// before.
SizedBuffer SizedRead(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    struct stat st;
    ::fstat(fd, &st);
    SizedBuffer buffer{std::unique_ptr<char[]>(new char[static_cast<size_t>(st.st_size)]), 0};
    const ssize_t got = ::read(fd, buffer.bytes.get(), static_cast<size_t>(st.st_size));
    ::close(fd);
    buffer.size = got > 0 ? static_cast<size_t>(got) : 0;
    benchmark::DoNotOptimize(buffer.bytes.get());
    return buffer;
}

// What `grep -c '^\*'` does: the file read, its label lines counted.
size_t GrepLikeCount(const char* name) {
    const SizedBuffer buffer = SizedRead(name);
    const char* p = buffer.bytes.get();
    const char* end = p + buffer.size;
    size_t count = 0;
    for (const char* line = p; line < end;) {
        if (*line == '*') ++count;
        const void* feed = std::memchr(line, '\n', static_cast<size_t>(end - line));
        line = feed ? static_cast<const char*>(feed) + 1 : end;
    }
    return count;
}

void BM_ReadWholeFile(benchmark::State& state) {
    Files();
    const auto read = [] {
        benchmark::DoNotOptimize(platform::ReadWholeFile(kPicture, platform::kLargestPictureFile));
    };
    for (auto _ : state) read();
    const Timing timing = BestOfAlternateRounds(read, [] { SizedRead(kPicture); }, 50);
    state.counters["sized_read_ms"] = 1000 * timing.reference;
    state.counters["ratio_to_sized_read"] = timing.Ratio();
    if (platform::ReadWholeFile(kPicture, platform::kLargestPictureFile) != Files().picture)
        state.SkipWithError("the bytes read differ from the file");
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMicrosecond);

// `lsp` loads its picture by tag; a fresh surface each time, as a new sprite is. The argument
// picks the picture: 0 the large one, 1 the small one.
void BM_LoadPictureAsLsp(benchmark::State& state) {
    const bool small = state.range(0) == 1;
    const std::string tag = std::string(":c;") + (small ? kSmallPicture : kPicture);
    const std::string& file = small ? Files().smallPicture : Files().picture;
    zent::DIBSurface surface;
    const auto load = [&surface, &tag] {
        zent::SurfaceReset(surface);
        zent::LoadImageTag(surface, tag);
        benchmark::DoNotOptimize(surface.desc.bits);
    };
    for (auto _ : state) load();
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    zent::DIBSurface decoded;
    const auto decode = [&] {
        zent::SurfaceReset(decoded);
        zent::SurfaceLoadBMP(decoded, bytes);
        benchmark::DoNotOptimize(decoded.desc.bits);
    };
    const Timing timing = BestOfAlternateRounds(load, decode, 50);
    state.counters["lsp_us"] = 1e6 * timing.seconds;
    state.counters["decode_us"] = 1e6 * timing.reference;
    state.counters["ratio_to_decode"] = timing.Ratio();
    // The least any load of the file costs: its sized read (the system calls that open, measure,
    // read and close it) and the decode of what it read.
    const char* name = small ? kSmallPicture : kPicture;
    const auto readAndDecode = [&decoded, name] {
        const SizedBuffer buffer = SizedRead(name);
        zent::SurfaceReset(decoded);
        zent::SurfaceLoadBMP(decoded, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer.bytes.get()), buffer.size));
        benchmark::DoNotOptimize(decoded.desc.bits);
    };
    const Timing least = BestOfAlternateRounds(load, readAndDecode, 50);
    state.counters["read_and_decode_us"] = 1e6 * least.reference;
    state.counters["ratio_to_read_and_decode"] = least.Ratio();
    if (!zent::SurfaceIsLoaded(surface)) state.SkipWithError("the engine loaded nothing");
}
BENCHMARK(BM_LoadPictureAsLsp)->ArgName("small")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void LoadScriptAndLabels() {
    zent::LoadScript();
    zent::BuildLabelTable();
}

void BM_LoadScriptWithLabels(benchmark::State& state) {
    Files();
    for (auto _ : state) LoadScriptAndLabels();
    const Timing timing = BestOfAlternateRounds(
        LoadScriptAndLabels, [] { benchmark::DoNotOptimize(GrepLikeCount("0.txt")); }, 1);
    state.counters["grep_count_ms"] = 1000 * timing.reference;
    state.counters["ratio_to_grep_count"] = timing.Ratio();
    state.counters["labels"] = static_cast<double>(zent::Labels().entries.size());
    if (zent::Labels().entries.size() != GrepLikeCount("0.txt")) state.SkipWithError("labels missed");
}
BENCHMARK(BM_LoadScriptWithLabels)->Unit(benchmark::kMillisecond);

// What a save and a load do with the save point's place: its line and colons counted, then
// found again in the text.
int32_t PlaceAndFind(int32_t position) {
    int32_t line = 0, colons = 0;
    zent::CountLinesTo(position, line, colons);
    return zent::FindSavedPosition(line, colons).value_or(-1);
}

void BM_SavePointFarIntoTheScript(benchmark::State& state) {
    Files();
    LoadScriptAndLabels();
    // Just after the first ':' of the line below a label.
    const zent::LabelTable& labels = zent::Labels();
    const int32_t top = labels.entries[2].position + 12;
    const int32_t far = labels.entries.back().position + 12;
    for (auto _ : state) benchmark::DoNotOptimize(PlaceAndFind(far));
    const Timing timing = BestOfAlternateRounds([far] { benchmark::DoNotOptimize(PlaceAndFind(far)); },
                                                [top] { benchmark::DoNotOptimize(PlaceAndFind(top)); }, 1000);
    state.counters["top_us"] = 1e6 * timing.reference;
    state.counters["ratio_far_to_top"] = timing.Ratio();
    if (PlaceAndFind(far) != far || PlaceAndFind(top) != top) state.SkipWithError("a place was not found again");
}
BENCHMARK(BM_SavePointFarIntoTheScript)->Unit(benchmark::kMicrosecond);

}  // namespace
