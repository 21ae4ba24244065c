#include <gtest/gtest.h>

#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;  // cell 1 of sprite 3
constexpr uint32_t kBlue = 0x0000FF;   // the rotated sprite
constexpr uint32_t kYellow = 0xFFFF00;  // the sprite the animation call moves

// Lua draws the whole scene: it loads, places and moves sprites, reads the mouse and answers,
// and lets the animation call of the script's waits move a sprite. Each stage waits for a
// click read through ZTGetClick, so the shots fall between stages.
const char kSystemLua[] =
    "function wait_click()\n"
    "  repeat ZTDoEvents() ZTSleep(10) local left = ZTGetClick() until left\n"
    "end\n"
    "function ZTCOM_stage1()\n"
    "  ZTSpLoad(3, ':c/2;>80,40,#ff0000#00ff00')\n"
    "  ZTSp2Load(4, ':c;>20,20,#0000ff')\n"
    "  ZTUpdate()\n"
    "  print('info', ZTSpGetInfo(3))\n"
    "  print('pos', ZTSpGetPos(3))\n"
    "  print('pos2', ZTSp2GetPos(4))\n"
    "  wait_click()\n"
    "end\n"
    "function ZTCOM_stage2()\n"
    "  ZTSpMove(3, 100, 50, 255) ZTSpCell(3, 1)\n"
    "  ZTSp2Move(4, 400, 300, 200, 200, 405, 255, 0)\n"
    "  ZTUpdate()\n"
    "  wait_click()\n"
    "end\n"
    "function ZTCOM_stage3()\n"
    "  local x, y = ZTGetMouse()\n"
    "  print('mouse', x, y)\n"
    "  ZTSpMove(3, x, y, 255)\n"
    "  ZTSp2Visible(4, false)\n"
    "  ZTSpLoad(6, ':c;>10,10,#ffff00') ZTSpMove(6, 500, 100, 255)\n"
    "  ZTUpdate()\n"
    "  print('answer', ZTYesNoBox('続けますか', '確認'))\n"
    "  ZTLuaAnimationInterval(15) ZTLuaAnimationMode(true)\n"
    "end\n"
    "calls = 0\n"
    "function ZTCALL_animation()\n"
    "  calls = calls + 1\n"
    "  local x, y = ZTSpGetPos(6)\n"
    "  if y >= 200 then return false end\n"
    "  ZTSpMove(6, x, y + 10, 255)\n"
    "  return true\n"
    "end\n"
    "function ZTCOM_stage4()\n"
    "  ZTLuaAnimationMode(false)\n"
    "  print('animated', calls > 10)\n"
    "  wait_click()\n"
    "end\n";

const char kScript[] =
    "*define\nluasub stage1\nluasub stage2\nluasub stage3\nluasub stage4\nluacall animation\ngame\n*start\n"
    "stage1\nstage2\nstage3\nwait 1000\nstage4\nend\n";

TEST(LuaSprites, LuaLoadsMovesAndAnimatesSpritesOnTheScreen) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("system.lua", kSystemLua);
    game.WriteScript("0.txt", kScript);
    RunResult r = RunEngineWithInput(game,
                                     "1500 shot loaded\n2000 click 10 10\n"
                                     "3000 shot placed\n3500 click 300 200\n3600 answer no\n"
                                     "6000 shot followed\n6500 click 10 10\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(platform::Cp932ToUtf8(r.out),
              "info\t40\t40\t2\npos\t641\t0\t255\npos2\t640\t0\t0\t0\t0\t255\t0\n"
              "mouse\t300\t200\nanswer\tfalse\nanimated\ttrue\n");
    EXPECT_NE(r.err.find("確認: 続けますか"), std::string::npos) << r.err;

    // Loaded sprites wait off the screen (beyond the right edge, or at scale 0).
    ShotPicture loaded(game.Path() + "/loaded.png");
    ASSERT_TRUE(loaded.Loaded());
    EXPECT_EQ(loaded.Rgb(639, 10), kBlack);
    EXPECT_EQ(loaded.Rgb(110, 60), kBlack);
    EXPECT_EQ(loaded.Rgb(400, 300), kBlack);

    // Sprite 3 shows its second cell at (100, 50); the 40 x 40 square turned 45 degrees
    // stands on its corner around (400, 300).
    ShotPicture placed(game.Path() + "/placed.png");
    ASSERT_TRUE(placed.Loaded());
    EXPECT_EQ(placed.Rgb(110, 60), kGreen);
    EXPECT_EQ(placed.Rgb(139, 89), kGreen);
    EXPECT_EQ(placed.Rgb(99, 60), kBlack);
    EXPECT_EQ(placed.Rgb(140, 60), kBlack);
    EXPECT_EQ(placed.Rgb(400, 300), kBlue);
    EXPECT_EQ(placed.Rgb(400, 275), kBlue);
    EXPECT_EQ(placed.Rgb(417, 283), kBlack);

    // Sprite 3 followed the click, the rotated sprite is hidden, and the animation call
    // moved sprite 6 down to y 200 during the script's wait.
    ShotPicture followed(game.Path() + "/followed.png");
    ASSERT_TRUE(followed.Loaded());
    EXPECT_EQ(followed.Rgb(310, 210), kGreen);
    EXPECT_EQ(followed.Rgb(110, 60), kBlack);
    EXPECT_EQ(followed.Rgb(400, 300), kBlack);
    EXPECT_EQ(followed.Rgb(505, 205), kYellow);
    EXPECT_EQ(followed.Rgb(505, 105), kBlack);
}

// A Lua error inside a sprite function ends the game with the function's own text.
TEST(LuaSprites, AnEmptySpriteQueryEndsTheGameWithItsText) {
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("system.lua", "function ZTCOM_ask() print(ZTSpGetPos(12)) end\n");
    game.WriteScript("0.txt", "*define\nluasub ask\ngame\n*start\nask\nend\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.err, "Luaエラー: ZTSpGetPosがロードされていないスプライトの情報を得ようとしました。\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace e2e
