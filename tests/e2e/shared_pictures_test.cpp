#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGreen = 0x00FF00;  // every pixel of pair.bmp
constexpr uint32_t kBlack = 0x000000;  // the colour band the texture command loads first
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// Sprites 1 and 2 show the same picture side by side; a command then changes the pixels of
// sprite 1 alone. The layer plug-in sits in slot 3 and the Lua library is there for the
// commands that need them.
struct WriterCase {
    const char* name;
    const char* tag;    // loaded into both sprites
    uint32_t before;    // what the picture shows
    const char* write;  // script lines that change sprite 1's pixels
    uint32_t after;     // what sprite 1 shows then
};

const WriterCase kWriters[] = {
    {"Gradation", ":c;pair.bmp", kGreen, "sp_rgb_gradation 1, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0\n", kRed},
    {"PluginPixels", ":c;pair.bmp", kGreen, "layermessage 3, \"paint 1\"\n", kBlue},
    {"TextureIntoSprite", ":a;>80,40,#000000", kBlack, "settexture\n", kRed},
};

void PrintTo(const WriterCase& c, std::ostream* out) { *out << c.name; }

std::string Script(const WriterCase& c) {
    return std::string("*define\n"
                       "setlayer 3, 50, \"zent_test_layer.dll/000000\"\n"
                       "luasub settexture\n"
                       "game\n"
                       "*start\n"
                       "bg white, 1\n"
                       "lsp 1, \"") +
           c.tag + "\", 0, 100\nlsp 2, \"" + c.tag + "\", 100, 100\nprint 1\n" + c.write +
           "print 1\n"
           "wait 3000\n"
           "end\n";
}

class SharedPictures : public ::testing::TestWithParam<WriterCase> {};

TEST_P(SharedPictures, ChangingOneSpritesPixelsLeavesTheOtherFromTheSamePictureAlone) {
    const WriterCase& c = GetParam();
    GameFolder game;
    game.WriteBytes("pair.bmp", Bmp24(40, 40, [](int, int) { return kGreen; }));
    game.WriteBytes("ztlua.dll", "");
    game.WriteScript("system.lua", "function ZTCOM_settexture() ZTDLoad(1, '*40,40,255,0,0,255') ZTDSetSprite(1, 1) end\n");
    game.WriteScript("0.txt", Script(c));
    RunResult r = RunEngineWithInput(game, "1500 shot after\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    ShotPicture after(game.Path() + "/after.png");
    ASSERT_TRUE(after.Loaded());
    EXPECT_EQ(after.Rgb(20, 120), c.after);
    EXPECT_EQ(after.Rgb(120, 120), c.before) << "the other sprite drawn from the same picture changed too";
    EXPECT_EQ(after.Rgb(160, 120), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Writers, SharedPictures, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
