#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

// The text field's letters in the utility plug-in's second window, shown at twice the game's
// size: they grow with the window unless the script asks them to keep their size on screen.
namespace e2e {
namespace {

// Rows of the field's area in the second window's shot that hold a dark pixel (a letter).
int InkedRows(const ShotPicture& shot, int left, int top, int right, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if ((shot.Rgb(x, y) & 0xFF) < 0x60 && (shot.Rgb(x, y) >> 16) < 0x60) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

int LetterHeightOnScreen(bool keepFont) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n"
                     "bg \"#0000ff\",1\n"
                     "luastr \"ZL_bind('ZTFennick.dll', 'textfield', 'textfield')\"\n"
                     "exec_dll \"ZTFennick.dll/makewindow,200\"\n"
                     "waittimer 1000\n"
                     "luastr \"print(textfield('MMMM', 100, 100, 300, 60, 12, 24, 0, 0, 0, " +
                         std::string(keepFont ? "true" : "false") + "))\"\nend\n");
    game.WriteBytes("ztlua.dll", "");
    const RunResult run = RunEngineWithInput(game, "1500 window 2 shot field\n1600 window 2 key RETURN\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "MMMM\t0\n") << run.err;
    ShotPicture shot(game.Path() + "/field.png");
    if (!shot.Loaded()) return -1;
    return InkedRows(shot, 200, 200, 800, 320);  // the field at twice its place and size
}

TEST(TextFieldFontE2E, LettersScaleWithTheWindowUnlessTheyKeepTheirSize) {
    const int scaled = LetterHeightOnScreen(false);
    const int kept = LetterHeightOnScreen(true);
    ASSERT_GT(kept, 0);
    EXPECT_GE(scaled, kept * 3 / 2) << "scaled " << scaled << " rows, kept " << kept;
    EXPECT_LE(kept, 24) << "a 24-pixel font kept its size on screen";
}

}  // namespace
}  // namespace e2e
