#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fennick/zip_command.h"
#include "platform/system/files.h"
#include "platform/system/zip_archive.h"

namespace fennick_test {
namespace {

namespace fs = std::filesystem;
using fennick::MakeZip;

// Each test works in a folder of its own, made the current one as a game folder is.
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fennick-zip-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        previous_ = fs::current_path();
        ASSERT_TRUE(platform::EnterGameFolder(folder_.string()));
    }
    void TearDown() override {
        platform::EnterGameFolder(previous_.string());
        fs::remove_all(folder_);
    }

    static void Write(const std::string& name, const std::string& bytes) {
        fs::create_directories(fs::path(name).parent_path().empty() ? "." : fs::path(name).parent_path());
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    struct Entry {
        std::string name;
        uint16_t method;
    };
    static std::vector<Entry> Entries(const std::string& archive) {
        std::vector<Entry> entries;
        int error = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        if (!z) return entries;
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st);
            entries.push_back({st.name, st.comp_method});
        }
        zip_close(z);
        return entries;
    }

    fs::path folder_;
    fs::path previous_;
};

TEST_F(ZipTest, MakeStoresDeflatedEntriesWithForwardSlashesAndUnpacksTheTree) {
    const std::string big(20000, 'z');  // compresses, and spans several read chunks
    Write("data/sub/a.txt", "alpha");
    Write("data/b.bin", big);
    MakeZip({"make", "out.zip", "data\\sub\\a.txt", "data\\b.bin", "missing.txt"});

    const std::vector<Entry> entries = Entries("out.zip");
    ASSERT_EQ(entries.size(), 2u) << "a file that cannot be read is left out, the rest kept";
    EXPECT_EQ(entries[0].name, "data/sub/a.txt");
    EXPECT_EQ(entries[1].name, "data/b.bin");
    EXPECT_EQ(entries[1].method, ZIP_CM_DEFLATE);

    MakeZip({"unzip", "out.zip", "copy"});
    EXPECT_EQ(Read("copy/data/sub/a.txt"), "alpha");
    EXPECT_EQ(Read("copy/data/b.bin"), big);
}

TEST_F(ZipTest, AddCreatesAMissingArchiveAndKeepsEarlierEntries) {
    Write("one.txt", "1");
    Write("two.txt", "2");
    MakeZip({"add", "grown.zip", "one.txt"});
    MakeZip({"add", "grown.zip", "two.txt"});
    const std::vector<Entry> entries = Entries("grown.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "one.txt");
    EXPECT_EQ(entries[1].name, "two.txt");
}

// "add" makes a missing archive only: a file at the name that does not open as an archive
// (a program before its entries, an end cut off, another kind of file) is left byte for byte,
// and nothing is left beside it.
TEST_F(ZipTest, AddLeavesAFileThatIsNoArchiveAsItWas) {
    Write("one.txt", "1");
    MakeZip({"make", "whole.zip", "one.txt"});
    const std::string archive = Read("whole.zip");
    const std::pair<const char*, std::string> cases[] = {
        {"a program before the archive", "MZ" + std::string(300, '\x90') + archive},
        {"the end cut off", archive.substr(0, archive.size() - 5)},
        {"plain text", "my notes"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Write("kept.zip", bytes);
        MakeZip({"add", "kept.zip", "one.txt"});
        EXPECT_EQ(Read("kept.zip"), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 3) << "nothing beside it";
    }
}

// A one-entry archive behind a program, its offsets moved as a self-extracting archive's are.
std::string BehindAProgram(const std::string& program, std::string archive) {
    const auto moveOffset = [&](size_t at) {
        uint32_t offset = 0;
        std::memcpy(&offset, &archive[at], 4);
        offset += static_cast<uint32_t>(program.size());
        std::memcpy(&archive[at], &offset, 4);
    };
    moveOffset(archive.size() - 22 + 16);               // the end record's central directory
    moveOffset(archive.find("PK\x01\x02") + 42);  // the entry's local header
    return program + archive;
}

// A self-extracting archive added to keeps its program and its entries byte for byte, and
// takes the new entry behind its last one.
TEST_F(ZipTest, AddKeepsWhatStandsBeforeTheNewEntry) {
    Write("one.txt", "1");
    Write("two.txt", "2");
    MakeZip({"make", "plain.zip", "one.txt"});
    const std::string plain = Read("plain.zip");
    const std::string program = "MZ" + std::string(300, '\x90');
    const std::string before = BehindAProgram(program, plain);
    Write("sfx.exe", before);
    MakeZip({"add", "sfx.exe", "two.txt"});
    const std::string after = Read("sfx.exe");
    const size_t entriesEnd = before.find("PK\x01\x02");
    EXPECT_EQ(after.substr(0, entriesEnd), before.substr(0, entriesEnd));
    const std::vector<Entry> entries = Entries("sfx.exe");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "two.txt");
}

// "make" of files that are all missing writes an empty archive where the old file stood, and
// never removes the name; "add" of none leaves the archive as it was.
TEST_F(ZipTest, NothingToPackLeavesAnArchiveAtTheName) {
    Write("one.txt", "1");
    MakeZip({"make", "old.zip", "one.txt"});
    const std::string old = Read("old.zip");
    MakeZip({"add", "old.zip", "missing.txt"});
    EXPECT_EQ(Read("old.zip"), old);
    MakeZip({"make", "old.zip", "missing.txt"});
    ASSERT_TRUE(fs::exists("old.zip"));
    EXPECT_EQ(Read("old.zip"), std::string("PK\x05\x06") + std::string(18, '\0'));
    MakeZip({"make", "new.zip"});
    EXPECT_EQ(Read("new.zip"), Read("old.zip"));
}

// An entry unpacked where the game holds a file of that name in another letter case replaces
// that file, as the engine reads it under either name; two entries that differ only in case
// make one file, the later one's, and entries whose folders differ only in case share the
// folder the first of them made.
TEST_F(ZipTest, UnpackingFindsAnExistingNameWithoutRegardToCase) {
    zip_t* z = zip_open("cases.zip", ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    ASSERT_NE(z, nullptr);
    zip_file_add(z, "Save/old.txt", zip_source_buffer(z, "new", 3, 0), 0);
    zip_file_add(z, "twice.txt", zip_source_buffer(z, "first", 5, 0), 0);
    zip_file_add(z, "TWICE.TXT", zip_source_buffer(z, "second", 6, 0), 0);
    zip_file_add(z, "Voice/a.ogg", zip_source_buffer(z, "a", 1, 0), 0);
    zip_file_add(z, "VOICE/b.ogg", zip_source_buffer(z, "b", 1, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    Write("t/SAVE/OLD.TXT", "old");
    MakeZip({"unzip", "cases.zip", "t"});
    EXPECT_EQ(Read("t/SAVE/OLD.TXT"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator("t/SAVE"), {}), 1);
    EXPECT_FALSE(fs::exists("t/Save"));
    EXPECT_EQ(std::distance(fs::directory_iterator("t"), {}), 3) << "SAVE, Voice and one of the two";
    EXPECT_EQ(Read("t/twice.txt"), "second");
    EXPECT_EQ(Read("t/Voice/a.ogg") + Read("t/Voice/b.ogg"), "ab");

    Write("u/OLD.TXT", "old");
    MakeZip({"unzipflat", "cases.zip", "u", "save/old.txt"});
    EXPECT_EQ(Read("u/OLD.TXT"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator("u"), {}), 1);
}

TEST_F(ZipTest, NamedEntriesMatchAnyCaseAndUnzipFlatDropsTheirFolders) {
    Write("d/e/deep.txt", "deep");
    Write("top.txt", "top");
    MakeZip({"make", "n.zip", "d/e/deep.txt", "top.txt"});

    MakeZip({"unzipflat", "n.zip", "./", "D/E/DEEP.TXT", "nothere.txt", "TOP.txt"});
    EXPECT_EQ(Read("DEEP.TXT"), "deep") << "named as given, in the current folder, without its folders";

    MakeZip({"unzip", "n.zip", "kept", "d/E/deep.txt"});
    EXPECT_EQ(Read("kept/d/E/deep.txt"), "deep") << "named as the script gave it, folders made";
}

// Names that would leave the target folder, each beside a name that stays inside it: unpacked
// whole or named one by one (with or without their folders), none is written anywhere.
TEST_F(ZipTest, UnpackingStaysInsideTheTargetFolder) {
    const char* const leaving[] = {"../escaped.txt", "sub/../../climbed.txt", "/abs.txt", "C:/drive.txt",
                                   "c:relative.txt"};
    int error = 0;
    zip_t* z = zip_open("evil.zip", ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    static const char kBytes[] = "x";
    for (const char* name : leaving) zip_file_add(z, name, zip_source_buffer(z, kBytes, 1, 0), 0);
    zip_file_add(z, "ok/in.txt", zip_source_buffer(z, kBytes, 1, 0), 0);
    zip_dir_add(z, "emptydir", 0);
    ASSERT_EQ(zip_close(z), 0);
    const auto filesWritten = [] {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (entry.is_regular_file() && entry.path() != "./evil.zip") files.push_back(entry.path().string());
        return files;
    };

    fs::create_directory("target");
    EXPECT_TRUE(platform::ExtractAll("evil.zip", "target"));
    EXPECT_EQ(filesWritten(), std::vector<std::string>{"./target/ok/in.txt"});
    EXPECT_TRUE(fs::is_directory("target/emptydir")) << "a folder entry makes only its folder";
    for (const char* mode : {"unzip", "unzipflat"}) {
        for (const char* name : leaving) {
            for (const std::string& file : filesWritten()) fs::remove(file);
            fs::remove_all("target");
            MakeZip({mode, "evil.zip", "target", name});
            EXPECT_EQ(filesWritten(), std::vector<std::string>{}) << mode << " " << name;
        }
    }
}

// A game folder may hold links of its own where an archive unpacks: a file link at an entry's
// name, or a folder link on its way. Nothing is written through either, and the entry counts
// as not written.
TEST_F(ZipTest, UnpackingNeverWritesThroughALink) {
    Write("data/a.txt", "new a");
    Write("data/sub/b.txt", "new b");
    MakeZip({"make", "in.zip", "data\\a.txt", "data\\sub\\b.txt"});
    Write("outside/theirs.txt", "theirs");
    const fs::path outside = folder_ / "outside";
    struct Case {
        const char* link;  // inside the target folder "t"
        fs::path to;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"t/data/a.txt", outside / "theirs.txt", {"unzip", "in.zip", "t"}},
        {"t/data/sub", outside, {"unzip", "in.zip", "t"}},
        {"t/data", outside, {"unzip", "in.zip", "t", "data\\sub\\b.txt"}},
        {"t/b.txt", outside / "theirs.txt", {"unzipflat", "in.zip", "t", "data/sub/b.txt"}},
        {"t", outside, {"unzipflat", "in.zip", "t", "data/sub/b.txt"}},
    };
    for (const Case& c : cases) {
        fs::remove_all("t");
        if (fs::path(c.link).has_parent_path()) fs::create_directories(fs::path(c.link).parent_path());
        fs::create_symlink(c.to, c.link);
        MakeZip(c.command);
        EXPECT_EQ(Read("outside/theirs.txt"), "theirs") << c.link;
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1) << c.link;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.link;
    }
    fs::remove_all("t");
    fs::create_directories("t/data");
    fs::create_symlink(outside / "theirs.txt", "t/data/a.txt");
    EXPECT_FALSE(platform::ExtractAll("in.zip", "t"));
}

// An entry is written beside its name and renamed into place once whole: one that does not
// fit leaves no part of itself, and the file it would have replaced stays as it was.
TEST_F(ZipTest, AnEntryThatDoesNotFitLeavesNoPartBehind) {
    Write("big.bin", std::string(200000, 'b'));
    MakeZip({"make", "big.zip", "big.bin"});
    Write("t/big.bin", "before");
    // The file size limit stands for a full disk: writes past it fail as ENOSPC would.
    const sighandler_t previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 50000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = platform::ExtractAll("big.zip", "t");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(Read("t/big.bin"), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator("t"), {}), 1) << "no temporary file is left";
}

TEST_F(ZipTest, RefusedArchivesDoNothing) {
    Write("f.txt", "f");
    MakeZip({"make"});
    MakeZip({"unzip", "none.zip", "t"});
    EXPECT_FALSE(fs::exists("t"));
    EXPECT_EQ(platform::ZipArchive::Open("", 6, platform::ZipMode::Write), nullptr);
    EXPECT_EQ(platform::ZipArchive::Open("x.zip", 11, platform::ZipMode::Write), nullptr);
    EXPECT_EQ(platform::ZipArchive::Open("absent.zip", 0, platform::ZipMode::Read), nullptr);
    EXPECT_FALSE(platform::ExtractAll("absent.zip", std::string(1024, 'a')));
}

TEST(ZipNames, BackslashesBecomeSlashesButNeverInsideALetter) {
    EXPECT_EQ(platform::EntryNameOf("a\\b\\c.txt"), "a/b/c.txt");
    EXPECT_EQ(platform::EntryNameOf("plain"), "plain");
    // The second byte of this letter is the backslash's; it stays part of the letter.
    const std::string so = "\x83\x5C";
    EXPECT_EQ(platform::EntryNameOf(so + "\\" + so + ".txt"), so + "/" + so + ".txt");
    EXPECT_EQ(platform::LastSeparator(so + "/" + so), 2u);
    EXPECT_EQ(platform::LastSeparator(so), std::string::npos);
}

}  // namespace
}  // namespace fennick_test
