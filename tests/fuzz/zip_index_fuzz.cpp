// Zip archives as the utility plug-in opens them: the central directory read, one entry found
// by name and every entry unpacked into a folder. Every input must unpack, stop at a bad
// entry or be refused; never a crash, nor a file written outside the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/system/zip_archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kArchive = "input.zip";
constexpr const char* kFolder = "unpacked";

// Anything written must stay inside the folder; the scratch folder holds only the archive.
void CheckNothingEscaped() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != kArchive && entry.path().filename() != kFolder) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zent::fuzz::WriteInput(kArchive, data, size);
    if (std::unique_ptr<platform::ZipArchive> zip = platform::ZipArchive::Open(kArchive, 0, platform::ZipMode::Read)) {
        platform::UnpackFolder here(".");
        zip->ExtractEntry("a.txt", here, "one-entry");
    }
    std::filesystem::remove("one-entry");
    platform::ExtractAll(kArchive, kFolder);
    CheckNothingEscaped();
    std::filesystem::remove_all(kFolder);
    return 0;
}
