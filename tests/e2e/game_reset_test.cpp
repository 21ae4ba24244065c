#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/captured_mix.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"
#include "tests/sound/wave_fixtures.h"

namespace e2e {
namespace {

uint64_t ChecksumOf(const GameFolder& game, const std::string& name) {
    ShotPicture shot(game.Path() + "/" + name + ".png");
    EXPECT_TRUE(shot.Loaded()) << name;
    return shot.Loaded() ? shot.Checksum() : 0;
}

std::string Solid(int width, int height, uint32_t rgb) {
    return Bmp24(width, height, [rgb](int, int) { return rgb; });
}

// The text both games end on, shot while its click wait runs.
const char kClosingText[] = "あいう@\nend\n";
const char kClosingInput[] = "6000 shot text\n6100 click 10 10\n";

// Before the reset the game paints a red background, shows sprite 1 and moves the text window;
// after it the game starts over from a black screen with the window it began with. The global
// %200 tells the passes apart.
TEST(GameResetE2E, ResetClearsThePictureSpritesAndTextWindow) {
    GameFolder reset;
    reset.WriteScript("0.txt",
                      "*define\ngame\n*start\n"
                      "inc %200\n"
                      "if %200 >= 2 goto *again\n"
                      "bg \"#ff0000\",1\n"
                      "lsp 1,\">20,20,#00ff00\",100,120\n"
                      "print 1\n"
                      "setwindow 100,100,10,3,40,40,0,0,0,0,0,\"#0000ff\",90,90,600,300\n"
                      "reset\n"
                      "*again\n"
                      "getbgname $0\n"
                      "getsppos 1,%1,%2\n"
                      "csvopen \"after.csv\",\"w\"\ncsvwrite $0,%1,%2\ncsvclose\n" +
                          std::string(kClosingText));
    RunResult run = RunEngineWithInput(reset, kClosingInput);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(reset.ReadBytes("after.csv"), "black,0,0");

    GameFolder plain;
    plain.WriteScript("0.txt", "*define\ngame\n*start\n" + std::string(kClosingText));
    RunResult plainRun = RunEngineWithInput(plain, kClosingInput);
    ASSERT_EQ(plainRun.exitCode, 0) << plainRun.err;
    EXPECT_EQ(ChecksumOf(reset, "text"), ChecksumOf(plain, "text"))
        << "after the reset the text shows as in a game that never changed anything";
}

// The first pass plays music, shows a standing image, a sprite, a turned and scaled sprite and
// a line of text, and resets; the pass after the reset saves and shows the screen. With
// "fresh.flag" the game saves and shows at once, as a game that never changed anything.
std::string ResetThenSaveGame(const std::string& definitions, const std::string& resetLine) {
    return "*define\n" + definitions +
           "game\n*start\n"
           "fileexist %201,\"fresh.flag\"\n"
           "fileexist %202,\"reset.flag\"\n"
           "if %201==1 goto *save\n"
           "if %202==1 goto *save\n"
           "csvopen \"reset.flag\",\"w\"\ncsvclose\n"
           "bgm \"music.wav\"\n"
           "loopbgm \"music.wav\",\"music.wav\"\n"
           "ld c,\">40,40,#ff0000\",1\n"
           "lsp 5,\">8,8,#0000ff\",10,10\n"
           "lsp2 3,\">8,8,#00ff00\",100,120,150,50,30\n"
           "print 1\n"
           "あいう@\n" +
           resetLine +
           "\n*save\n"
           "savegame 1\n"
           "print 1\n"
           "click\n"
           "end\n";
}

// Whatever resets the game, the game after it is a fresh one: the screen shows none of the
// last game's pictures, and its save holds none of its music, pictures, turned sprites' places
// or history (not even the line break the last text left), byte for byte a fresh game's save.
TEST(GameResetE2E, ASaveAfterAResetIsTheSaveOfAFreshGame) {
    struct Case {
        const char* name;
        const char* definitions;
        const char* resetLine;
        const char* resetInput;
    };
    const Case cases[] = {
        {"reset", "", "reset", ""},
        {"definereset", "", "definereset", ""},
        {"menu", "resetmenu\ninsertmenu \"リセット\",RESET\n", "click", "2000 menu 40028\n2000 answer yes\n"},
    };
    const std::string shown = "4000 shot shown\n4100 click 10 10\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = ResetThenSaveGame(c.definitions, c.resetLine);
        GameFolder fresh;
        fresh.WriteScript("0.txt", script);
        fresh.WriteBytes("fresh.flag", "");
        RunResult freshRun = RunEngineWithInput(fresh, shown);
        ASSERT_EQ(freshRun.exitCode, 0) << freshRun.err;

        GameFolder reset;
        reset.WriteScript("0.txt", script);
        reset.WriteBytes("music.wav", zent::test::ToneWave(5000));
        RunResult resetRun = RunEngineWithInput(reset, "1500 click 10 10\n" + std::string(c.resetInput) + shown);
        ASSERT_EQ(resetRun.exitCode, 0) << resetRun.err;
        ASSERT_TRUE(reset.Exists("reset.flag"));

        const std::string freshSlot = fresh.ReadBytes("save1.dat");
        ASSERT_FALSE(freshSlot.empty());
        EXPECT_EQ(FirstDifference(reset.ReadBytes("save1.dat"), freshSlot), std::string::npos);
        EXPECT_EQ(ChecksumOf(reset, "shown"), ChecksumOf(fresh, "shown"));
    }
}

// Whatever resets the game, the last game's music stops with it, however it was playing: the
// game after the reset starts in silence, as it does in a fresh game.
TEST(GameResetE2E, ResetStopsTheMusic) {
    struct Case {
        const char* name;
        const char* definitions;
        const char* music;
        const char* resetLine;
        const char* input;
    };
    const char* windowMenu = "resetmenu\ninsertmenu \"リセット\",RESET\n";
    const char* rightClickMenu = "rmenu \"リセット\",resetdlg,\"ロード\",load\n";
    const Case cases[] = {
        {"reset after bgm", "", "bgm \"music.wav\"", "reset", ""},
        {"reset after bgm with a loop point", "", "bgm \"(0.5)music.wav\"", "reset", ""},
        {"reset after mp3", "", "mp3 \"music.wav\"", "reset", ""},
        {"window menu", windowMenu, "bgm \"music.wav\"", "あ@", "2000 menu 40028\n2000 answer yes\n"},
        {"right-click menu", rightClickMenu, "bgm \"music.wav\"", "あ@",
         "2000 rclick\n2200 click 320 220\n2100 answer yes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.WriteBytes("music.wav", zent::test::ToneWave(5000));
        game.WriteScript("0.txt", std::string("*define\n") + c.definitions +
                                      "game\n*start\n"
                                      "inc %200\n"
                                      "if %200 >= 2 goto *again\n"
                                      "waittimer 1000\n" +
                                      c.music + "\nwaittimer 1500\n" + c.resetLine +
                                      "\n*again\n"
                                      "waittimer 3000\n"
                                      "end\n");
        RunOptions options;
        options.extraArgs = {"--audio-out", game.Path() + "/mix.wav"};
        const RunResult run = RunEngineWithInput(game, c.input, options);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const CapturedMix mix(game.ReadBytes("mix.wav"));
        ASSERT_GT(mix.Frames(), 44100u * 29 / 10);
        EXPECT_GT(mix.Peak(1000, 1450), 10000) << "the music played before the reset";
        EXPECT_LT(mix.Peak(2400, 2900), 10) << "and not after it";
    }
}

// The volumes the definition block gave come back with a reset; the game's own changes go.
TEST(GameResetE2E, ResetRestoresTheDefaultVolumes) {
    GameFolder game;
    game.WriteScript("0.txt",
                     "*define\ndefvoicevol 80\ndefsevol 70\ngame\n*start\n"
                     "inc %200\n"
                     "if %200 >= 2 goto *again\n"
                     "voicevol 20\nsevol 10\n"
                     "reset\n"
                     "*again\n"
                     "getvoicevol %1\ngetsevol %2\n"
                     "csvopen \"out.csv\",\"w\"\ncsvwrite %1,%2\ncsvclose\nend\n");
    RunResult run = RunEngine(game);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(game.ReadBytes("out.csv"), "80,70");
}

// A reset chosen while a text waits for its click ends the wait and the game starts again at
// *start at once: the text after it is never reached. The right-click menus confirm on the
// screen ("はい" at 250,280) or in a message box; the window menu asks in a message box.
TEST(GameResetE2E, ResetChosenDuringATextWaitStartsAgainAtOnce) {
    struct Case {
        const char* name;
        const char* menu;
        std::string input;
    };
    const std::string openAndChooseFirst = "2500 rclick\n2700 click 320 220\n";
    const Case cases[] = {
        {"on-screen question", "rmenu \"リセット\",reset,\"ロード\",load\n", openAndChooseFirst + "2900 click 250 280\n"},
        {"message box", "rmenu \"リセット\",resetdlg,\"ロード\",load\n", openAndChooseFirst + "2600 answer yes\n"},
        {"window menu", "resetmenu\ninsertmenu \"リセット\",RESET\n", "2500 menu 40028\n2500 answer yes\n"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.WriteScript("0.txt", std::string("*define\n") + c.menu +
                                      "game\n*start\n"
                                      "waittimer 2000\n"
                                      "inc %200\n"
                                      "if %200 >= 2 goto *report\n"
                                      "あ@\n"
                                      "mov %1,1\n"
                                      "い@\n"
                                      "*report\n"
                                      "csvopen \"out.csv\",\"w\"\ncsvwrite %1,%200\ncsvclose\n"
                                      "end\n");
        RunResult run = RunEngineWithInput(game, c.input);
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(game.ReadBytes("out.csv"), "0,2") << c.name;
    }
}

// Without `setcursor` the click waits show the game's "cursor0.bmp" at a line end and
// "cursor1.bmp" at a page end: three cells each, the top-left colour transparent.
TEST(GameResetE2E, DefaultClickCursorsAreTheGameFiles) {
    GameFolder game;
    const auto cursor = [](uint32_t rgb) {
        return Bmp24(30, 10, [rgb](int x, int y) { return x == 0 && y == 0 ? 0x000000u : rgb; });
    };
    game.WriteBytes("cursor0.bmp", cursor(0xFF0000));
    game.WriteBytes("cursor1.bmp", cursor(0x0000FF));
    game.WriteScript("0.txt", "*define\ngame\n*start\nあ@い\\\nend\n");
    RunResult run = RunEngineWithInput(game, "3000 shot line\n3100 click 10 10\n6000 shot page\n6100 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.err, "");
    // The cursor sits right after the character: the first cell of the line at y 16 ends at x 34.
    ShotPicture line(game.Path() + "/line.png");
    ShotPicture page(game.Path() + "/page.png");
    ASSERT_TRUE(line.Loaded() && page.Loaded());
    EXPECT_EQ(line.Rgb(36, 20), 0xFF0000u);
    EXPECT_EQ(page.Rgb(62, 20), 0x0000FFu);
}

// Without `lookbackbutton` the lookback view takes its page buttons from the game's
// "uoncur.bmp", "uoffcur.bmp", "doncur.bmp" and "doffcur.bmp": at the middle page both the
// older (top right) and the newer (bottom right) button show their normal look.
TEST(GameResetE2E, DefaultLookbackButtonsAreTheGameFiles) {
    GameFolder game;
    game.WriteBytes("uoncur.bmp", Solid(20, 10, 0xFF0000));
    game.WriteBytes("uoffcur.bmp", Solid(20, 10, 0x00FF00));
    game.WriteBytes("doncur.bmp", Solid(20, 10, 0xFFFF00));
    game.WriteBytes("doffcur.bmp", Solid(20, 10, 0xFF00FF));
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\nwaittimer 2000\n"
                     "あいうえお\\\nかきくけこ\\\nさしすせそ\\\nたちつてと\\\nend\n");
    RunResult run = RunEngineWithInput(game,
                                       "2500 click 10 10\n3500 click 10 10\n4500 click 10 10\n"
                                       "5300 wheel up\n5500 wheel up\n5600 shot middle\n"
                                       "6300 rclick\n6700 click 10 10\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ShotPicture middle(game.Path() + "/middle.png");
    ASSERT_TRUE(middle.Loaded());
    EXPECT_EQ(middle.Rgb(629, 5), 0x00FF00u);
    EXPECT_EQ(middle.Rgb(629, 474), 0xFF00FFu);
}

}  // namespace
}  // namespace e2e
