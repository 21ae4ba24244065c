// What a real window shows, read back from the screen, against the picture `shot` keeps: the
// window is given only the rows that changed, so a sprite moving over a picture whose every
// pixel differs shows any row given wrongly or left out.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

uint32_t Noise(int x, int y) { return static_cast<uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; }

// Every pixel of the picture below the bar, byte for byte.
void ExpectScreenShowsPicture(const std::string& folder, const std::string& name) {
    SCOPED_TRACE(name);
    ShotPicture picture(folder + "/" + name + ".png");
    ShotPicture screen(folder + "/" + name + "_screen.png");
    ASSERT_TRUE(picture.Loaded() && screen.Loaded());
    ASSERT_EQ(screen.Width(), picture.Width());
    const int bar = screen.Height() - picture.Height();
    ASSERT_GE(bar, 0);
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) wrong += screen.Rgb(x, bar + y) != picture.Rgb(x, y);
    EXPECT_EQ(wrong, 0);
}

TEST(WindowScreenE2E, TheWindowShowsEveryFrameAsThePictureHoldsIt) {
    if (!XvfbAvailable()) GTEST_SKIP() << "no xvfb-run";
    GameFolder game;
    game.WriteBytes("bg.bmp", Bmp24(640, 480, Noise));
    game.WriteBytes("spr.bmp", Bmp24(50, 40, [](int x, int y) { return Noise(y, x) ^ 0x808080u; }));
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\nbg \"bg.bmp\",1\nwaittimer 1500\n"
                     "lsp 1,\"spr.bmp\",100,100\nprint 1\nwaittimer 2500\n"
                     "msp 1,37,-61\nprint 1\nwaittimer 3500\n"
                     "csp 1\nprint 1\nwaittimer 4500\nend\n");
    RunOptions options;
    options.realWindow = true;
    const std::string input =
        "1000 shot first\n1000 screen first_screen\n2000 shot sprite\n2000 screen sprite_screen\n"
        "3000 shot moved\n3000 screen moved_screen\n4000 shot cleared\n4000 screen cleared_screen\n";
    const RunResult run = RunEngineWithInput(game, input, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"first", "sprite", "moved", "cleared"}) ExpectScreenShowsPicture(game.Path(), name);
    ShotPicture moved(game.Path() + "/moved.png");
    ShotPicture cleared(game.Path() + "/cleared.png");
    ASSERT_TRUE(moved.Loaded() && cleared.Loaded());
    EXPECT_NE(moved.Rgb(140, 45), Noise(140, 45)) << "the moved sprite is in the picture";
    EXPECT_EQ(cleared.Rgb(140, 45), Noise(140, 45)) << "and gone again";
}

}  // namespace
}  // namespace e2e
