#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// The script sets and reads results, switches full screen, sets the scaled window up, puts the
// pointer on the picture and reads it back into two variables through Lua, makes one command
// fail, and ends the game through `endwindow` (nothing after it runs).
const char kScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "exec_dll \"ZTFennick.dll/setret,7,hello, world\" : getret %0 : getret $0\n"
    "exec_dll \"ZTFennick.dll/isborderless\" : getret %1\n"
    "exec_dll \"ZTFennick.dll/changefull,1\"\n"
    "exec_dll \"ZTFennick.dll/isborderless\" : getret %2\n"
    "exec_dll \"ZTFennick.dll/changefull,2\"\n"
    "exec_dll \"ZTFennick.dll/isborderless\" : getret %3\n"
    "exec_dll \"ZTFennick.dll/choosecolor,#FF8000,#00FF00\" : getret $1\n"
    "exec_dll \"ZTFennick.dll/makewindow,100,200,,m\"\n"
    "exec_dll \"ZTFennick.dll/movemousecursor,120,45\"\n"
    "exec_dll \"ZTFennick.dll/getmousepos,10,11\" : getret $2\n"
    "exec_dll \"ZTFennick.dll/movemousecursor,5000,-3\"\n"
    "exec_dll \"ZTFennick.dll/getmousepos,12,13\" : getret $3\n"
    "exec_dll \"ZTFennick.dll/setret,9\"\n"
    "exec_dll \"ZTFennick.dll/MakeWindow\" : getret %4\n"
    "exec_dll \"ZTFennick.dll/setret,x\"\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2,%3,%4,%10,%11,%12,%13\n"
    "csvwrite $0\n"
    "csvwrite $1\n"
    "csvwrite $2\n"
    "csvwrite $3\n"
    "csvclose\n"
    "exec_dll \"ZTFennick.dll/endwindow\"\n"
    "csvopen \"after.csv\",\"w\"\n"
    "csvclose\n"
    "end\n";

TEST(UtilityPluginE2E, ScriptCommandsAnswerThroughTheHostResultsAndVariables) {
    GameFolder game;
    game.WriteScript("0.txt", kScript);
    game.WriteBytes("ztlua.dll", "");  // the game ships the Lua bridge
    const RunResult run = RunEngineWithInput(game, "1000 answer cancel\n");  // the colour chooser
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // setret; not full screen, full screen, switched back; an unknown keyword leaves the old
    // result (9 from setret); the pointer on the picture, then held at its right and top edge.
    EXPECT_EQ(game.ReadBytes("out.csv"),
              "7,0,1,0,9,120,45,639,0\r\n"
              "hello, world\r\n"
              "#ff8000\r\n"
              "120,45\r\n"
              "639,0");
    EXPECT_NE(run.err.find(": ZTFennick呼び出し処理中に何らかの内部エラーが発生しました。\n引数を確認してください。\n"
                           "----------------------------------\nsetret,x"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(game.Exists("after.csv")) << "endwindow ends the game";
}

}  // namespace
}  // namespace e2e
