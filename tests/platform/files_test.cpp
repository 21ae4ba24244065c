#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/system/codepage.h"
#include "platform/system/dynamic_library.h"
#include "platform/system/files.h"
#include "platform/system/streamed_file.h"

namespace {

constexpr uint64_t kAnySize = 1 << 20;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zent-files-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        ASSERT_TRUE(platform::EnterGameFolder(folder_));
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    void Write(const std::string& utf8Name, const std::string& bytes) {
        std::filesystem::path full = std::filesystem::path(folder_) / utf8Name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }

    std::string folder_;
    std::filesystem::path previous_;
};

TEST_F(FilesTest, NamesMatchWhateverTheirCaseAndSeparator) {
    Write("Data/Sub/Image.BMP", "x");
    Write("画像/ファイル.txt", "y");
    const char* found[] = {"data\\sub\\image.bmp", "DATA/SUB/IMAGE.bmp", "Data\\Sub/Image.BMP"};
    for (const char* name : found) {
        EXPECT_TRUE(platform::FileExists(name)) << name;
        EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "x") << name;
    }
    EXPECT_EQ(platform::ReadWholeFile(platform::Utf8ToCp932("画像\\ファイル.TXT"), kAnySize).value_or(""), "y");
    EXPECT_FALSE(platform::FileExists("data\\sub"));
    EXPECT_TRUE(platform::FolderExists("data\\sub"));
    EXPECT_FALSE(platform::FileExists("data\\other\\image.bmp"));
    EXPECT_EQ(platform::FileSize("DATA\\SUB\\IMAGE.BMP"), 1);
    EXPECT_EQ(platform::FileSize("missing"), 0);
}

TEST_F(FilesTest, WritingReplacesTheFileThatMatchesCaseBlind) {
    Write("Save/Slot1.dat", "old");
    ASSERT_TRUE(platform::WriteFileAtomic("save\\slot1.dat", "new"));
    EXPECT_EQ(platform::ReadWholeFile("Save/Slot1.dat", kAnySize).value_or(""), "new");
    // No second file and no temporary file are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ + "/Save"), {}), 1);
}

// A temporary file is made afresh: never over a file that is there, never through a link.
TEST_F(FilesTest, ANewTemporaryFileNeverReplacesOrFollowsWhatIsThere) {
    const std::string name = platform::NewTemporaryFileName("entry.csv");
    EXPECT_NE(platform::NewTemporaryFileName("entry.csv"), name);
    ASSERT_TRUE(platform::WriteNewTemporaryFile(name, "1"));
    EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "1");
    EXPECT_FALSE(platform::WriteNewTemporaryFile(name, "2"));
    EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "1");
    EXPECT_TRUE(platform::RemoveFile(name));

    const std::string linked = platform::NewTemporaryFileName("linked.csv");
    Write("target.txt", "theirs");
    std::filesystem::create_symlink(folder_ + "/target.txt", platform::Cp932ToUtf8(linked));
    EXPECT_FALSE(platform::WriteNewTemporaryFile(linked, "mine"));
    EXPECT_EQ(platform::ReadWholeFile("target.txt", kAnySize).value_or(""), "theirs");
    std::filesystem::remove(platform::Cp932ToUtf8(linked));
}

TEST_F(FilesTest, NewFoldersAndFilesKeepTheirGivenNames) {
    ASSERT_TRUE(platform::CreateFolders("out\\Deep"));
    FILE* f = platform::OpenFile("OUT\\deep\\New.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/out/Deep/New.txt"));
}

// A game's or a save's name may hold what is not a file: reading takes it as missing, at once
// (a FIFO with no writer would otherwise block the open forever, /dev/zero never ends).
TEST_F(FilesTest, ReadingTakesOnlyRegularFiles) {
    ASSERT_EQ(::mkfifo((folder_ + "/fifo.dat").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder_ + "/zero.dat");
    std::filesystem::create_directory(folder_ + "/folder.dat");
    Write("real.dat", "real");
    std::filesystem::create_symlink(folder_ + "/real.dat", folder_ + "/link.dat");
    for (const char* name : {"fifo.dat", "zero.dat", "folder.dat"}) {
        EXPECT_FALSE(platform::ReadWholeFile(name, kAnySize)) << name;
        EXPECT_EQ(platform::OpenFile(name, "rb"), nullptr) << name;
        EXPECT_FALSE(platform::ReadRegularFile(name, kAnySize).tooLarge) << name;
    }
    // A link to a regular file is that file.
    EXPECT_EQ(platform::ReadWholeFile("link.dat", kAnySize).value_or(""), "real");
}

TEST_F(FilesTest, AFileOverItsFormatsBoundIsNotRead) {
    Write("ten.dat", "0123456789");
    EXPECT_EQ(platform::ReadWholeFile("ten.dat", 10).value_or(""), "0123456789");
    const platform::FileRead over = platform::ReadRegularFile("ten.dat", 9);
    EXPECT_FALSE(over.bytes);
    EXPECT_TRUE(over.tooLarge);
    // A sparse file claims its size at no cost to whoever made it: the bound holds before
    // anything is read.
    std::filesystem::resize_file(folder_ + "/ten.dat", uint64_t{1} << 40);
    EXPECT_TRUE(platform::ReadRegularFile("ten.dat", kAnySize).tooLarge);
}

// The temporary name is "<name>.tmp<pid>", which anyone can work out: a link planted there
// must neither be written through nor end up in the file's place.
TEST_F(FilesTest, WritersNeverFollowALinkAtTheirTemporaryName) {
    const auto writeAtomic = [](const char* name) { return platform::WriteFileAtomic(name, "mine"); };
    const auto writeStreamed = [](const char* name) {
        platform::StreamedFileWriter writer;
        return writer.Open(name) && writer.Write("mi") && writer.Write("ne") && writer.Commit();
    };
    const std::pair<const char*, std::function<bool(const char*)>> writers[] = {{"atomic.dat", writeAtomic},
                                                                                {"streamed.csv", writeStreamed}};
    Write("outside/theirs.txt", "theirs");
    for (const auto& [name, write] : writers) {
        const std::string planted = folder_ + "/" + name + ".tmp" + std::to_string(::getpid());
        std::filesystem::create_symlink(folder_ + "/outside/theirs.txt", planted);
        EXPECT_TRUE(write(name)) << name;
        EXPECT_EQ(platform::ReadWholeFile("outside/theirs.txt", kAnySize).value_or(""), "theirs") << name;
        EXPECT_FALSE(std::filesystem::is_symlink(folder_ + "/" + name)) << name;
        EXPECT_EQ(platform::ReadWholeFile(name, kAnySize).value_or(""), "mine") << name;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(planted))) << name;
    }
}

TEST_F(FilesTest, AppendingNeverFollowsALink) {
    Write("outside/theirs.txt", "theirs");
    std::filesystem::create_symlink(folder_ + "/outside/theirs.txt", folder_ + "/log.txt");
    EXPECT_FALSE(platform::AppendToFile("log.txt", "line\n"));
    EXPECT_EQ(platform::ReadWholeFile("outside/theirs.txt", kAnySize).value_or(""), "theirs");
    EXPECT_TRUE(platform::AppendToFile("own.txt", "a"));
    EXPECT_TRUE(platform::AppendToFile("own.txt", "b"));
    EXPECT_EQ(platform::ReadWholeFile("own.txt", kAnySize).value_or(""), "ab");
}

TEST_F(FilesTest, FoldersMadeWithoutLinksRefuseALinkOnTheirWay) {
    std::filesystem::create_directories(folder_ + "/outside");
    std::filesystem::create_directory_symlink(folder_ + "/outside", folder_ + "/linked");
    EXPECT_EQ(platform::OpenFolderWithoutLinks("linked\\new"), -1);
    EXPECT_EQ(platform::OpenFolderWithoutLinks("LINKED"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/outside"));

    const int made = platform::OpenFolderWithoutLinks("Made\\deep");
    ASSERT_GE(made, 0);
    ::close(made);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/Made/deep"));
    const int found = platform::OpenFolderWithoutLinks("made\\DEEP");  // found again case-blind
    EXPECT_GE(found, 0);
    ::close(found);
    // An absolute name is taken as the game gave it.
    const int absolute = platform::OpenFolderWithoutLinks(folder_ + "/linked/fresh");
    EXPECT_GE(absolute, 0);
    ::close(absolute);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/outside/fresh"));
}

TEST_F(FilesTest, LibrariesAreLookedUpAsSharedObjects) {
    Write("dll/effect.so", "");
    Write("Plain.so", "");
    EXPECT_EQ(platform::FindLibrary("dll\\effect.dll").value_or(""), "dll/effect.so");
    EXPECT_EQ(platform::FindLibrary("effect.DLL").value_or(""), "dll/effect.so");
    EXPECT_EQ(platform::FindLibrary("plain.dll").value_or(""), "Plain.so");
    EXPECT_FALSE(platform::FindLibrary("absent.dll"));
}

TEST(CodePage, ConvertsBothWaysAndReplacesBadBytes) {
    std::string sjis = platform::Utf8ToCp932("漢字テスト");
    EXPECT_EQ(sjis, "\x8A\xBF\x8E\x9A\x83\x65\x83\x58\x83\x67");
    EXPECT_EQ(platform::Cp932ToUtf8(sjis), "漢字テスト");
    EXPECT_EQ(platform::Cp932ToUtf8("a\x81"), "a?");  // a lead byte without its trail
    EXPECT_EQ(platform::Cp932ToUtf32("A\x82\xA0"), U"Aあ");
}

}  // namespace
