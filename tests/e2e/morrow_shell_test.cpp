#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// The effects plug-in sits in layer slot 0 and its Lua functions are bound by a script in a
// game that ships the Lua library. Sprite 5 is a red 40 x 20 box, sprite 6 a hidden blue 10 x
// 10 box; sprite 9 shows the plug-in's layer, which draws nothing while no message has
// recorded effects.
const std::string kScene =
    "*define\n"
    "setlayer 0, 0, \"ZTMorrow.dll\"\n"
    "game\n"
    "*start\n"
    "waittimer 2000\n"
    "bg black, 1\n"
    "lsp 5, \":c;>40,20,#ff0000\", 100, 100\n"
    "lsp 6, \":c;>10,10,#0000ff\", 0, 0 : vsp 6, 0\n"
    "lsp 9, \"*0\"\n";

// Runs the scene and then `lines`, which end in printing and a shot at 2250 ms named "merged".
RunResult RunScene(const GameFolder& game, const std::string& lines) {
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("0.txt", kScene + lines + "wait 500\nend\n");
    return RunEngineWithInput(game, "2250 shot merged\n");
}

TEST(MorrowShellE2E, LuaBindsThePluginsFunctionsAndTheyWorkOnTheEnginesSprites) {
    GameFolder game;
    RunResult run = RunScene(
        game,
        "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTspexist', 'spexist') ZL_bind('ZTMorrow.dll', 'ZTZTgettrans', 'gettrans')\"\n"
        "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTweakmerge', 'weakmerge')\"\n"
        "luastr \"print(spexist(5, 6), spexist(5, 7), gettrans(5, 39, 19), gettrans(5, 40, 0))\"\n"
        "luastr \"weakmerge(5, 6, 5, 5)\"\n"
        "print 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "true\tfalse\t255\t0\n");

    // Sprite 6 pasted into sprite 5's own pixels at (5, 5), shown once the screen is composed.
    ShotPicture merged(game.Path() + "/merged.png");
    ASSERT_TRUE(merged.Loaded());
    EXPECT_EQ(merged.Rgb(100, 100), 0xFF0000u);
    EXPECT_EQ(merged.Rgb(105, 105), 0x0000FFu);
    EXPECT_EQ(merged.Rgb(114, 114), 0x0000FFu);
    EXPECT_EQ(merged.Rgb(115, 115), 0xFF0000u);
    EXPECT_EQ(merged.Rgb(5, 5), 0x000000u) << "sprite 6 itself stays hidden";
}

// "[6]save" keeps sprite 6 (a blue box) as the memory sprite "6"; sprite 6 is then loaded
// again in green. Lua names the memory sprite with the string '6' and the host sprite with the
// number 6, though Lua would turn either into the other.
TEST(MorrowShellE2E, AStringThatReadsAsANumberNamesTheMemorySprite) {
    GameFolder game;
    RunResult run = RunScene(
        game,
        "layermessage 0, \"[6]save\"\n"
        "lsp 6, \":c;>10,10,#00ff00\", 0, 0 : vsp 6, 0\n"
        "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTmemoryexist', 'memexist') ZL_bind('ZTMorrow.dll', 'ZTZTmemorygetinfo', 'meminfo')\"\n"
        "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTweakmerge', 'weakmerge')\"\n"
        "luastr \"print(memexist('6'), memexist(6), meminfo('6'))\"\n"
        "luastr \"weakmerge(5, '6', 5, 5) weakmerge(5, 6, 25, 5)\"\n"
        "print 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "true\tfalse\t10\t10\t1\n") << "the number 6 looks for the name \"6.000000\"";

    ShotPicture merged(game.Path() + "/merged.png");
    ASSERT_TRUE(merged.Loaded());
    EXPECT_EQ(merged.Rgb(105, 105), 0x0000FFu) << "the saved blue box, by the string '6'";
    EXPECT_EQ(merged.Rgb(125, 105), 0x00FF00u) << "host sprite 6 as it is now, by the number 6";
    EXPECT_EQ(merged.Rgb(100, 100), 0xFF0000u);
}

// A run that may take a few gigabytes at most: the address space is bounded, or under the
// address sanitizer (whose shadow alone reserves terabytes of it) the largest allocation.
RunOptions MemoryBounded() {
    RunOptions options;
#if defined(__SANITIZE_ADDRESS__)
    const char* inherited = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(
        {"ASAN_OPTIONS", std::string(inherited ? inherited : "") + ":max_allocation_size_mb=4096"});
#else
    options.launcher = "prlimit --as=8000000000";
#endif
    return options;
}

// A picture of 60000 x 60000 is larger than the host's largest bitmap, and one of 20000 pixels
// on one side is wider or higher: each command refuses it before it takes the memory (10 to 14
// GB for the former) or asks the host for a sprite of that size, says so as it says of an
// oversized memory sprite, and the game goes on. A layer effect (the screen's state 1, drawn
// through sprite 9) reports in a box, a sprite command through the game's own `alert`.
TEST(MorrowShellE2E, PicturesLargerThanTheLargestBitmapAreRefusedAndTheGameGoesOn) {
    const struct {
        const char* message;
        const char* said;
    } cases[] = {
        {"output@big,60000,60000", ": image size\n"},
        {"font@0,0,60000,60000,x", ": image size\n"},
        {"[5]font@0,0,60000,60000,x", ": image size\n"},
        {"save@20,60000,60000", ": image size\n"},
        {"[5]save@!20,60000,60000", "--------------------\nsave(100)!20,60000,60000\n"},
        {"output@big,20000,100", ": image size\n"},
        {"font@0,0,100,20000,x", ": image size\n"},
        {"[5]font@0,0,20000,100,x", ": image size\n"},
        {"save@20,20000,100", ": image size\n"},
        {"save@20,100,20000", ": image size\n"},
        {"[5]save@!20,100,20000", "--------------------\nsave(100)!20,100,20000\n"},
    };
    for (const auto& c : cases) {
        GameFolder game;
        game.WriteBytes("ztlua.dll", "");
        game.WriteScript("0.txt", std::string("*define\nsetlayer 0, 0, \"ZTMorrow.dll\"\ngame\n*start\n"
                                              "luastr \"function alert(text) print(text) end\"\n"
                                              "luastr \"ZL_bind('ZTMorrow.dll', 'ZTZTchangescreen', 'screen') "
                                              "screen('insert')\"\n"
                                              "bg black, 1\n"
                                              "lsp 5, \":c;>40,20,#ff0000\", 100, 100\n"
                                              "lsp 9, \"*0\"\n"
                                              "layermessage 0, \"") +
                                      c.message +
                                      "\"\n"
                                      "print 1\n"
                                      "luastr \"print('went on')\"\n"
                                      "end\n");
        const RunResult run = RunEngine(game, MemoryBounded());
        EXPECT_EQ(run.exitCode, 0) << c.message << "\n" << run.err;
        EXPECT_NE((run.err + run.out).find(c.said), std::string::npos) << c.message << "\n" << run.err << run.out;
        EXPECT_NE(run.out.find("went on\n"), std::string::npos) << c.message;
        EXPECT_FALSE(game.Exists("big.png")) << c.message;
    }
}

// Text in a canvas of the largest size the plug-in allows, edged and glowing, takes the memory
// of that canvas's picture and of what is drawn, not planes of colour and opacity the size of
// the canvas (9.4 GB and three minutes of a run deaf to the end signal once).
TEST(MorrowShellE2E, TextInTheLargestCanvasTakesTheMemoryOfItsPictureNotOfPlanes) {
    GameFolder game;
    RunResult run = RunScene(game, "layermessage 0, \"[5]font@2,1,16384,16384,8,16,MS Gothic,ez,AB\"\nprint 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    constexpr long kCanvasKb = 16384L * 16384 * 4 / 1024;
    EXPECT_LT(run.peakResidentKb, kCanvasKb * 2) << "a gigabyte of canvas, and planes of eight times that before";

    // The canvas's black lands on the maskless sprite from (2, 1) on, the glyphs in white.
    ShotPicture merged(game.Path() + "/merged.png");
    ASSERT_TRUE(merged.Loaded());
    int32_t white = 0, red = 0;
    for (int32_t y = 101; y < 120; ++y)
        for (int32_t x = 102; x < 140; ++x) {
            white += merged.Rgb(x, y) == 0xFFFFFFu;
            red += merged.Rgb(x, y) == 0xFF0000u;
        }
    EXPECT_GT(white, 10);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(merged.Rgb(101, 119), 0xFF0000u);
    EXPECT_EQ(merged.Rgb(139, 100), 0xFF0000u);
}

}  // namespace
}  // namespace e2e
