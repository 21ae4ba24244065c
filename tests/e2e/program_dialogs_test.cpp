#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// Characters on the first line of the default window (26-pixel cells from (8, 16)).
int TypedCharacters(const ShotPicture& shot) {
    int count = 0;
    for (int cell = 0; cell < 23; ++cell) {
        bool lit = false;
        for (int y = 16; y < 42 && !lit; ++y)
            for (int x = 8 + 26 * cell; x < 8 + 26 * cell + 26 && !lit; ++x) lit = shot.Bright(x, y);
        if (lit) ++count;
    }
    return count;
}

// The menu item that `insertmenu` gives the text-speed keyword opens the dialog; the slider's
// position is the milliseconds each character takes. The text starts at 2000 ms.
TEST(ProgramDialogsE2E, TextSpeedDialogChangesHowFastTextIsTyped) {
    struct Case {
        const char* name;
        const char* dialogLines;
        int typedAt2150;
    };
    const Case cases[] = {
        {"default speed, 40 ms", "", 4},
        {"dialog set to 100 ms", "1000 menu 40030\n1100 set 1006 100\n1200 answer cancel\n", 2},
        {"dialog set to 0: at once", "1000 menu 40030\n1100 set 1006 0\n1200 answer cancel\n", 10},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.WriteScript("0.txt",
                         "*define\n"
                         "resetmenu\n"
                         "insertmenu \"文字速度\",textspeed\n"
                         "game\n"
                         "*start\n"
                         "waittimer 2000\n"
                         "あいうえおかきくけこ\\\n"
                         "end\n");
        RunResult run = RunEngineWithInput(game, std::string(c.dialogLines) + "2150 shot typing\n3500 click 10 10\n");
        ASSERT_EQ(run.exitCode, 0) << c.name << run.err;
        ShotPicture shot(game.Path() + "/typing.png");
        ASSERT_TRUE(shot.Loaded()) << c.name;
        EXPECT_EQ(TypedCharacters(shot), c.typedAt2150) << c.name;
    }
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// 'd' opens the debug window; once its step box is ticked every command that returns is
// followed by the step message box (headless: printed and answered at once).
TEST(ProgramDialogsE2E, StepBoxStopsAfterEachCommand) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\n"
                     "game\n"
                     "*start\n"
                     "waittimer 2000\n"
                     "mov %0, 1\n"
                     "mov %1, 2\n"
                     "end\n");
    RunResult run = RunEngineWithInput(game, "1000 type d\n1100 set 1009 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // `waittimer` and the two `mov`s; `end` does not come back.
    EXPECT_EQ(Occurrences(run.err, "ステップ実行: ステップ実行中"), 3u) << run.err;
}

}  // namespace
}  // namespace e2e
