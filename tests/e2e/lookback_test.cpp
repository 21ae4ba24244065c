#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

uint64_t ChecksumOf(const GameFolder& game, const std::string& name) {
    ShotPicture shot(game.Path() + "/" + name + ".png");
    EXPECT_TRUE(shot.Loaded()) << name;
    return shot.Loaded() ? shot.Checksum() : 0;
}

// Four pages over a blue picture, each ended by a page wait; `waittimer` starts the first one
// at 2000 ms on the clock. The second page has two script lines, the second one too long for
// one line of the window.
const char kPagesScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "bg \"#6080C0\",1\n"
    "waittimer 2000\n"
    "あいうえお\\\n"
    "かきくけこ\n"
    "らりるれろわをんがぎぐげござじずぜぞだぢづでどばび\\\n"
    "さしすせそ\\\n"
    "たちつてと\\\n"
    "end\n";

// The last page waits for its click from about 4900 ms; the wheel opens the view on the
// three pages the history holds, newest first.
const char kPagesInput[] =
    "2500 click 10 10\n"
    "4200 click 10 10\n"
    "4700 click 10 10\n"
    "5200 shot before\n"
    "5300 wheel up\n"
    "5400 shot newest\n"
    "5500 wheel up\n"
    "5600 shot middle\n"
    "5700 key PAGEUP\n"
    "5800 shot oldest\n"
    "5900 key UP\n"
    "6000 shot oldest_again\n"
    "6100 wheel down\n"
    "6200 shot middle_again\n"
    "6300 rclick\n"
    "6400 shot after\n"
    "6700 click 10 10\n";

TEST(LookbackE2E, WheelOpensTheHistoryAndPagesTurnBothWays) {
    GameFolder game;
    game.WriteScript("0.txt", kPagesScript);
    RunResult run = RunEngineWithInput(game, kPagesInput);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const uint64_t before = ChecksumOf(game, "before");
    const uint64_t newest = ChecksumOf(game, "newest");
    const uint64_t middle = ChecksumOf(game, "middle");
    const uint64_t oldest = ChecksumOf(game, "oldest");
    EXPECT_NE(newest, before);
    EXPECT_NE(middle, newest);
    EXPECT_NE(oldest, middle);
    EXPECT_EQ(ChecksumOf(game, "oldest_again"), oldest) << "no page is older than the oldest";
    EXPECT_EQ(ChecksumOf(game, "middle_again"), middle) << "paging back shows the same page again";
    EXPECT_EQ(ChecksumOf(game, "after"), before) << "the window shows its own text again";
    // The two-line page in the lookback colour over the emptied window, its second script line
    // wrapped (IPAGothic here).
    EXPECT_EQ(middle, 0x6cd1ba4831caaec5ull);
}

}  // namespace
}  // namespace e2e
