/*
 * Drives whole script runs of the choice commands and judges them from outside the engine. A test
 * joins a script from a fixed start, its own body and a closing report, and runs it in a fresh
 * game folder with timed input lines. Runs that should succeed are judged by the variables the
 * report writes to out.csv, and one also by a screenshot. Runs that should fail are judged by the
 * exit code and the first line of the error output. Positions and times in the input lines depend
 * on the default text window and on the wait that opens the script.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/e2e/game_runner.h"

namespace e2e {
namespace {

// `waittimer 2000` lets the input lines name fixed times. With the text cursor at the start of
// the default window, choice k is drawn from x 34 on the text line 16 + 28k .. 43 + 28k, so
// (40, 30 + 28k) points at it.
const char kPrologue[] = "*define\ngame\n*start\nwaittimer 2000\n";

// The script leaves %0 to %2 and $0 in "out.csv".
const char kReport[] =
    "*report\n"
    "csvopen \"out.csv\",\"w\"\n"
    "csvwrite %0,%1,%2,$0\n"
    "csvclose\n"
    "end\n";

// The appended goto catches a body that runs off its end, so the last label of a body needs no
// jump of its own. Labels before it must leave by themselves or they run on into the next one. The
// caller owns the folder, which is why out.csv can still be read after this returns.
RunResult RunChoices(const GameFolder& game, const std::string& body, const std::string& input) {
    game.WriteScript("0.txt", kPrologue + body + "goto *report\n" + kReport);
    return RunEngineWithInput(game, input);
}

// The members are bare pointers, so a text put together at run time must stay in a named string
// for as long as the table is used.
struct ChoiceCase {
    const char* name;
    const char* body;
    const char* input;
    const char* out;
};

// Each label leaves a different nonzero number in %0, so the report tells which one was reached.
const char kThreeLabels[] =
    "*a\nmov %0,1\ngoto *report\n"
    "*b\nmov %0,2\ngoto *report\n"
    "*c\nmov %0,3\ngoto *report\n";

TEST(SelectionE2E, ChoicesAreAnsweredByMouseAndKeys) {
    const std::string select = std::string("select \"北へ\",*a,\"\",*b,\"南へ\",*c\n") + kThreeLabels;
    const std::string selnum = "selnum %0,\"一\",\"二\",\"三\"\n";
    // Indexes count from 0: a click at y 86 is 30 + 28 * 2, so selnum stores 2. In the cselbtn
    // case the choices 0 and 1 get the buttons 10 and 11. The click at (120, 250) hits button 11,
    // and %0-10 turns that back into choice 1, which gives "bb" and the jump to *b, while %0
    // itself still reports 11.
    const ChoiceCase cases[] = {
        {"an empty text takes no place: the second line jumps to the third label", select.c_str(),
         "2500 click 40 58\n", "3,0,0,"},
        {"selnum stores the index of the clicked line", selnum.c_str(), "2500 click 40 86\n", "2,0,0,"},
        {"DOWN from nothing goes to the first, DOWN again to the second, RETURN picks", selnum.c_str(),
         "2500 key DOWN\n2700 key DOWN\n2900 key RETURN\n", "1,0,0,"},
        {"UP from nothing goes to the last", selnum.c_str(), "2500 key UP\n2700 key RETURN\n", "2,0,0,"},
        {"DOWN on the last goes round to the first", selnum.c_str(),
         "2500 key UP\n2700 key DOWN\n2900 key RETURN\n", "0,0,0,"},
        {"a click beside the choices is spent, not kept for a later hover", selnum.c_str(),
         "2500 click 400 300\n2600 move 40 30\n2700 click 40 58\n", "1,0,0,"},
        {"the system menu opened by a right click and left with ESC", selnum.c_str(),
         "2500 rclick\n2600 key ESC\n2800 click 40 58\n", "1,0,0,"},
        {"ESC opens it as well", selnum.c_str(), "2500 key ESC\n2600 key ESC\n2800 click 40 58\n", "1,0,0,"},
        {"the lookback opened by the wheel and left with a click", selnum.c_str(),
         "2500 wheel up\n2600 click 400 300\n2800 click 40 58\n", "1,0,0,"},
        {"holding DOWN for less than the key guard steps once", selnum.c_str(),
         "2500 key DOWN 100\n2700 key RETURN\n", "0,0,0,"},
        {"selgosub calls and comes back behind itself",
         "selgosub \"a\",*one,\"b\",*two\nmov %1,5\ngoto *report\n"
         "*one\nmov %0,1\nreturn\n*two\nmov %0,2\nreturn\n",
         "2500 click 40 58\n", "2,5,0,"},
        {"csel hands the choices to *customsel",
         "csel \"北へ\",*north,\"南へ\",*south\n*customsel\n"
         "getcselnum %0 : getcsellabel $0,1 : cselgoto 0\n"
         "*north\nmov %1,7\ngoto *report\n*south\nmov %1,8\n",
         "", "2,7,0,*south"},
        {"cselbtn makes buttons of the custom choices",
         "csel \"a\",*a,\"bb\",*b\n*customsel\n"
         "cselbtn 0,10,100,200 : cselbtn 1,11,100,240\n"
         "selectbtnwait %0 : getcselstr $0,%0-10 : cselgoto %0-10\n"
         "*a\nmov %1,1\ngoto *report\n*b\nmov %1,2\n",
         "2500 click 120 250\n", "11,2,0,bb"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        const RunResult run = RunChoices(game, c.body, c.input);
        // A failed run ends the whole test here, before out.csv is compared, so the cases after it
        // do not run.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(game.ReadBytes("out.csv"), c.out);
    }
}

// The player keeps RETURN down to end the text's click wait and past the start of the menu: a
// key repeat then must not pick the item under the pointer, a fresh press must.
TEST(SelectionE2E, ReturnHeldFromTheTextDoesNotPick) {
    GameFolder game;
    // The text takes the first line, so the menu starts one line lower and (40, 58) points at
    // choice 0 here, not at choice 1.
    const RunResult run = RunChoices(game, "あ@\nselnum %0,\"一\",\"二\"\ngettimer %1\n",
                                     "2500 key RETURN 1000\n2600 move 40 58\n2700 key RETURN 10\n3000 key RETURN 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int chosen = -1, at = 0;
    // The time differs from run to run, so the fields are parsed instead of comparing the whole
    // file.
    ASSERT_EQ(std::sscanf(game.ReadBytes("out.csv").c_str(), "%d,%d", &chosen, &at), 2);
    EXPECT_EQ(chosen, 0);
    // A pick made by the RETURN line at 2700 would leave a smaller time than this.
    EXPECT_GE(at, 3000);
}

TEST(SelectionE2E, HeldDownStepsAtMostOncePerGuard) {
    GameFolder game;
    const RunResult run =
        RunChoices(game, "selnum %0,\"一\",\"二\",\"三\",\"四\",\"五\",\"六\"\n", "2500 key DOWN 400\n3000 key RETURN\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int chosen = -1;
    ASSERT_EQ(std::sscanf(game.ReadBytes("out.csv").c_str(), "%d", &chosen), 1);
    EXPECT_GE(chosen, 2);  // 400 ms held: a step at once and one per 125 ms after it
    // The first step lands on index 0, and those at about 125, 250 and 375 ms reach 1, 2 and 3.
    // With six choices, that many steps cannot wrap round and hide extra ones.
    EXPECT_LE(chosen, 3);
}

// The hovered choice is drawn in the hover colour (white), the other in the normal one (grey).
TEST(SelectionE2E, HoveredChoiceShowsInTheHoverColour) {
    GameFolder game;
    // On a black background, any brightness found in the rows of a choice comes from its text.
    const RunResult run = RunChoices(game, "bg \"#000000\",1\nselnum %0,\"選択肢その一\",\"選択肢その二\"\n",
                                     "2500 move 40 30\n2600 shot menu\n2700 click 40 30\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "0,0,0,");
    int width = 0, height = 0, channels = 0;
    // The last argument makes stb_image deliver three bytes a pixel whatever the file holds, which
    // the index below relies on.
    unsigned char* pixels = stbi_load((game.Path() + "/menu.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    // Takes the highest red value in the rows, over six characters of 26 pixels from x 34. Red is
    // enough to tell white from grey. Nothing checks the bounds, so the shot must be at least 190
    // wide and 72 high.
    auto brightestIn = [&](int top, int bottom) {
        int brightest = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 34; x < 34 + 6 * 26; ++x)
                brightest = std::max<int>(brightest, pixels[3 * (static_cast<size_t>(y) * width + x)]);
        return brightest;
    };
    EXPECT_GE(brightestIn(16, 43), 0xF0);
    const int normal = brightestIn(44, 71);
    // Without this lower limit, a second choice that was not drawn at all would pass the upper
    // one.
    EXPECT_GT(normal, 0x40);
    EXPECT_LE(normal, 0x88);
    stbi_image_free(pixels);
}

struct RefusedCase {
    const char* name;
    const char* body;
    const char* message;  // the first line of the report
};

// One text more than the fifty that the expected message allows.
std::string FiftyOneTexts() {
    std::string body = "selnum %0";
    for (int i = 0; i < 51; ++i) body += ",\"x\"";
    return body + "\n";
}

TEST(SelectionE2E, BadIndexesAndArgumentsEndTheScript) {
    const std::string tooMany = FiftyOneTexts();
    // In the loop case the only choice has index 0, so the first pass succeeds and the second,
    // with %1 at 1, is refused.
    const RefusedCase cases[] = {
        {"cselgoto past the choices", "csel \"a\",*a\n*customsel\ncselgoto 1\n*a\n",
         "エラー: cselgotoの選択肢番号1は範囲外です。"},
        {"getcselstr below them", "csel \"a\",*a\n*customsel\ngetcselstr $0,-1\n*a\n",
         "エラー: getcselstrの選択肢番号-1は範囲外です。"},
        {"cselbtn past the table", "csel \"a\",*a\n*customsel\ncselbtn 50,1,0,0\n*a\n",
         "エラー: cselbtnの選択肢番号50は範囲外です。"},
        {"getcsellabel before any csel", "getcsellabel $0,0\n", "エラー: getcsellabelの選択肢番号0は範囲外です。"},
        {"getcselstr on a pass that reads its word again",
         "csel \"a\",*a\n*customsel\nfor %1 = 0 to 1\ngetcselstr $0,%1\nnext\n*a\n",
         "エラー: getcselstrの選択肢番号1は範囲外です。"},
        {"more choices than the table holds", tooMany.c_str(),
         "エラー: selnumの選択肢が多すぎます。選択肢は５０個までです。"},
        {"no choice to show", "select \"\",*a\n*a\n", "エラー: selectに表示できる選択肢がありません。"},
        {"selnum into a string", "selnum $0,\"a\"\n", "構文エラー: selnumの第一引数は数値変数です。"},
        {"getcselnum into a string", "getcselnum $0\n", "構文エラー: getcselnumの第一引数は数字変数です。"},
        {"getcsellabel into a number", "getcsellabel %0,0\n", "構文エラー: getcsellabelの第一引数は文字変数です。"},
        {"a label that does not exist", "select \"a\",*nowhere\n", "ラベルエラー: ラベル*nowhereは存在しません"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        // Each case gets the same click on the first choice line, which answers a menu if one
        // comes up.
        const RunResult run = RunChoices(game, c.body, "2500 click 40 30\n");
        EXPECT_EQ(run.exitCode, 1);
        // If the output has no line break, find gives npos and the whole text is compared.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    }
}

}  // namespace
}  // namespace e2e
