#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

// The text window's first row: 26-pixel letters from (40, 340) on a dark blue sky.
constexpr int kTextLeft = 40, kTextTop = 340, kLetter = 26;

// A shot at the click wait after the line, then the click that lets the game end.
const char kInput[] = "2500 shot text\n3000 click 100 100\n";

std::string Script(const std::string& definitions) {
    return "*define\n" + definitions +
           "game\n"
           "*start\n"
           "waittimer 2000\n"
           "bg #2040c0, 1\n"
           "setwindow 40, 340, 20, 3, 26, 26, 2, 4, 0, 0, 0, #404040, 20, 320, 619, 459\n"
           "文字の本@\n"
           "end\n";
}

int BrightPixels(const ShotPicture& shot) {
    int count = 0;
    for (int y = kTextTop; y < kTextTop + kLetter; ++y)
        for (int x = kTextLeft; x < kTextLeft + 4 * kLetter; ++x) count += shot.Bright(x, y);
    return count;
}

TEST(GlyphLibrary, AGameDrawsItsTextThroughTheFontLibrary) {
    GameFolder withLibrary;
    withLibrary.WriteScript("0.txt", Script("dllfont \"Orbalyn.dll\"\n"));
    RunResult run = RunEngineWithInput(withLibrary, kInput);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("例外発生"), std::string::npos) << run.err;
    ShotPicture drawn(withLibrary.Path() + "/text.png");
    ASSERT_TRUE(drawn.Loaded());
    EXPECT_GT(BrightPixels(drawn), 150);

    // The same game with the installed fonts: letters too, but not the library's pixels.
    GameFolder withFonts;
    withFonts.WriteScript("0.txt", Script(""));
    ASSERT_EQ(RunEngineWithInput(withFonts, kInput).exitCode, 0);
    ShotPicture plain(withFonts.Path() + "/text.png");
    ASSERT_TRUE(plain.Loaded());
    EXPECT_GT(BrightPixels(plain), 150);
    EXPECT_NE(drawn.Checksum(), plain.Checksum());
}

// The UTF-8 build cannot read the engine's code page 932 text: each cell ends in the library's
// one message box, and the game goes on.
TEST(GlyphLibrary, TheUtf8BuildReportsTextItCannotDecode) {
    GameFolder game;
    game.WriteScript("0.txt", Script("dllfont \"Orbalyn_U8.dll\"\n"));
    RunResult run = RunEngineWithInput(game, kInput);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("例外発生！: UTF-8 decode error: invalid byte sequence at byte 0"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace e2e
