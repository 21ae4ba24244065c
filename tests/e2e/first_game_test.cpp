// The first game on the authors' page of commands runs as the page describes it: its picture,
// its text, a choice taken and the save it makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// The first fenced block under "## A first game" that holds a definition block.
std::string FirstGameScript() {
    std::ifstream page(ZENT_COMMANDS_PAGE);
    std::string line;
    std::string block;
    bool inSection = false;
    bool inBlock = false;
    while (std::getline(page, line)) {
        if (line.starts_with("## ")) {
            if (inSection) break;
            inSection = line == "## A first game";
        } else if (inSection && line.starts_with("```")) {
            if (inBlock && block.find("*define\n") != std::string::npos) return block;
            inBlock = !inBlock;
            block.clear();
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    return "";
}

constexpr uint32_t kPicture = 0x70a0e0;  // the whole of the game's "bg.bmp"
constexpr uint32_t kForest = 0x206020;   // the background the first choice leads to

// Letters in the text window's first line: bright pixels where the page's window puts its text.
int BrightInFirstLine(const ShotPicture& shot) {
    int bright = 0;
    for (int y = 440; y < 470; ++y)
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
                                             "6100 click 100 455\n"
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

}  // namespace
}  // namespace e2e
