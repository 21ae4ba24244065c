#include <gtest/gtest.h>

#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// Table 0 at (40, 40), 240 x 120, rows 16 pixels tall: white text on navy, grid lines, three
// items. The player clicks the second row while the script waits; the script reads the
// selection back, refuses table 12, deletes the selected row and clears every table.
const char kScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "exec_dll \"Grillo.dll/make,0,ＭＳ ゴシック,16,40,40,240,120\"\n"
    "exec_dll \"Grillo.dll/color,0,#FFFFFF,#000080\"\n"
    "exec_dll \"Grillo.dll/line,0\"\n"
    "exec_dll \"Grillo.dll/add,0,0,りんご\"\n"
    "exec_dll \"Grillo.dll/add,0,1,みかん\"\n"
    "exec_dll \"Grillo.dll/add,0,2,ぶどう,マスカット\"\n"
    "exec_dll \"Grillo.dll/get,0\" : getret %0 : getret $0\n"
    "waittimer 3000\n"
    "exec_dll \"Grillo.dll/get,0\" : getret %1 : getret $1\n"
    "exec_dll \"Grillo.dll/add,12,0,x\"\n"
    "exec_dll \"Grillo.dll/del,0,1\"\n"
    "exec_dll \"Grillo.dll/get,0\" : getret %2 : getret $2\n"
    "exec_dll \"Grillo.dll/clear,a\"\n"
    "exec_dll \"Grillo.dll/get,0\" : getret %3\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2,%3\n"
    "csvwrite $0\n"
    "csvwrite $1\n"
    "csvwrite $2\n"
    "csvclose\n"
    "end\n";

// The second row's middle: below the list's 2-pixel padding and the first 16-pixel row.
const char kInput[] = "2200 click 120 66\n2600 shot list\n";

TEST(ListTableE2E, AScriptMakesFillsAndReadsAListTheChoiceOfThePlayerIncluded) {
    GameFolder game;
    game.WriteScript("0.txt", kScript);
    RunResult run = RunEngineWithInput(game, kInput);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Nothing selected at first (the result text stays empty), then the clicked row; after the
    // selected row is deleted nothing is selected and the text stays; a cleared table selects
    // nothing.
    const std::string expected = "-1,1,-1,-1\r\n\r\n" + platform::Utf8ToCp932("みかん") + "\r\n" +
                                 platform::Utf8ToCp932("みかん");
    EXPECT_EQ(game.ReadBytes("out.csv"), expected);
    EXPECT_NE(run.err.find("Grillo.dll: 表番号は10までしか指定できません"), std::string::npos) << run.err;

    // The list over the black picture: navy inside, the clicked row highlighted, white
    // letters in the first row, and the picture untouched outside.
    ShotPicture shot(game.Path() + "/list.png");
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(10, 10), 0x000000u);
    EXPECT_EQ(shot.Rgb(270, 150), 0x000080u);
    EXPECT_NE(shot.Rgb(200, 66), 0x000080u) << "the selected row is highlighted";
    int letterPixels = 0;
    for (int y = 42; y < 58; ++y)
        for (int x = 42; x < 110; ++x) letterPixels += shot.Bright(x, y);
    EXPECT_GT(letterPixels, 20) << "the first item's letters";
}

}  // namespace
}  // namespace e2e
