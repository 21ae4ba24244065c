#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// "[6]save" keeps sprite 6 (a blue box) as the memory sprite "6"; sprite 6 is then loaded
// again in green. Lua names the memory sprite with the string '6' and the host sprite with the
// number 6, though Lua would turn either into the other.
const char kGame[] =
    "*define\n"
    "setlayer 0, 0, \"ZTMorrow.dll\"\n"
    "game\n"
    "*start\n"
    "waittimer 2000\n"
    "bg black, 1\n"
    "lsp 5, \":c;>40,20,#ff0000\", 100, 100\n"
    "lsp 6, \":c;>10,10,#0000ff\", 0, 0 : vsp 6, 0\n"
    "lsp 9, \"*0\"\n"
    "layermessage 0, \"[6]save\"\n"
    "lsp 6, \":c;>10,10,#00ff00\", 0, 0 : vsp 6, 0\n"
    "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTmemoryexist', 'memexist') ZL_bind('ZTMorrow.dll', 'ZTZTmemorygetinfo', 'meminfo')\"\n"
    "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTweakmerge', 'weakmerge')\"\n"
    "luastr \"print(memexist('6'), memexist(6), meminfo('6'))\"\n"
    "luastr \"weakmerge(5, '6', 5, 5) weakmerge(5, 6, 25, 5)\"\n"
    "print 1\n"
    "wait 500\n"
    "end\n";

TEST(MorrowMemoryNamesE2E, AStringThatReadsAsANumberNamesTheMemorySprite) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("0.txt", kGame);
    RunResult run = RunEngineWithInput(game, "2250 shot merged\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "true\tfalse\t10\t10\t1\n") << "the number 6 looks for the name \"6.000000\"";

    ShotPicture merged(game.Path() + "/merged.png");
    ASSERT_TRUE(merged.Loaded());
    EXPECT_EQ(merged.Rgb(105, 105), 0x0000FFu) << "the saved blue box, by the string '6'";
    EXPECT_EQ(merged.Rgb(125, 105), 0x00FF00u) << "host sprite 6 as it is now, by the number 6";
    EXPECT_EQ(merged.Rgb(100, 100), 0xFF0000u);
}

}  // namespace
}  // namespace e2e
