#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

void ExpectNoWriteFileLeft(const GameFolder& game) {
    for (const auto& entry : fs::directory_iterator(game.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".zent-"), std::string::npos) << entry.path();
}

// Writes the data file and an AVI capture a row and a frame at a time over three passes, each
// told by a file the one before made. With `resets`, a restart (`definereset`) follows the
// first pass and a reset the second, the data file and the capture open across both.
std::string WritingGame(bool resets) {
    return "*define\ngame\n*start\n"
           "fileexist %1,\"pass1\"\nif %1==1 goto *second\nfilecreate \"pass1\"\n"
           "csvopen \"d.csv\",\"w\"\ncsvwrite 1,\"a\"\naviwriteopen \"cap.avi\",10,3\naviwrite 0\n" +
           std::string(resets ? "definereset\n" : "") +
           "*second\nfileexist %1,\"pass2\"\nif %1==1 goto *third\nfilecreate \"pass2\"\n"
           "csvwrite 2,\"b\"\naviwrite 1\n" +
           std::string(resets ? "reset\n" : "") +
           "*third\ncsvwrite 3,\"c\"\naviwrite 2\naviwriteclose\ncsvclose\nend\n";
}

// What a writer of this run has open is its own: the restart's sweep of killed runs' write files
// leaves it, and a reset leaves the data file open until the script closes it.
TEST(RewrittenFilesE2E, WritersOpenAcrossARestartAndAResetKeepAllTheyWrote) {
    GameFolder straight, resetting;
    straight.WriteScript("0.txt", WritingGame(false));
    resetting.WriteScript("0.txt", WritingGame(true));
    const RunResult control = RunEngine(straight);
    const RunResult run = RunEngine(resetting);
    ASSERT_EQ(control.exitCode, 0) << control.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(resetting.ReadBytes("d.csv"), "1,a\r\n2,b\r\n3,c");
    const std::string capture = straight.ReadBytes("cap.avi");
    ASSERT_GE(capture.size(), 3u * 640 * 480 * 3) << "three frames of the screen";
    EXPECT_EQ(FirstDifference(resetting.ReadBytes("cap.avi"), capture), std::string::npos);
    ExpectNoWriteFileLeft(resetting);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A save rewritten stays as private as the player kept it, and another user's save that root
// rewrites stays theirs; a save the player made read-only is refused with the failed save's
// message and kept, by root too.
TEST(RewrittenFilesE2E, ASaveKeepsItsModeAndOwnerAndAReadOnlyOneIsRefused) {
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\nsavegame 1\nsavegame 2\nend\n");
    game.WriteBytes("save1.dat", "old private save");
    game.WriteBytes("save2.dat", "old read-only save");
    const std::string privateSave = game.Path() + "/save1.dat", readOnly = game.Path() + "/save2.dat";
    ASSERT_EQ(::chmod(privateSave.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // Root gives the save to another user; anyone else keeps it.
    const std::pair<uid_t, gid_t> owner =
        ::geteuid() == 0 ? std::pair<uid_t, gid_t>(4321, 4322) : std::pair(::getuid(), ::getgid());
    ASSERT_EQ(::chown(privateSave.c_str(), owner.first, owner.second), 0);
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_NE(game.ReadBytes("save1.dat"), "old private save");
    EXPECT_EQ(ModeOf(privateSave), 0600u);
    struct stat st {};
    ASSERT_EQ(::stat(privateSave.c_str(), &st), 0);
    EXPECT_EQ(std::pair(st.st_uid, st.st_gid), owner);

    EXPECT_TRUE(game.ReadBytes("save2.dat") == "old read-only save") << "the read-only save was replaced";
    EXPECT_EQ(ModeOf(readOnly), 0444u);
    EXPECT_NE(run.err.find("セーブファイルを書き込めませんでした。\nsave2.dat"), std::string::npos) << run.err;
    ExpectNoWriteFileLeft(game);
}

// A leaf up to the file system's 255 bytes (80 Japanese characters are 240 of them) is written
// by every writer, though its write file's name could not hold it whole.
TEST(RewrittenFilesE2E, NamesUpToTheFileSystemsLimitAreWritten) {
    const std::string ascii(246, 'n');
    std::string japanese;
    for (int i = 0; i < 80; ++i) japanese += "あ";
    GameFolder game;
    game.WriteScript("0.txt", "*define\ngame\n*start\n"
                              "filecreate \"" + ascii + ".txt\"\nfilecreate \"" + japanese + ".txt\"\n"
                              "getscreenshot 8,6\nsavescreenshot \"" + ascii + ".bmp\"\n"
                              "csvopen \"" + ascii + ".csv\",\"w\"\ncsvwrite 1,\"a\"\ncsvclose\nend\n");
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(game.Exists(ascii + ".txt"));
    EXPECT_TRUE(game.Exists(japanese + ".txt"));
    EXPECT_EQ(game.ReadBytes(ascii + ".bmp").substr(0, 2), "BM");
    EXPECT_EQ(game.ReadBytes(ascii + ".csv"), "1,a");
    ExpectNoWriteFileLeft(game);
}

// A 50 x 30 screen: two frames of it are 9120 bytes, and the capture that holds them 9418.
const std::string kSmallScreen = ";$S50,30\n*define\ngame\n*start\n";
const std::string kTwoFrames = "aviwriteopen \"cap.avi\",10,2\naviwrite 0\naviwrite 1\n";
// 300 rows of about 70 bytes.
const std::string kLargeDataFile = "csvopen \"big.csv\",\"w\"\nmov %0,0\n*rows\ncsvwrite %0,\"" + std::string(64, 'x') +
                                   "\"\nadd %0,1\nif %0<300 goto *rows\n";
const std::string kAfterwards = "csvopen \"after.csv\",\"w\"\ncsvwrite 1\ncsvclose\n";

// A disk that takes no more: every file of the run is refused past 9216 bytes (EFBIG, as a
// full disk refuses with ENOSPC), which the two frames' spool stays within and neither the data
// file nor the finished capture does. The signal such a write raises is ignored, as a player's
// shell may have it.
RunResult RunOnASmallDisk(const GameFolder& game) {
    RunOptions options;
    options.launcher = "sh -c 'trap \"\" XFSZ; exec prlimit --fsize=9216 \"$@\"' sh";
    return RunEngine(game, options);
}

// A data file or a capture the disk did not take is told, whether the script closed it or the
// end did: the data file as a save that could not be written, and the game goes on; the
// capture's close as its failed writes are, a fatal error. Nothing stands at their names.
TEST(RewrittenFilesE2E, WritersTheDiskRefusesAreReported) {
    const struct {
        const char* name;
        std::string body;
        int exitCode;
        std::string told;
        const char* file;
    } cases[] = {
        {"csvclose", kLargeDataFile + "csvclose\n" + kAfterwards, 0,
         "エラー: csvファイルを書き込めませんでした。\nbig.csv", "big.csv"},
        {"a data file the end closes", kAfterwards + kLargeDataFile, 0,
         "エラー: csvファイルを書き込めませんでした。\nbig.csv", "big.csv"},
        {"aviwriteclose", kTwoFrames + "aviwriteclose\n" + kAfterwards, 1,
         "エラー: AVIファイルへの書き込みに失敗しました。", "cap.avi"},
        {"a capture the end closes", kAfterwards + kTwoFrames, 0,
         "エラー: AVIファイルへの書き込みに失敗しました。\ncap.avi", "cap.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.WriteScript("0.txt", kSmallScreen + c.body + "end\n");
        const RunResult run = RunOnASmallDisk(game);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_FALSE(game.Exists(c.file));
        EXPECT_EQ(game.Exists("after.csv"), c.exitCode == 0);
        ExpectNoWriteFileLeft(game);
    }
}

// A data file and a capture that the script never closes are kept whole whatever ends the game,
// byte for byte as their close commands write them.
TEST(RewrittenFilesE2E, ADataFileAndACaptureLeftOpenAreKeptAtTheEnd) {
    const std::string writing = kSmallScreen + "csvopen \"d.csv\",\"w\"\ncsvwrite 1,\"a\"\n" + kTwoFrames;
    GameFolder closed;
    closed.WriteScript("0.txt", writing + "aviwriteclose\ncsvclose\nend\n");
    const RunResult control = RunEngine(closed);
    ASSERT_EQ(control.exitCode, 0) << control.err;
    const std::string capture = closed.ReadBytes("cap.avi");
    ASSERT_EQ(capture.size(), 9418u);
    const struct {
        const char* name;
        const char* ending;
        int exitCode;
    } cases[] = {{"end", "end\n", 0}, {"the time limit", "wait 100000\n", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.WriteScript("0.txt", writing + c.ending);
        const RunResult run = RunEngine(game);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(game.ReadBytes("d.csv"), "1,a");
        EXPECT_EQ(FirstDifference(game.ReadBytes("cap.avi"), capture), std::string::npos);
        ExpectNoWriteFileLeft(game);
    }
}

}  // namespace
}  // namespace e2e
