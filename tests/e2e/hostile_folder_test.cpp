// Game and save folders come from strangers: names that hold links, FIFOs and devices instead
// of files, files far larger than their format allows, pictures whose header promises more
// than their data holds, and a temporary folder whose name someone else took. Each run must
// end by itself (the test kills it after a generous real-time bound), write nothing outside
// the game folder, and go on where the game goes on.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Ten times what the slowest of these runs needs on a busy machine.
constexpr unsigned kKillAfterSeconds = 120;

RunOptions Bounded(RunOptions options = {}) {
    options.killAfterSeconds = kKillAfterSeconds;
    return options;
}

void MakeFifo(const GameFolder& game, const std::string& name) {
    ASSERT_EQ(::mkfifo((game.Path() + "/" + name).c_str(), 0600), 0) << name;
}

void MakeSparse(const GameFolder& game, const std::string& name, uint64_t size) {
    game.WriteBytes(name, "");
    fs::resize_file(game.Path() + "/" + name, size);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Loads two slots, then records a global and the results of the loads; the globals and the
// settings are read at start-up and written at the end.
const char kLoadingGame[] =
    ";$V20G10\n*define\nglobalon\ngame\n*start\n"
    "mov %15,%10+1\n"
    "loadgame 1\nloadgame 2\n"
    "csvopen \"went-on.csv\",\"w\"\ncsvwrite %15\ncsvclose\nend\n";

TEST(HostileFolderE2E, SavesAndScriptsThatAreNotFilesAreMissing) {
    GameFolder game;
    game.WriteScript("0.txt", kLoadingGame);
    fs::create_symlink("/dev/zero", game.Path() + "/save1.dat");
    MakeFifo(game, "save2.dat");
    fs::create_symlink("/dev/zero", game.Path() + "/gloval.sav");
    MakeFifo(game, "envdata");
    MakeFifo(game, "1.txt");
    fs::create_symlink("/dev/zero", game.Path() + "/2.txt");
    const RunResult run = RunEngine(game, Bounded());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "a missing slot or file is no error";
    EXPECT_EQ(game.ReadBytes("went-on.csv"), "1");
    // The game's own files are written in place of what stood at their names.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(game.Path() + "/gloval.sav")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(game.Path() + "/envdata")));
}

// No slot, globals or settings file is larger than the buffer they are written from: a larger
// one is damaged and says so, and is never read into memory.
TEST(HostileFolderE2E, SavesFarLargerThanTheirFormatAreDamaged) {
    GameFolder game;
    game.WriteScript("0.txt", kLoadingGame);
    MakeSparse(game, "save1.dat", uint64_t{1} << 40);
    MakeSparse(game, "gloval.sav", uint64_t{1} << 40);
    MakeSparse(game, "envdata", uint64_t{1} << 40);
    const RunResult run = RunEngine(game, Bounded());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("エラー: gloval.savが壊れているため読み込みませんでした。\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("エラー: envdataが壊れているため読み込みませんでした。\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("セーブデータが壊れています。\nsave1.dat\nセーブデータが大きすぎます"), std::string::npos)
        << run.err;
    EXPECT_EQ(game.ReadBytes("went-on.csv"), "1");
}

// The temporary names are "<name>.tmp<pid>", which anyone can work out: the launcher plants
// links there under the engine's own process id, as well as links at the debug log's name and
// in the folder an archive unpacks into.
TEST(HostileFolderE2E, WritesNeverFollowALinkTheFolderHolds) {
    GameFolder game;
    game.WriteScript("0.txt",
                     ";$V20G10\n*define\nglobalon\ngame\n*start\n"
                     "debuglog 1\n"
                     "luastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip')\"\n"
                     "luastr \"makezip('make', 'pack.zip', 'docs/a.txt')\"\n"
                     "luastr \"makezip('unzip', 'pack.zip', 'whole')\"\n"
                     "mov %10,7\n"
                     "csvopen \"out.csv\",\"w\"\ncsvwrite 1,2\ncsvclose\nend\n");
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("docs/a.txt", "alpha");
    game.WriteBytes("outside/theirs.txt", "theirs");
    const std::string outside = game.Path() + "/outside";
    fs::create_symlink(outside + "/theirs.txt", game.Path() + "/debuglog.txt");
    fs::create_directories(game.Path() + "/whole");
    fs::create_directory_symlink(outside, game.Path() + "/whole/docs");
    const std::string folder = game.Path() + "/";
    const std::string target = outside + "/theirs.txt";
    RunOptions options = Bounded();
    options.launcher = "sh -c 'for n in out.csv gloval.sav envdata; do ln -s \"$1\" \"$2$n.tmp$$\"; done; "
                       "shift 2; exec \"$@\"' sh '" + target + "' '" + folder + "'";
    const RunResult run = RunEngine(game, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(game.ReadBytes("outside/theirs.txt"), "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1) << "nothing unpacked through the link";
    EXPECT_EQ(game.ReadBytes("out.csv"), "1,2");
    EXPECT_EQ(game.ReadBytes("gloval.sav").substr(0, 4), std::string("\x07\0\0\0", 4));
    for (const char* name : {"out.csv", "gloval.sav", "envdata"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + name))) << name;
    for (const auto& entry : fs::directory_iterator(game.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A JPEG whose frame header promises 12040 x 12288 in 213 bytes: one 8-bit component,
// Huffman tables of a single code each, and zero bits enough for a few hundred blocks.
std::string BombJpeg() {
    std::string jpeg = "\xFF\xD8";
    jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    jpeg += std::string("\xFF\xC0\x00\x0B\x08\x30\x00\x2F\x08\x01\x01\x11\x00", 13);
    for (const char* table : {"\x00", "\x10"}) {
        jpeg += std::string("\xFF\xC4\x00\x14", 4) + table[0] + '\x01' + std::string(15, '\0') + '\0';
    }
    jpeg += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    jpeg += std::string(213 - jpeg.size() - 2, '\0');
    return jpeg + "\xFF\xD9";
}

// Lua's own file functions take the same names: a FIFO would hold the run for ever waiting for
// a writer (or a reader), a device would never end. Each is answered as a file that cannot be
// opened, and a real file still opens.
TEST(HostileFolderE2E, LuaFileFunctionsRefuseWhatIsNotAFile) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    MakeFifo(game, "fifo.lua");
    fs::create_symlink("/dev/zero", game.Path() + "/zero");
    game.WriteScript("system.lua",
                     "for _, name in ipairs({'fifo.lua', 'zero'}) do\n"
                     "  print(io.open(name))\n"
                     "  print(io.open(name, 'w'))\n"
                     "  print(loadfile(name))\n"
                     "  print(pcall(dofile, name))\n"
                     "  print(pcall(io.lines, name))\n"
                     "  print(pcall(io.input, name))\n"
                     "  print(pcall(io.output, name))\n"
                     "end\n"
                     "print(select(2, pcall(require, 'fifo')):find('not a regular file', 1, true) ~= nil)\n"
                     "print(io.open('0.txt') ~= nil)\n");
    game.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
    const RunResult run = RunEngine(game, Bounded());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string refusals;
    for (const char* name : {"fifo.lua", "zero"}) {
        const std::string message = std::string(name) + ": not a regular file\n";
        refusals += "nil\t" + message + "nil\t" + message + "nil\t" + message;
        for (int raising = 0; raising < 4; ++raising) refusals += "false\t" + message;
    }
    EXPECT_EQ(run.out, refusals + "true\ntrue\n");
    EXPECT_EQ(run.err, "");
}

TEST(HostileFolderE2E, APictureWhoseDataCannotFillItsHeaderIsRefused) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nlsp 1,\"bomb.jpg\",0,0\nend\n");
    const std::string bomb = BombJpeg();
    ASSERT_EQ(bomb.size(), 213u);
    game.WriteBytes("bomb.jpg", bomb);
    const RunResult run = RunEngine(game, Bounded());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(FirstLine(run.err), "エラー: JPEGのロードに失敗しました。");
}

// Offsets into the joined text are 32 bits: a set past them is refused before it is read.
TEST(HostileFolderE2E, AScriptSetTooLargeForItsOffsetsIsRefused) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nend\n");
    MakeSparse(game, "1.txt", uint64_t{1} << 31);
    const RunResult run = RunEngine(game, Bounded());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(FirstLine(run.err), "エラー: スクリプトファイルの合計が大きすぎます。");
}

// Without a runtime folder the lock would live in the temporary folder; another user who
// takes that folder's name first must not switch the one-copy check off. Here the name is a
// link, which is never the user's own folder.
class PlantedTemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        game_.WriteScript("0.txt", "*define\ngame\n*start\ncsvopen \"ran.csv\",\"w\"\ncsvwrite 1\ncsvclose\nend\n");
        const std::string base = game_.Path() + "/.tmpbase";
        fs::create_directories(base);
        fs::create_directories(game_.Path() + "/.theirs");
        fs::create_directory_symlink(game_.Path() + "/.theirs", base + "/zent-" + std::to_string(::getuid()));
        fs::create_directories(home_);
        options_.environment = {{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", ""}, {"TMPDIR", base}, {"HOME", home_}};
    }

    GameFolder game_;
    std::string home_ = game_.Path() + "/.home";
    RunOptions options_ = Bounded();
};

TEST_F(PlantedTemporaryFolder, TheLockMovesToTheUsersOwnCacheFolder) {
    const RunResult alone = RunEngine(game_, options_);
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(game_.ReadBytes("ran.csv"), "1");
    EXPECT_TRUE(fs::is_empty(game_.Path() + "/.theirs"));

    // A first copy holds the lock where the second looks for it.
    fs::remove(game_.Path() + "/ran.csv");
    const int held = ::open((home_ + "/.cache/zent/RurevIrez2.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const RunResult second = RunEngine(game_, options_);
    ::close(held);
    EXPECT_EQ(second.exitCode, 4);
    EXPECT_EQ(second.err, "起動エラー: 同時に二つ実行しないでください\n");
    EXPECT_FALSE(game_.Exists("ran.csv"));
}

TEST_F(PlantedTemporaryFolder, WithoutAFolderOfItsOwnTheEngineRefusesToStart) {
    options_.environment.push_back({"HOME", ""});
    const RunResult run = RunEngine(game_, options_);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(run.err.find("起動エラー: 一時フォルダ"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("XDG_RUNTIME_DIR"), std::string::npos) << run.err;
    EXPECT_FALSE(game_.Exists("ran.csv"));
}

}  // namespace
}  // namespace e2e
