#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// The script binds the plug-in's Lua functions before any `exec_dll` command has loaded it,
// so the first Lua call binds the plug-in by itself; a command afterwards still works.
const char kScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "lsp 5, \":c;>40,20,#ff0000\", 100, 100\n"
    "luastr \"for _, n in ipairs({'spexist', 'getfennickrate', 'setclip', 'getclip', 'choosecolor', 'mkpath', "
    "'getfiletime', 'getexepath', 'vbsexec', 'ZTGetKey_ztfennick', 'ZTGetClick_ztfennick', "
    "'selectfile', 'selectfolder', 'ZTZTcaption_ztfennick'}) do ZL_bind('ZTFennick.dll', n, n) end\"\n"
    "luastr \"print(spexist(5), spexist(5, 6), getfennickrate())\"\n"
    "luastr \"print(setclip('clip text'), getclip())\"\n"
    "luastr \"print(choosecolor('#FF8000,#00ff00'))\"\n"
    "luastr \"mkpath('saves/sub/x.dat') print(select('#', getfiletime('0.txt')), select('#', getfiletime('none.txt')))\"\n"
    "luastr \"print(getexepath() ~= '', selectfile('Text,*.txt'), selectfolder('root'), ZTGetKey_ztfennick('a', 'left'))\"\n"
    "luastr \"ZTZTcaption_ztfennick('game') print(ZTGetClick_ztfennick())\"\n"
    "luastr \"vbsexec('MsgBox 1') vbsexec('alert(1)', 'js')\"\n"
    "exec_dll \"ZTFennick.dll/setret,7,after lua\" : getret %0 : getret $0\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,$0\n"
    "csvclose\n"
    "end\n";

TEST(UtilityPluginLuaE2E, LuaFunctionsBindThePluginAndAnswerThroughLuaValues) {
    GameFolder game;
    game.WriteScript("0.txt", kScript);
    game.WriteBytes("ztlua.dll", "");  // the game ships the Lua bridge
    // The player cancels the colour, file and folder choosers: the colour chooser ends on its
    // initial and custom colours, the others on the empty text.
    const RunResult run = RunEngineWithInput(game, "1000 answer cancel\n1001 answer cancel\n1002 answer cancel\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(run.out,
              "true\tfalse\t100\n"
              "true\tclip text\n"
              "ff8000\t00ff00\t0000ff\t008000\t00ff00\tc000c0\tff0000\tffff00\tffffff\t000080\t008080"
              "\t008000\t800080\t800000\tc0c000\tc0c0c0\t808080\n"
              "6\t0\n"
              "true\t\t\t0\n"
              "false\tfalse\t0\tfalse\tfalse\n");
    EXPECT_TRUE(game.Exists("saves/sub"));
    EXPECT_FALSE(game.Exists("saves/sub/x.dat"));
    EXPECT_NE(run.err.find(": VBScriptを実行できませんでした。\n-----------\nMsgBox 1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": JScriptを実行できませんでした。\n-----------\nalert(1)"), std::string::npos) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "7,after lua");
}

}  // namespace
}  // namespace e2e
