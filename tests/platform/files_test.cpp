#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/codepage.h"
#include "platform/system/dynamic_library.h"
#include "platform/system/files.h"

namespace {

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
        EXPECT_EQ(platform::ReadWholeFile(name).value_or(""), "x") << name;
    }
    EXPECT_EQ(platform::ReadWholeFile(platform::Utf8ToCp932("画像\\ファイル.TXT")).value_or(""), "y");
    EXPECT_FALSE(platform::FileExists("data\\sub"));
    EXPECT_TRUE(platform::FolderExists("data\\sub"));
    EXPECT_FALSE(platform::FileExists("data\\other\\image.bmp"));
    EXPECT_EQ(platform::FileSize("DATA\\SUB\\IMAGE.BMP"), 1);
    EXPECT_EQ(platform::FileSize("missing"), 0);
}

TEST_F(FilesTest, WritingReplacesTheFileThatMatchesCaseBlind) {
    Write("Save/Slot1.dat", "old");
    ASSERT_TRUE(platform::WriteFileAtomic("save\\slot1.dat", "new"));
    EXPECT_EQ(platform::ReadWholeFile("Save/Slot1.dat").value_or(""), "new");
    // No second file and no temporary file are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ + "/Save"), {}), 1);
}

// A temporary file is made afresh: never over a file that is there, never through a link.
TEST_F(FilesTest, ANewTemporaryFileNeverReplacesOrFollowsWhatIsThere) {
    const std::string name = platform::NewTemporaryFileName("entry.csv");
    EXPECT_NE(platform::NewTemporaryFileName("entry.csv"), name);
    ASSERT_TRUE(platform::WriteNewTemporaryFile(name, "1"));
    EXPECT_EQ(platform::ReadWholeFile(name).value_or(""), "1");
    EXPECT_FALSE(platform::WriteNewTemporaryFile(name, "2"));
    EXPECT_EQ(platform::ReadWholeFile(name).value_or(""), "1");
    EXPECT_TRUE(platform::RemoveFile(name));

    const std::string linked = platform::NewTemporaryFileName("linked.csv");
    Write("target.txt", "theirs");
    std::filesystem::create_symlink(folder_ + "/target.txt", platform::Cp932ToUtf8(linked));
    EXPECT_FALSE(platform::WriteNewTemporaryFile(linked, "mine"));
    EXPECT_EQ(platform::ReadWholeFile("target.txt").value_or(""), "theirs");
    std::filesystem::remove(platform::Cp932ToUtf8(linked));
}

TEST_F(FilesTest, NewFoldersAndFilesKeepTheirGivenNames) {
    ASSERT_TRUE(platform::CreateFolders("out\\Deep"));
    FILE* f = platform::OpenFile("OUT\\deep\\New.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/out/Deep/New.txt"));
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
