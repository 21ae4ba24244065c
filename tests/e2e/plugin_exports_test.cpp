#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// The test plug-in (beside the engine) sits in layer slot 3 and paints a box of the colour its
// argument text names into (0, 0)-(19, 9) whenever a sprite showing "*3" is composed; its
// Message and ZentPlugInMain run small commands through the engine's exports.
const char kDefine[] =
    "*define\n"
    "setlayer 3, 50, \"zent_test_layer.dll/00ff00\"\n"
    "game\n"
    "*start\n"
    "waittimer 2000\n";

RunResult RunGame(const GameFolder& game, const std::string& body, const std::string& input = {}) {
    game.WriteScript("0.txt", std::string(kDefine) + body);
    return RunEngineWithInput(game, input);
}

TEST(PluginExportsE2E, ALayerPluginDrawsAndReachesTheEngineThroughItsExports) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "bg black, 1\n"
                            "lsp 5, \":c/2;>40,20,#ff0000#00ffff\", 100, 100\n"
                            "lsp 7, \"*3\"\n"
                            "print 1\n"
                            "layermessage 3, \"drawsp 5 7 300 200 200\"\n"
                            "wait 500\n"
                            "layermessage 3, \"sprite 5\" : getret %0 : getret $0\n"
                            "layermessage 3, \"exec mov %1, 77\" : getret %2\n"
                            "layermessage 3, \"paint 5\"\n"
                            "print 1\n"
                            "wait 500\n"
                            "exec_dll \"zent_test_layer.dll/mouse\" : getret $1\n"
                            "layermessage 3, \"state\" : getret %3 : getret $2\n"
                            "csvopen \"out.csv\",\"w\"\n"
                            "csvwrite %0,%1,%2,%3\n"
                            "csvwrite $0\n"
                            "csvwrite $1\n"
                            "csvwrite $2\n"
                            "csvclose\n"
                            "end\n",
                            "2100 move 50 60\n2250 shot drawn\n2750 shot painted\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The layer's box, sprite 5 composed with its red cell, and the cyan cell the plug-in drew
    // straight into the shown picture (cell 7 clamped to the last one).
    ShotPicture drawn(game.Path() + "/drawn.png");
    ASSERT_TRUE(drawn.Loaded());
    EXPECT_EQ(drawn.Rgb(5, 5), 0x00FF00u);
    EXPECT_EQ(drawn.Rgb(19, 9), 0x00FF00u);
    EXPECT_EQ(drawn.Rgb(20, 10), 0x000000u);
    EXPECT_EQ(drawn.Rgb(105, 105), 0xFF0000u);
    EXPECT_EQ(drawn.Rgb(205, 205), 0x00FFFFu);

    // The plug-in painted the sprite's own pixels blue; the next composition shows them.
    ShotPicture painted(game.Path() + "/painted.png");
    ASSERT_TRUE(painted.Loaded());
    EXPECT_EQ(painted.Rgb(105, 105), 0x0000FFu);
    EXPECT_EQ(painted.Rgb(5, 5), 0x00FF00u);
    EXPECT_EQ(painted.Rgb(205, 205), 0x000000u) << "the direct drawing was composed away";

    EXPECT_EQ(game.ReadBytes("out.csv"), "2,77,0,1\r\n40,20,20,20,2,2\r\n50,60\r\n00ff00");
    EXPECT_EQ(game.ReadBytes("finalized.txt"), "finalized\n");
}

TEST(PluginExportsE2E, SystemCallEndFinalizesOnceAndEnds) {
    GameFolder game;
    RunResult run = RunGame(game, "layermessage 3, \"system end\"\nmov %0, 1\nend\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("finalized.txt"), "finalized\n");
}

// A plug-in that hooks the main window sees the system calls that reach it, as it sees the
// window menu's commands.
TEST(PluginExportsE2E, SystemCallsReachTheMainWindowThroughThePlugInsHooks) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "layermessage 3, \"hook\"\n"
                            "layermessage 3, \"system window\"\n"
                            "layermessage 3, \"system automode\"\n"
                            "layermessage 3, \"seen\" : getret $0\n"
                            "csvopen \"out.csv\",\"w\"\n"
                            "csvwrite $0\n"
                            "csvclose\n"
                            "end\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "C40003 C40019 ");
}

TEST(PluginExportsE2E, AnErrorInACommandFromAPluginNamesTheScriptLineThatCalledIt) {
    GameFolder game;
    RunResult run = RunGame(game, "mov %0, 1\nlayermessage 3, \"exec nosuchcommand 1\"\nend\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("不正な命令\"nosuchcommand\"です。"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0.txt line:7"), std::string::npos) << run.err;
    EXPECT_EQ(game.ReadBytes("finalized.txt"), "finalized\n") << "the error report finalizes the layers once";
}

}  // namespace
}  // namespace e2e
