#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/pipe_reader.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// Lua packs two files, unpacks the archive whole and one entry flat (named in another case);
// the script fills a list table, sorts it, reads it back and searches it; then a text field
// over the picture waits for the player, who ends it with Escape.
const char kScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "luastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip') ZL_bind('ZTFennick.dll', 'textfield', 'textfield')\"\n"
    "luastr \"makezip('make', 'pack.zip', 'docs/a.txt', 'b.txt')\"\n"
    "luastr \"makezip('unzip', 'pack.zip', 'whole')\"\n"
    "luastr \"makezip('unzipflat', 'pack.zip', './', 'DOCS/A.TXT')\"\n"
    "exec_dll \"ZTFennick.dll/grillo,make,0,,20,20,200,100,8,16\"\n"
    "exec_dll \"ZTFennick.dll/grillo,color,0,#000000,#FFFF00\"\n"
    "exec_dll \"ZTFennick.dll/grillo,add,0,-1,first\"\n"
    "exec_dll \"ZTFennick.dll/grillo,add,0,-1,second\"\n"
    "exec_dll \"ZTFennick.dll/grillo,add,0,0,zero\"\n"
    "exec_dll \"ZTFennick.dll/grillo,sort,0,ztoa\"\n"
    "exec_dll \"ZTFennick.dll/grillo,get,0,0\" : getret %0 : getret $0\n"
    "exec_dll \"ZTFennick.dll/grillo,find,0,0,0,1,fir\" : getret %1\n"
    "exec_dll \"ZTFennick.dll/grillo,get,0\" : getret %2 : getret $1\n"
    "luastr \"local text, code = textfield('hello', 20, 150, 200, 30) print(text, code)\"\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2\n"
    "csvwrite $0\n"
    "csvwrite $1\n"
    "csvclose\n"
    "end\n";

TEST(UtilityPluginFilesE2E, ZipArchivesListTablesAndTheTextFieldWorkFromAScript) {
    GameFolder game;
    game.WriteScript("0.txt", kScript);
    game.WriteBytes("ztlua.dll", "");  // the game ships the Lua bridge
    game.WriteBytes("docs/a.txt", "alpha");
    game.WriteBytes("b.txt", std::string(5000, 'b'));
    const RunResult run = RunEngineWithInput(game, "2500 shot field\n2600 key ESC\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_TRUE(game.Exists("pack.zip"));
    EXPECT_EQ(game.ReadBytes("whole/docs/a.txt"), "alpha");
    EXPECT_EQ(game.ReadBytes("whole/b.txt"), std::string(5000, 'b'));
    EXPECT_EQ(game.ReadBytes("A.TXT"), "alpha");

    // Sorted descending: zero, second, first; "fir" found at 2 and selected.
    EXPECT_EQ(game.ReadBytes("out.csv"), "0,2,2\r\nzero\r\nfirst");
    EXPECT_EQ(run.out, "hello\t-1\n") << "the initial text, ended by Escape";

    // While the field waits, the list shows on the black picture (yellow where no row is) and
    // the field covers its place below it.
    ShotPicture shot(game.Path() + "/field.png");
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(5, 5), 0x000000u);
    EXPECT_EQ(shot.Rgb(200, 110), 0xFFFF00u);
    EXPECT_EQ(shot.Rgb(200, 140), 0x000000u);
    EXPECT_NE(shot.Rgb(200, 165), 0x000000u);
}

// A run killed while it unpacked an entry left "<entry>.tmp<pid>", as large as the entry, beside
// the entry's name. The next unpacking into that folder removes such files of ended runs, and
// nothing else: not the file a csv still open there writes, not one of a run still at work,
// not names of another form, not those of folders it does not write into.
TEST(UtilityPluginFilesE2E, UnpackingRemovesTheHalfWrittenEntriesOfKilledRuns) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n"
                     "luastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip')\"\n"
                     "luastr \"makezip('make', 'pack.zip', 'docs/a.txt', 'b.txt')\"\n"
                     "csvopen \"whole/out.csv\",\"w\"\ncsvwrite 1\n"
                     "luastr \"makezip('unzip', 'pack.zip', 'whole')\"\n"
                     "luastr \"makezip('unzipflat', 'pack.zip', 'flat', 'docs/a.txt')\"\n"
                     "csvwrite 2\ncsvclose\nend\n");
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("docs/a.txt", "alpha");
    game.WriteBytes("b.txt", "beta");
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getpid());
    const std::string leftovers[] = {"whole/docs/a.txt.tmp" + ended, "whole/b.txt.tmp" + ended,
                                     "whole/c.txt.tmp" + ended, "flat/a.txt.tmp" + ended};
    const std::string kept[] = {"whole/b.txt.tmp" + running, "whole/notes.tmp", "whole/b.txt.tmpx" + ended,
                                "whole/.tmp" + ended, "elsewhere/b.txt.tmp" + ended};
    for (const std::string& name : leftovers) game.WriteBytes(name, "half");
    for (const std::string& name : kept) game.WriteBytes(name, "mine");
    const RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    for (const std::string& name : leftovers) EXPECT_FALSE(game.Exists(name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(game.ReadBytes(name), "mine") << name;
    EXPECT_EQ(game.ReadBytes("whole/docs/a.txt"), "alpha");
    EXPECT_EQ(game.ReadBytes("whole/b.txt"), "beta");
    EXPECT_EQ(game.ReadBytes("flat/a.txt"), "alpha");
    EXPECT_EQ(game.ReadBytes("whole/out.csv"), "1\r\n2");
}

// An archive is finished by writing back over its start, which a pipe cannot take: the one a
// pipe is named for is made aside and poured into the pipe whole, and the pipe stays.
TEST(UtilityPluginFilesE2E, ANewArchiveNamedByAPipeIsWrittenIntoIt) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n"
                     "luastr \"ZL_bind('ZTFennick.dll', 'makezip', 'makezip')\"\n"
                     "luastr \"makezip('make', 'pack.zip', 'docs/a.txt')\"\n"
                     "end\n");
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("docs/a.txt", "alpha");
    PipeReader reader(game.Path() + "/pack.zip");
    const RunResult run = RunEngine(game);
    const std::string got = reader.Take();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GE(got.size(), 22u);
    EXPECT_EQ(got.substr(0, 4), "PK\x03\x04");
    EXPECT_NE(got.find("docs/a.txt"), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - 22, 4), "PK\x05\x06") << "the archive's end record last";
    struct stat status {};
    EXPECT_TRUE(::lstat((game.Path() + "/pack.zip").c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
}

}  // namespace
}  // namespace e2e
