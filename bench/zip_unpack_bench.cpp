// `makezip('unzip', ...)` of a game's voice pack: 20,000 small entries into one folder, or
// spread over 4,000 folders, unpacked into a fresh folder as the utility plug-in unpacks them.
// Beside it, in the same run, libzip writes the same entries straight to files with nothing
// looked up: the ratio shows whether unpacking stays linear in the entries it writes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fennick/zip_command.h"
#include "platform/system/files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 20000;
constexpr int kRounds = 3;

// Each entry a few dozen bytes, stored: the cost is in the names, not in inflating.
std::string EntryName(int entry, int folders) {
    char name[48];
    if (folders == 0) std::snprintf(name, sizeof name, "voice%05d.ogg", entry);
    else std::snprintf(name, sizeof name, "ch%04d/voice%05d.ogg", entry % folders, entry);
    return name;
}

void MakeArchive(const fs::path& archive, int folders) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) std::abort();
    for (int folder = 0; folder < folders; ++folder) {
        char name[16];
        std::snprintf(name, sizeof name, "ch%04d", folder);
        zip_dir_add(z, name, 0);
    }
    static const char kBytes[] = "OggS small voice line of a game's voice pack";
    for (int entry = 0; entry < kEntries; ++entry) {
        zip_source_t* source = zip_source_buffer(z, kBytes, sizeof kBytes - 1, 0);
        const zip_int64_t at = zip_file_add(z, EntryName(entry, folders).c_str(), source, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) std::abort();
}

// Every entry written to its file with libzip and stdio, its folders made as they come.
void ExtractPlainly(const fs::path& archive, const fs::path& target) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    const zip_int64_t count = zip_get_num_entries(z, 0);
    char buffer[8192];
    for (zip_int64_t i = 0; i < count; ++i) {
        const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        const fs::path path = target / name;
        fs::create_directories(name.ends_with('/') ? path : path.parent_path());
        if (name.ends_with('/')) continue;
        zip_file_t* entry = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        FILE* out = std::fopen(path.c_str(), "wb");
        for (zip_int64_t got; (got = zip_fread(entry, buffer, sizeof buffer)) > 0;)
            std::fwrite(buffer, 1, static_cast<size_t>(got), out);
        std::fclose(out);
        zip_fclose(entry);
    }
    zip_discard(z);
}

template <typename Unpack>
double BestSeconds(const fs::path& target, Unpack unpack) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(target);
        const auto start = std::chrono::steady_clock::now();
        unpack();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_UnzipVoicePack(benchmark::State& state) {
    const int folders = static_cast<int>(state.range(0));
    const fs::path previous = fs::current_path();
    const fs::path game = fs::temp_directory_path() / ("zent-unzip-bench-" + std::to_string(getpid()));
    fs::create_directories(game);
    platform::EnterGameFolder(game.string());
    MakeArchive(game / "voice.zip", folders);
    double engine = 0;
    for (auto _ : state) {
        engine = BestSeconds(game / "voice", [] { fennick::MakeZip({"unzip", "voice.zip", "voice"}); });
        state.SetIterationTime(engine);
    }
    if (!fs::exists(game / "voice" / EntryName(kEntries - 1, folders))) state.SkipWithError("nothing unpacked");
    const double plain = BestSeconds(game / "plain", [&] { ExtractPlainly(game / "voice.zip", game / "plain"); });
    state.counters["plain_libzip_s"] = plain;
    state.counters["ratio_to_plain"] = engine / plain;
    fs::current_path(previous);
    fs::remove_all(game);
}
BENCHMARK(BM_UnzipVoicePack)
    ->ArgNames({"folders"})
    ->Arg(0)
    ->Arg(4000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
