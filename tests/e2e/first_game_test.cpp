// The first game on the authors' page of commands runs as the page describes it: its picture,
// its text, a choice taken and the save it makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"
#include "tests/support/commands_page.h"

namespace e2e {
namespace {

std::string FirstGameScript() {
    const std::string page = commands_page::ReadPage(ZENT_COMMANDS_PAGE);
    const std::vector<commands_page::Example> examples = commands_page::Examples(page);
    const commands_page::Example* game = commands_page::ExampleNamed(examples, "first-game");
    return game ? game->script : "";
}

constexpr uint32_t kPicture = 0x70a0e0;  // the whole of the game's "bg.bmp"
constexpr uint32_t kForest = 0x206020;   // the background the first choice leads to

constexpr int kWindowTop = 450;  // the page's text window
constexpr int kTextTop = 470;    // and its first line of text

// Letters in the text window's first line: bright pixels where the page's window puts its text.
int BrightInFirstLine(const ShotPicture& shot) {
    int bright = 0;
    for (int y = kTextTop; y < kTextTop + 30; ++y)
        for (int x = 40; x < 600; ++x) bright += shot.Bright(x, y) ? 1 : 0;
    return bright;
}

TEST(FirstGameE2E, RunsAsThePageDescribesIt) {
    const std::string script = FirstGameScript();
    ASSERT_FALSE(script.empty()) << "no first game on " << ZENT_COMMANDS_PAGE;
    GameFolder game;
    game.WriteScript("0.txt", script);
    game.WriteBytes("bg.bmp", Bmp24(800, 600, [](int, int) { return kPicture; }));
    // Past the fade and the first line, its click wait; the page wait; then the first choice,
    // drawn on the window's first text line; the forest's page wait; the last page wait.
    const RunResult run = RunEngineWithInput(game,
                                             "3000 shot text\n3100 click 400 300\n"
                                             "5100 click 400 300\n"
                                             "6100 click 100 485\n"
                                             "8000 shot forest\n8100 click 400 300\n"
                                             "10100 click 400 300\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;

    const ShotPicture text(game.Path() + "/text.png");
    ASSERT_TRUE(text.Loaded());
    EXPECT_EQ(text.Width(), 800);
    EXPECT_EQ(text.Height(), 600);
    EXPECT_EQ(text.Rgb(400, 100), kPicture);
    EXPECT_GT(BrightInFirstLine(text), 200);

    const ShotPicture forest(game.Path() + "/forest.png");
    ASSERT_TRUE(forest.Loaded());
    EXPECT_EQ(forest.Rgb(400, 100), kForest);
    EXPECT_GT(BrightInFirstLine(forest), 200);

    EXPECT_TRUE(game.Exists("save1.dat"));
}

// Pixels in the rows from `top` to `bottom` (exclusive) that differ from the colour at (x, top).
int OtherColoured(const ShotPicture& shot, int top, int bottom, int left, int right) {
    const uint32_t colour = shot.Rgb(left, top);
    int other = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) other += shot.Rgb(x, y) != colour ? 1 : 0;
    return other;
}

// The save list of the right-click menu is drawn around the middle of the screen; its last
// slot ends above the text window, whose rows above the first line of text stay bare.
TEST(FirstGameE2E, ItsSaveListStaysAboveItsTextWindow) {
    GameFolder game;
    game.WriteScript("0.txt", FirstGameScript());
    game.WriteBytes("bg.bmp", Bmp24(800, 600, [](int, int) { return kPicture; }));
    RunOptions options;
    options.timeLimitMs = 5000;
    RunEngineWithInput(game, "3000 rclick\n3400 click 400 277\n3800 shot saves\n", options);

    const ShotPicture saves(game.Path() + "/saves.png");
    ASSERT_TRUE(saves.Loaded());
    EXPECT_GT(OtherColoured(saves, 250, kWindowTop - 10, 20, 780), 1000) << "the list of slots is drawn";
    EXPECT_EQ(OtherColoured(saves, kWindowTop + 2, kTextTop, 22, 778), 0) << "nothing drawn over the window's top";
}

}  // namespace
}  // namespace e2e
