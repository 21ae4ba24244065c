/*
 * Checks the text side of a file chooser: matching names against filter patterns, splitting typed
 * text into names and joining it again, and listing a folder. Names pass through these calls in
 * code page 932, so Cp converts the UTF-8 literals first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/codepage.h"
#include "platform/widgets/file_chooser_names.h"

namespace {

std::string Cp(const char* utf8) { return platform::Utf8ToCp932(utf8); }

TEST(FileChooserNames, PatternsMatchAsTheSystemsFilterDoes) {
    // Case plays no part, and *.* matches even a name without a dot. The second byte of 表 in code
    // page 932 is 0x5C, a backslash, so matching must step by characters, not bytes. Empty pieces
    // between semicolons are skipped, while an empty list matches nothing.
    const struct {
        const char* name;  // UTF-8
        const char* patterns;
        bool matches;
    } cases[] = {
        {"notes.TXT", "*.txt", true},          {"notes.txt", "*.TXT", true},
        {"notes.txt.bak", "*.txt", false},     {"a.bmp", "*.txt;*.bmp", true},
        {"a.bmp", "*.txt; *.bmp", true},       {"readme", "*.*", true},
        {"readme", "*.txt", false},            {"a.b", "?.?", true},
        {"ab.b", "?.?", false},                {"表.txt", "?.txt", true},  // one character of two bytes
        {"表紙.txt", "?.txt", false},          {"表紙.txt", "表*", true},
        {"save01.dat", "save??.dat", true},    {"anything", "", false},
        {"x.txt", ";;*.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::NameMatchesPatterns(Cp(c.name), Cp(c.patterns)), c.matches) << c.name << " " << c.patterns;
}

TEST(FileChooserNames, TypedNamesAreOneNameOrSeveralInQuotes) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(platform::SplitTypedNames("  a b.txt  "), Names{"a b.txt"});
    EXPECT_EQ(platform::SplitTypedNames("\"a.txt\""), Names{"a.txt"});
    EXPECT_EQ(platform::SplitTypedNames("\"a.txt\" \"b c.txt\"  \"\""), (Names{"a.txt", "b c.txt"}));
    // A quote left open runs to the end of the text.
    EXPECT_EQ(platform::SplitTypedNames("\"unended"), Names{"unended"});
    EXPECT_TRUE(platform::SplitTypedNames("   ").empty());
    EXPECT_EQ(platform::TypedNamesText({"a.txt"}), "a.txt");
    EXPECT_EQ(platform::TypedNamesText({"a.txt", "b.txt"}), "\"a.txt\" \"b.txt\"");
}

// What the lists show: hidden entries and names code page 932 cannot hold are left out, and
// the order ignores ASCII case.
TEST(FileChooserNames, AFolderListsItsFoldersAndFilesApart) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "chooser_listing";
    // A run cut short may have left entries here, which would spoil the exact lists expected
    // below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Sub");
    std::filesystem::create_directories(folder / "another");
    std::filesystem::create_directories(folder / ".hidden_folder");
    for (const char* name : {"b.txt", "A.txt", "c.TXT", ".hidden", "表紙.bmp", "\xF0\x9F\x98\x80.txt"})
        std::ofstream(folder / name) << "x";
    const platform::FolderListing listing = platform::ListFolder(folder.string());
    // Plain byte order would put Sub first, since S (0x53) is below a (0x61).
    EXPECT_EQ(listing.folders, (std::vector<std::string>{"another", "Sub"}));
    // Names stand on disk in UTF-8 and are returned in code page 932.
    EXPECT_EQ(listing.files, (std::vector<std::string>{"A.txt", "b.txt", "c.TXT", Cp("表紙.bmp")}));
    EXPECT_TRUE(platform::ListFolder((folder / "missing").string()).files.empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
