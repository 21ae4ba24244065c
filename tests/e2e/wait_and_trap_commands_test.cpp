#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// Scripts start with `waittimer 2000`: the timer base is 0 until `resettimer`, so it waits for
// the clock to reach 2000 ms and the input lines below can name fixed times after start-up.
const char kSynchronise[] = "waittimer 2000\n";

// The script leaves %0 to %7 in "out.csv".
const char kReport[] =
    "*report\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2,%3,%4,%5,%6,%7\n"
    "csvclose\n"
    "end\n";

RunResult RunGame(const GameFolder& game, const std::string& body, const std::string& input = {}) {
    game.WriteScript("0.txt", "*define\ngame\n*start\n" + std::string(kSynchronise) + body + "goto *report\n" + kReport);
    return RunEngineWithInput(game, input);
}

TEST(WaitAndTrapCommandsE2E, TimerTrapJumpsAtTheFirstStatementAfterItsTime) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "resettimer : timertrap *fired, 1000\n"
                            "*loop\n"
                            "inc %1 : wait 1\n"
                            "goto *loop\n"
                            "*fired\n"
                            "gettimer %0\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Every `wait 1` moves the virtual clock by exactly one millisecond.
    EXPECT_EQ(game.ReadBytes("out.csv"), "1000,1000,0,0,0,0,0,0");
}

TEST(WaitAndTrapCommandsE2E, StoppedTimerTrapJumpsOnlyAtResume) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "timertrap *fired, 100 : timertrap stop\n"
                            "wait 300\n"
                            "mov %0, 1\n"
                            "timertrap resume\n"
                            "mov %0, 2\n"
                            "goto *report\n"
                            "*fired\n"
                            "mov %1, 1\n"
                            "timertrap resume\n"  // the trap is spent: nothing happens
                            "wait 300\n"
                            "mov %2, 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "1,1,1,0,0,0,0,0");
}

TEST(WaitAndTrapCommandsE2E, ClickTrapJumpsOnceAtTheClick) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "resettimer : trap *hit\n"
                            "*loop\n"
                            "wait 10\n"
                            "goto *loop\n"
                            "*hit\n"
                            "gettimer %0\n"
                            "wait 1000\n"  // the second click lands here and goes nowhere
                            "mov %1, 1\n",
                            "2500 click 10 10\n2800 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string out = game.ReadBytes("out.csv");
    const int jumpedAfter = std::stoi(out);
    EXPECT_GE(jumpedAfter, 500);
    EXPECT_LE(jumpedAfter, 510);
    EXPECT_EQ(out.substr(out.find(',')), ",1,0,0,0,0,0,0");
}

struct ClickTrapCase {
    const char* command;
    const char* input;
    bool fires;
};

TEST(WaitAndTrapCommandsE2E, ClickTrapVariantsChooseTheirButtons) {
    const ClickTrapCase cases[] = {
        {"trap", "2200 rclick\n", false},
        {"lr_trap", "2200 rclick\n", true},
        {"r_trap", "2200 click 5 5\n", false},
        {"r_trap", "2200 rclick\n", true},
        {"lr_trap2", "2200 rclick\n", true},
        {"trap2", "2200 rclick\n", false},
        {"r_trap off : trap2", "2200 rclick\n", true},  // trap2 keeps the right-only switch
        // 'n' asks for skip mode, which only the second forms count as a click.
        {"trap", "2200 type n\n", false},
        {"trap2", "2200 type n\n", true},
        {"r_trap off : trap2", "2200 type n\n", false},
    };
    for (const ClickTrapCase& c : cases) {
        GameFolder game;
        RunResult run = RunGame(game,
                                std::string(c.command) +
                                    " *hit\n"
                                    "wait 500\n"
                                    "mov %0, 1\n"
                                    "goto *report\n"
                                    "*hit\n"
                                    "mov %0, 2\n",
                                c.input);
        ASSERT_EQ(run.exitCode, 0) << c.command << run.err;
        EXPECT_EQ(game.ReadBytes("out.csv"), c.fires ? "2,0,0,0,0,0,0,0" : "1,0,0,0,0,0,0,0")
            << c.command << " " << c.input;
    }
}

TEST(WaitAndTrapCommandsE2E, TimerWaitsKeepToTheBase) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "resettimer : gettimer %0\n"
                            "waittimer 100 : gettimer %1\n"
                            "wait 50\n"
                            "waittimer 250 : gettimer %2\n"
                            "waittimer 100 : gettimer %3\n"
                            "waittimer -5 : gettimer %4\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int values[5] = {};
    ASSERT_EQ(std::sscanf(game.ReadBytes("out.csv").c_str(), "%d,%d,%d,%d,%d", &values[0], &values[1], &values[2],
                          &values[3], &values[4]),
              5);
    EXPECT_EQ(values[0], 1);  // no time has passed: 1, not 0
    EXPECT_GE(values[1], 100);
    EXPECT_LE(values[1], 101);
    EXPECT_GE(values[2], 250);  // measured from the base, not from the end of the last wait
    EXPECT_LE(values[2], 251);
    EXPECT_LE(values[3] - values[2], 1);  // a target already passed handles one message only
    EXPECT_LE(values[4] - values[3], 1);
}

TEST(WaitAndTrapCommandsE2E, DelayEndsAtAClickAndWaitDoesNot) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "resettimer : delay 1000 : gettimer %0\n"
                            "waittimer 1000\n"
                            "resettimer : wait 500 : gettimer %1\n"
                            "resettimer : delay 200 : gettimer %2\n",
                            "2300 click 5 5\n3200 click 5 5\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int values[3] = {};
    ASSERT_EQ(std::sscanf(game.ReadBytes("out.csv").c_str(), "%d,%d,%d", &values[0], &values[1], &values[2]), 3);
    EXPECT_GE(values[0], 300);
    EXPECT_LE(values[0], 305);
    // An idle pass of a timed wait takes up to 2 ms of the virtual clock.
    EXPECT_GE(values[1], 500);
    EXPECT_LE(values[1], 501);
    EXPECT_GE(values[2], 200);  // the click during `wait` was not kept for the next delay
    EXPECT_LE(values[2], 201);
}

TEST(WaitAndTrapCommandsE2E, MouseCommandsReadPointerAndClicks) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "waittimer 2200 : getmousepos %0, %1\n"
                            "movemousecursor 30, 40 : getmousepos %2, %3\n"
                            "clickclear : clickpos %4, %5\n"
                            "lrclick : getret %6\n"
                            "lrclick : getret %7\n",
                            "2100 move 100 50\n"
                            "2300 rclick\n"  // right clicks do not end the click wait of clickpos
                            "2400 click 70 80\n"
                            "2500 rclick\n"
                            "2600 click 1 2\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "100,50,30,40,70,80,0,1");
}

TEST(WaitAndTrapCommandsE2E, ClickTrapValueRecordsTheButtonOnce) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "mov %0, 7 : lr_trap_value %0\n"
                            "mov %1, %0\n"
                            "wait 500\n"
                            "lr_trap_value %2 : lr_trap_value off\n"
                            "wait 500\n",
                            "2200 rclick\n2300 click 5 5\n2700 click 5 5\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "-1,0,0,0,0,0,0,0");
}

TEST(WaitAndTrapCommandsE2E, KeyChecksSeeHeldKeys) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "waittimer 2100\n"
                            "checkkey %0, \"shift\" : checkkey %1, \"a\" : checkkey %2, \"\" : isctrl %3\n"
                            "checkkey %4, \"nosuchkey\" : checkkey %5, \"F5\"\n"
                            "waittimer 2600\n"
                            "checkkey %6, \"SHIFT\" : isctrl %7\n",
                            "2050 key SHIFT 400\n2050 key CTRL 400\n2050 key F5 400\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "1,0,0,1,0,1,0,0");
}

TEST(WaitAndTrapCommandsE2E, SpriteWaitFollowsTheAnimationAndEndsOnStillSprites) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "lsp 1, \":c/3,100,0;>30,10,#ff0000#00ff00#0000ff\", 0, 0\n"
                            "resettimer : spwait 1 : gettimer %0\n"
                            "lsp 2, \":c/3,100,1;>30,10,#ff0000#00ff00#0000ff\", 0, 0\n"
                            "resettimer : spwait 2 : gettimer %1\n"
                            "lsp 3, \":c/3,<50,60,70>,0;>30,10,#ff0000#00ff00#0000ff\", 0, 0\n"
                            "resettimer : spwait 3 : gettimer %2\n"
                            "lsp 4, \":c;>10,10,#ffffff\", 0, 0\n"
                            "lsph 5, \":c/3,100,0;>30,10,#ff0000#00ff00#0000ff\", 0, 0\n"
                            "resettimer : spwait 4 : spwait 5 : spwait 6 : gettimer %3\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int values[4] = {};
    ASSERT_EQ(std::sscanf(game.ReadBytes("out.csv").c_str(), "%d,%d,%d,%d", &values[0], &values[1], &values[2],
                          &values[3]),
              4);
    // Two cell changes of a little over 100 ms each, then the last cell held for its delay.
    EXPECT_GE(values[0], 300);
    EXPECT_LE(values[0], 310);
    // Stop on the last cell, then its delay once more.
    EXPECT_GE(values[1], 300);
    EXPECT_LE(values[1], 310);
    // Per-cell delays: the held cell keeps its own delay.
    EXPECT_GE(values[2], 180);
    EXPECT_LE(values[2], 190);
    // A still image, a hidden sprite and an empty slot give nothing to wait for.
    EXPECT_EQ(values[3], 1);
}

TEST(WaitAndTrapCommandsE2E, AutoClickEndsClickWaitsByTime) {
    GameFolder game;
    RunResult run = RunGame(game,
                            "autoclick 300\n"
                            "resettimer : click : gettimer %0\n"  // the click at 2100 is ignored
                            "autoclick 0\n"
                            "resettimer : click : gettimer %1\n",
                            "2100 click 5 5\n2800 click 5 5\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int values[2] = {};
    ASSERT_EQ(std::sscanf(game.ReadBytes("out.csv").c_str(), "%d,%d", &values[0], &values[1]), 2);
    EXPECT_GE(values[0], 300);
    EXPECT_LE(values[0], 302);
    EXPECT_GE(values[1], 490);  // ended by the click at 2800
    EXPECT_LE(values[1], 505);
}

}  // namespace
}  // namespace e2e
