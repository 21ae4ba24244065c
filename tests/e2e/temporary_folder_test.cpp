#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

void PutBigEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
}

// A simple archive of one stored entry: count, index base, then name, offset and size.
std::string SimpleArchive(const std::string& name, const std::string& bytes) {
    std::string out;
    PutBigEndian(out, 1, 2);
    PutBigEndian(out, static_cast<uint32_t>(6 + name.size() + 1 + 8), 4);
    out += name + '\0';
    PutBigEndian(out, 0, 4);
    PutBigEndian(out, static_cast<uint32_t>(bytes.size()), 4);
    return out + bytes;
}

// Reads "data.csv" out of the archive, which expands it into the temporary folder, and
// leaves it open as the game ends; the value read goes to the globals.
void WriteArchiveGame(const GameFolder& game) {
    game.WriteBytes("data.arc", SimpleArchive("data.csv", "4321\n"));
    game.WriteScript("0.txt",
                     ";$V20G10\n*define\nglobalon\narc \"data.arc\"\ngame\n*start\n"
                     "csvopen \"data.csv\",\"r\"\ncsvread %10\nend\n");
}

std::string Le(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

std::string OwnFolderName() { return "zent-" + std::to_string(::getuid()); }

RunOptions WithTemporaryBase(const std::string& base) { return {.environment = {{"TMPDIR", base}}}; }

// Another local user may make the temporary folder's name first, here as a link into a
// folder of theirs: the engine writes nothing through it, expands into a fresh folder of its
// own and removes that folder when it ends.
TEST(TemporaryFolderE2E, APlantedLinkAtTheFoldersNameIsNotUsed) {
    GameFolder game;
    WriteArchiveGame(game);
    const std::string base = game.Path() + "/.tmpbase";
    const std::string theirs = game.Path() + "/.theirs";
    fs::create_directories(base);
    fs::create_directories(theirs);
    fs::create_directory_symlink(theirs, base + "/" + OwnFolderName());
    RunResult run = RunEngine(game, WithTemporaryBase(base));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("gloval.sav").substr(0, 4), Le(4321));  // the entry was expanded
    EXPECT_TRUE(Entries(theirs).empty());
    EXPECT_EQ(Entries(base), std::vector<std::string>{OwnFolderName()});
}

// A folder of that name that others may enter is not ours to trust either.
TEST(TemporaryFolderE2E, AFolderOthersMayEnterIsNotUsed) {
    GameFolder game;
    WriteArchiveGame(game);
    const std::string base = game.Path() + "/.tmpbase";
    const std::string shared = base + "/" + OwnFolderName();
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 0777);
    RunResult run = RunEngine(game, WithTemporaryBase(base));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("gloval.sav").substr(0, 4), Le(4321));
    EXPECT_TRUE(Entries(shared).empty());
    EXPECT_EQ(Entries(base), std::vector<std::string>{OwnFolderName()});
}

// The user's own folder is made private and kept; a run removes what it expanded, and what a
// killed run left there, but nothing else.
TEST(TemporaryFolderE2E, ARunLeavesNoExpansionsInItsFolder) {
    GameFolder game;
    WriteArchiveGame(game);
    const std::string base = game.Path() + "/.tmpbase";
    fs::create_directories(base);
    RunResult first = RunEngine(game, WithTemporaryBase(base));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string own = base + "/" + OwnFolderName();
    struct stat st;
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Entries(own).empty());

    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string killedRunsFile = std::to_string(ended) + "_1_data.csv";
    game.WriteBytes(".tmpbase/" + OwnFolderName() + "/" + killedRunsFile, "1\n");
    game.WriteBytes(".tmpbase/" + OwnFolderName() + "/notes.txt", "mine");
    RunResult second = RunEngine(game, WithTemporaryBase(base));
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Entries(own), std::vector<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace e2e
