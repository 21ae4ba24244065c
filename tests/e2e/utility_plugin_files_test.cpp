#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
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

}  // namespace
}  // namespace e2e
