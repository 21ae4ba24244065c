/*
 * Plays short scripts in the engine against timed mouse and key input, and checks what the button
 * commands give back. A case supplies only a body: the prologue places the sprites and empties the
 * button list before it, and the report after it writes the variables to a file that is read once
 * the engine has ended. The hover test reads a screenshot taken during the wait instead, and the
 * refused scripts are judged by exit code and error text, as they stop before the report.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <string>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// `waittimer 2000` lets the input lines name fixed times. Sprites 3, 6 and 15 are 40 x 20
// buttons of two cells (red, then green) at x 100, 200 and 300, y 100.
const char kPrologue[] =
    "*define\ngame\n*start\n"
    "waittimer 2000\n"
    "lsp 3, \":c/2;>80,20,#ff0000#00ff00\", 100, 100\n"
    "lsp 6, \":c/2;>80,20,#ff0000#00ff00\", 200, 100\n"
    "lsp 15, \":c/2;>80,20,#ff0000#00ff00\", 300, 100\n"
    "btndef clear\n";

// The script leaves %0 to %3 and $0 in "out.csv".
const char kReport[] =
    "*report\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2,%3,$0\n"
    "csvclose\n"
    "end\n";

RunResult RunButtons(const GameFolder& game, const std::string& body, const std::string& input) {
    // The body has to end in a newline, or the goto would join its last command line.
    game.WriteScript("0.txt", kPrologue + body + "goto *report\n" + kReport);
    return RunEngineWithInput(game, input);
}

struct ButtonCase {
    const char* name;
    const char* body;
    const char* input;
    // The whole of "out.csv": four numbers, then $0 after the last comma. "8,0,0,0," is %0 = 8,
    // three variables left at 0 and an empty $0.
    const char* out;
};

TEST(ButtonCommandsE2E, WaitsGiveTheirResults) {
    // Input times count on from the prologue's wait, so an event at 2500 comes about 500 ms into
    // the body. Where two waits follow each other, the events lie 100 ms apart, one for each wait.
    const ButtonCase cases[] = {
        {"btnwait: a click on a sprite button", "spbtn 3,7 : spbtn 6,8\nbtnwait %0\n", "2500 click 210 105\n",
         "8,0,0,0,"},
        {"btnwait: a click on nothing, then a right click", "spbtn 3,7\nbtnwait %0 : btnwait %1\n",
         "2500 click 10 10\n2600 rclick\n", "0,-1,0,0,"},
        {"btnwait empties the list on a choice", "spbtn 3,7\nbtnwait %0 : btnwait %1\n",
         "2500 click 110 105\n2600 click 110 105\n", "7,0,0,0,"},
        {"btnwait2 keeps it", "spbtn 3,7\nbtnwait2 %0 : btnwait2 %1\n", "2500 click 110 105\n2600 click 110 105\n",
         "7,7,0,0,"},
        {"btntime: the time-out and the time taken", "spbtn 3,7 : btntime 3000\nbtnwait %0 : getbtntimer %1\n", "",
         "-2,3000,0,0,"},
        {"getpage: PAGE UP", "spbtn 3,7 : getpage\nbtnwait %0\n", "2500 key PAGEUP\n", "-12,0,0,0,"},
        {"getpageup alone: PAGE DOWN passes", "getpageup : btntime 1000\nbtnwait %0\n", "2500 key PAGEDOWN\n",
         "-2,0,0,0,"},
        {"btnarea below the line", "spbtn 3,7 : btnarea -400\nbtnwait %0\n", "2500 move 50 401\n", "-4,0,0,0,"},
        {"maskbtn: a masked button does not answer", "spbtn 3,5 : spbtn 6,6 : maskbtn 5\nbtnwait2 %0 : btnwait2 %1\n",
         "2500 click 110 105\n2600 click 210 105\n", "0,6,0,0,"},
        {"getmouseover: hovering ends the wait", "spbtn 3,7 : spbtn 15,15 : getmouseover 10,20\nbtnwait %0\n",
         "2500 move 110 105\n2600 move 310 105\n", "15,0,0,0,"},
        {"spbtn2 twice keeps one button at the second sprite", "spbtn2 3,7 : spbtn2 6,7\nbtnwait2 %0 : btnwait2 %1\n",
         "2500 click 110 105\n2600 click 210 105\n", "0,7,0,0,"},
        {"delbtn and btncancel",
         "spbtn 3,7 : spbtn 6,8 : delbtn 7 : delbtn 99\nbtnwait2 %0\nbtncancel 5\nbtnwait2 %1\n",
         "2500 click 110 105\n2600 click 210 105\n", "0,0,0,0,"},
        {"bexec: a chosen button", "bsp 3 : bsp 6\nbexec $0,%1\n", "2500 click 210 105\n", "0,6,0,0,S6"},
        {"bexec: a right click", "bsp 3\nbexec $0,%1\n", "2500 rclick\n", "0,-1,0,0,RCLICK"},
        {"bexec: a held letter", "bsp 3\nbexec $0\n", "2500 key K\n", "0,0,0,0,K"},
        {"bexec: the time-out", "bsp 3 : btime 400\nbexec %0,$0\n", "", "-1,0,0,0,TIMEOUT"},
        {"tbtnwait and gettextbtnstr without text buttons", "mov $0,\"x\" : tbtnwait %0 : gettextbtnstr $0,7\n", "",
         "0,0,0,0,"},
        {"nextcsel", "gosub *look\ncsel \"a\",*a\n*look\nnextcsel %0\ngoto *report\n", "", "1,0,0,0,"},
        {"nextcsel behind a comment", "gosub *look\n;csel\n  mov %1,1\n*look\nnextcsel %0\ngoto *report\n", "",
         "0,0,0,0,"},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so an "out.csv" from an earlier one can't be read as this
        // one's result.
        GameFolder game;
        const RunResult run = RunButtons(game, c.body, c.input);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(game.ReadBytes("out.csv"), c.out);
    }
}

TEST(ButtonCommandsE2E, TheTimeTakenRunsFromTheStartOfTheWait) {
    GameFolder game;
    const RunResult run =
        RunButtons(game, "spbtn 3,7\nresettimer : btnwait %0 : getbtntimer %1 : gettimer %2\n", "2800 click 110 105\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int values[3] = {};
    ASSERT_EQ(std::sscanf(game.ReadBytes("out.csv").c_str(), "%d,%d,%d", &values[0], &values[1], &values[2]), 3);
    EXPECT_EQ(values[0], 7);
    // The wait begins near 2000 and the click comes at 2800, so about 800 ms are due; 10 ms are
    // allowed for a late start.
    EXPECT_GE(values[1], 790);
    EXPECT_LE(values[1], values[2]);
    // resettimer runs just before the wait and gettimer just after getbtntimer, so the second
    // reading may be ahead by 3 ms at most: 800 and 802 pass, 800 and 804 don't.
    EXPECT_GE(values[1], values[2] - 3);
}

// The hovered sprite button shows its second cell; an extended button also runs its spec.
TEST(ButtonCommandsE2E, HoveredButtonsShowTheirHoverLook) {
    GameFolder game;
    // The shot at 2400 falls between the move at 2300 and the time-out near 3000, while the
    // pointer is still over sprite 6.
    const RunResult run = RunButtons(game, "spbtn 3,7 : exbtn 6,9,\"C15\" : btntime 1000\nbtnwait %0\n",
                                     "2300 move 210 105\n2400 shot hover\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for three bytes a pixel whatever the file holds, which the offsets below
    // count on; `channels` gets the file's own number.
    unsigned char* pixels = stbi_load((game.Path() + "/hover.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels + 3 * (static_cast<size_t>(y) * width + x);
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(at(110, 105), 0xFF0000u);
    EXPECT_EQ(at(210, 105), 0x00FF00u);
    // Sprite 15 was drawn here by the prologue; black shows that the spec "C15" of the hovered
    // button took it away.
    EXPECT_EQ(at(310, 105), 0x000000u);
    // The checks since the load are EXPECTs, which don't return, so the pixels are freed even when
    // one fails.
    stbi_image_free(pixels);
}

struct RefusedCase {
    const char* name;
    const char* body;
    const char* message;  // the first line of the report
};

TEST(ButtonCommandsE2E, BadNumbersAndArgumentsEndTheScript) {
    const RefusedCase cases[] = {
        {"a sprite outside the table", "bsp 1000\n", "エラー: スプライト番号1000は0～999です。"},
        {"a button image source naming a sprite outside it", "btn 1,0,0,10,10,0,-3000\n",
         "エラー: スプライト番号2000は0～999です。"},
        {"a spec naming a sprite outside it", "exbtn 3,9,\"C1000\"\nbtnwait %0\n",
         "エラー: スプライト番号1000は0～999です。"},
        {"btnwait into a string", "btnwait $0\n", "構文エラー: btnwaitの第一引数は数字変数です。"},
        {"textbtnwait out of range", "textbtnwait %5000000\n", "エラー: 変数番号が範囲外をさしています。"},
        {"bexec into a number", "bexec 5\n", "構文エラー: bexecの引数は文字変数か数値変数です。"},
        {"nextcsel into a string", "nextcsel $0\n", "エラー: nextcsel命令の第一パラメータは数字変数です。"},
        {"the 512th button", "for %1 = 1 to 512\nbtn %1,0,0,1,1,0,0\nnext\n",
         "エラー: ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        // The exbtn case needs this input: the move hovers sprite 3, whose spec is the bad one,
        // and the click on nothing ends the wait if no error has.
        const RunResult run = RunButtons(game, c.body, "2500 move 110 105\n2600 click 5 5\n");
        EXPECT_EQ(run.exitCode, 1);
        // Without a newline find gives npos, and the whole text is compared.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    }
}

}  // namespace
}  // namespace e2e
