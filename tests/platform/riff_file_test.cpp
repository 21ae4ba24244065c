/*
 * Writes RIFF files whose size field is right, too large, too small or huge, and checks what bytes
 * and fault the two readers give for each. Le32, Chunk and Header build the bytes, with stated
 * sizes that may differ from the real ones; Write puts them in a temporary game folder, which the
 * fixture enters and later removes. The table holds what ReadRiffOrOtherFile should give, and the
 * expectation for ReadRiffFile is derived from it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/files.h"
#include "platform/system/riff_file.h"

namespace {

using platform::RiffFault;
namespace fs = std::filesystem;

// 1 MiB for the whole file, including the 8 bytes that the size field does not count: a field of
// kBound - 8 just fits and kBound - 7 does not.
constexpr uint64_t kBound = 1 << 20;

std::string Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A RIFF header that names `claimed` bytes after its size field.
std::string Header(uint32_t claimed, const char* form = "WAVE") { return "RIFF" + Le32(claimed) + form; }

// `named` goes into the size field as it is and may differ from the body's length. No pad byte is
// added, so the bodies passed here have even lengths.
std::string Chunk(const char* id, uint32_t named, const std::string& body) { return id + Le32(named) + body; }

class RiffFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zent-riff-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = fs::current_path();
        ASSERT_TRUE(platform::EnterGameFolder(folder_));
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    // `bytes`, then a hole up to `size` when that is larger: a sparse file of any size costs
    // nothing to make, and its reader nothing but the time to read what it holds.
    void Write(const std::string& name, const std::string& bytes, uint64_t size = 0) {
        // The stream truncates what an earlier case left under the name and is closed before the
        // file is stretched.
        std::ofstream(fs::path(folder_) / name, std::ios::binary) << bytes;
        if (size > bytes.size()) fs::resize_file(fs::path(folder_) / name, size);
    }

    std::string folder_;
    fs::path previous_;
};

// Each file is read both by a reader that takes only RIFF files and by one that also takes
// files of another kind whole; they differ only on a file that is no RIFF.
TEST_F(RiffFileTest, TheHeaderIsReadFirstAndNothingPastTheLengthItNames) {
    const std::string format = Chunk("fmt ", 16, std::string(16, '\x01'));
    const std::string data = Chunk("data", 8, "\x10\x20\x30\x40\x50\x60\x70\x80");
    const std::string fine = Header(4 + format.size() + data.size()) + format + data;
    // The header counts 4 + 24 + 12 = 40 bytes, so reading ends at 48: the data chunk keeps its
    // own 8-byte header and 4 of its 100 bytes.
    const std::string cutChunk = Header(4 + format.size() + 12) + format + Chunk("data", 100, std::string(100, 'd'));
    struct Case {
        const char* what;
        std::string file;
        uint64_t sparseSize;
        RiffFault fault;
        std::string kept;
    };
    const Case cases[] = {
        {"a whole file", fine, 0, RiffFault::None, fine},
        {"a tool's leftovers past the length", fine + "LIST junk the tool left", 0, RiffFault::None, fine},
        {"a length past the end of a file cut short", Header(5000) + format, 0, RiffFault::None, Header(5000) + format},
        {"a last chunk running past the length", cutChunk, 0, RiffFault::None, cutChunk.substr(0, 8 + 4 + 24 + 12)},
        {"a length that names no form type", Header(2) + format, 0, RiffFault::None, Header(2).substr(0, 10)},
        {"gigabytes claimed and held", Header(0xFFFFFFF0), 3ull << 30, RiffFault::TooLarge, ""},
        {"a length one byte over the bound", Header(kBound - 7), kBound + 64, RiffFault::TooLarge, ""},
        {"a length right at the bound", Header(kBound - 8), kBound + 64, RiffFault::None,
         Header(kBound - 8) + std::string(kBound - 12, '\0')},
        {"no RIFF header", "OggS and what follows", 0, RiffFault::None, "OggS and what follows"},
        {"shorter than a header", "RIFF", 0, RiffFault::None, "RIFF"},
        {"gigabytes of junk", "", 3ull << 30, RiffFault::TooLarge, ""},
    };
    for (const Case& c : cases) {
        Write("sound.wav", c.file, c.sparseSize);
        // A file needs its 12 header bytes to count as RIFF, so the bare 4-byte "RIFF" is NotRiff
        // for the strict reader and a plain file for the other.
        const bool riff = c.file.size() >= 12 && c.file.starts_with("RIFF");
        // Asked for in upper case though stored in lower case, so the name lookup must ignore
        // case.
        const platform::RiffRead either = platform::ReadRiffOrOtherFile("SOUND.WAV", kBound);
        EXPECT_EQ(either.fault, c.fault) << c.what;
        EXPECT_EQ(either.bytes, c.kept) << c.what;
        const platform::RiffRead only = platform::ReadRiffFile("SOUND.WAV", kBound);
        EXPECT_EQ(only.fault, riff ? c.fault : RiffFault::NotRiff) << c.what;
        EXPECT_EQ(only.bytes, riff ? c.kept : "") << c.what;
    }
}

TEST_F(RiffFileTest, WhatIsNoRegularFileIsMissing) {
    // Opening a pipe for reading normally waits until something opens it for writing, and nothing
    // does here: a reader that simply opened it would hang.
    ASSERT_EQ(::mkfifo((folder_ + "/pipe.wav").c_str(), 0600), 0);
    fs::create_directory(folder_ + "/folder.wav");
    for (const char* name : {"none.wav", "pipe.wav", "folder.wav"}) {
        EXPECT_EQ(platform::ReadRiffFile(name, kBound).fault, RiffFault::Missing) << name;
        EXPECT_EQ(platform::ReadRiffOrOtherFile(name, kBound).fault, RiffFault::Missing) << name;
    }
}

}  // namespace
