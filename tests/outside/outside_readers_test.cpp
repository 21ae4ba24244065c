// The outside libraries read the files a game names as the engine's own readers do: what is
// not a regular file (a FIFO, a device behind a link) is refused at once, never read or waited on.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "include/zent/ztpng.h"

namespace {

namespace fs = std::filesystem;

// Far beyond what refusing a file takes on a busy machine.
constexpr auto kDeadline = std::chrono::seconds(60);

using OggOpenProc = int (*)(const char* fileName, int* channels, int* samplesPerSecond, int* pcmBytes);

// Opens `file` through one library's entry; true when the library took it.
struct Reader {
    const char* library;
    bool (*opens)(void* library, const char* file);
};

bool PngOpens(void* library, const char* file) {
    const auto getInfo = reinterpret_cast<PngGetInfoProc>(::dlsym(library, "PngGetInfo"));
    int width = 0, height = 0;
    return getInfo && getInfo(&width, &height, file, 0, 0, 1) != 0;
}

bool OggOpens(void* library, const char* file) {
    const auto open = reinterpret_cast<OggOpenProc>(::dlsym(library, "OggOpen"));
    int channels = 0, rate = 0, bytes = 0;
    const bool opened = open && open(file, &channels, &rate, &bytes) != 0;
    if (const auto close = reinterpret_cast<int (*)()>(::dlsym(library, "OggClose"))) close();
    return opened;
}

class OutsideReaders : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zent-outside-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ASSERT_EQ(::mkfifo((folder_ + "/fifo.dat").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", folder_ + "/zero.dat");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Whether the library took `file`, or nothing when it was still at it by the deadline: a
    // reader waiting for the FIFO's writer is then let go by one that comes and closes at once.
    std::optional<bool> OpensBeforeTheDeadline(const Reader& reader, const std::string& file) {
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> opened = answer->get_future();
        std::thread([library = library_, reader, file, answer] {
            answer->set_value(reader.opens(library, file.c_str()));
        }).detach();
        if (opened.wait_for(kDeadline) == std::future_status::ready) return opened.get();
        const int writer = ::open((folder_ + "/fifo.dat").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        return std::nullopt;
    }

    std::string folder_;
    void* library_ = nullptr;  // kept loaded, as the engine keeps them, for a reader that may still run
};

TEST_F(OutsideReaders, WhatIsNotARegularFileIsRefusedAtOnce) {
    const Reader readers[] = {{ZENT_ZTPNG_LIBRARY, PngOpens}, {ZENT_OGGDEC_LIBRARY, OggOpens}};
    for (const Reader& reader : readers) {
        library_ = ::dlopen(reader.library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        for (const char* name : {"fifo.dat", "zero.dat"}) {
            EXPECT_EQ(OpensBeforeTheDeadline(reader, folder_ + "/" + name), std::optional<bool>(false))
                << reader.library << ": " << name;
        }
    }
}

}  // namespace
