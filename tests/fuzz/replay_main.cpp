// Runs a fuzz target once over every file of the folders and files it is given, as libFuzzer's
// -runs=0 would, but inside the test build with its sanitizers: the seed corpora are replayed
// without a build of their own. A crash or sanitizer report ends the program and fails its test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Every input file, as absolute paths: the targets may change the current folder as they start.
std::vector<std::filesystem::path> InputFiles(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given = std::filesystem::absolute(argv[i]);
        if (!std::filesystem::is_directory(given)) {
            files.push_back(given);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(given))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadInput(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::filesystem::path> files = InputFiles(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "replay: no input files\n");
        return 2;
    }
    const std::filesystem::path start = std::filesystem::current_path();
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    for (const std::filesystem::path& file : files) {
        std::fprintf(stderr, "replay: %s\n", file.c_str());
        const std::vector<uint8_t> input = ReadInput(file);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::fprintf(stderr, "replay: %zu inputs ran\n", files.size());
    // The targets keep their scratch folder for a look at a failing input; a replay that passed
    // has nothing to look at, and a test suite run again and again must not fill /tmp with them.
    const std::filesystem::path scratch = std::filesystem::current_path();
    if (scratch != start && scratch.filename().string().starts_with("zent-fuzz-")) {
        std::filesystem::current_path(start);
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return 0;
}
