#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <string>

#include "platform/system/codepage.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kNavy = 0x000040;   // the filled screen
constexpr uint32_t kRed = 0xFF0000;    // texture 1, put with a plain copy
constexpr uint32_t kGreen = 0x00FF00;  // the PNG's top half
constexpr uint32_t kWhite = 0xFFFFFF;  // the PNG's bottom half

// Lua draws one frame with the texture layer and presents it, then waits for a click read
// through ZTGetClick. With `library` the game ships the texture library and turns it on, so
// clearing, filling and plain copies go through it while the blended draws stay the host's.
std::string SystemLua(bool library) {
    return std::string("function wait_click()\n"
                       "  repeat ZTDoEvents() ZTSleep(10) local left = ZTGetClick() until left\n"
                       "end\n"
                       "function ZTCOM_draw()\n") +
           (library ? "  ZTDDirectX()\n" : "") +
           "  ZTDLoad(0, 'pic.png')\n"
           "  ZTDLoad(1, '*40,40,255,0,0,255')\n"
           "  ZTDLoad(2, '*20,20,0,0,255,128')\n"
           "  ZTDClear()\n"
           "  ZTDFill(0, 0, 640, 480, 0, 0, 64)\n"
           "  ZTDBlt(1, 10, 10, 40, 40, 0, 0)\n"
           "  ZTDSp(0, 100, 100, 20, 20, 0, 0, 255)\n"
           "  ZTDSp(2, 200, 100, 20, 20, 0, 0, 255)\n"
           "  ZTDSp2(1, 400, 300, 0, 0, 40, 40, 1, 1, 45, 255)\n"
           "  ZTDSp3(0, 500, 50, 560, 50, 500, 90, 560, 90, 0, 0, 20, 20, 255)\n"
           "  print('size', ZTDGetSize(0))\n"
           "  ZTDPresent()\n"
           "  ZTDDelete(1)\n"
           "  print('kept', (pcall(ZTDGetSize, 1)))\n"
           "  wait_click()\n"
           "end\n";
}

const char kScript[] = "*define\nluasub draw\ngame\n*start\ndraw\nend\n";

// 20 x 20: green over white, opaque.
void WritePicture(const GameFolder& game) {
    unsigned char rgba[20 * 20 * 4];
    for (int i = 0; i < 20 * 20; ++i) {
        const bool top = i < 20 * 10;
        rgba[4 * i] = top ? 0 : 255;
        rgba[4 * i + 1] = 255;
        rgba[4 * i + 2] = top ? 0 : 255;
        rgba[4 * i + 3] = 255;
    }
    ASSERT_TRUE(stbi_write_png((game.Path() + "/pic.png").c_str(), 20, 20, 4, rgba, 20 * 4));
}

class LuaTexture : public ::testing::TestWithParam<bool> {};

TEST_P(LuaTexture, LuaDrawsAFrameOfTexturesAndPresentsIt) {
    const bool library = GetParam();
    GameFolder game;
    game.WriteBytes("ztlua.dll", "");
    game.WriteBytes("ztpng.dll", "");
    if (library) game.WriteBytes("ztdx.dll", "");
    WritePicture(game);
    game.WriteScript("system.lua", SystemLua(library));
    game.WriteScript("0.txt", kScript);
    RunResult r = RunEngineWithInput(game, "1500 shot frame\n2000 click 10 10\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Deleting in the library leaves the host's copy of the texture.
    EXPECT_EQ(platform::Cp932ToUtf8(r.out), std::string("size\t20\t20\nkept\t") + (library ? "true" : "false") + "\n");

    ShotPicture frame(game.Path() + "/frame.png");
    ASSERT_TRUE(frame.Loaded());
    EXPECT_EQ(frame.Rgb(5, 5), kNavy);
    EXPECT_EQ(frame.Rgb(10, 10), kRed);
    EXPECT_EQ(frame.Rgb(49, 49), kRed);
    EXPECT_EQ(frame.Rgb(50, 50), kNavy);
    EXPECT_EQ(frame.Rgb(105, 104), kGreen);
    EXPECT_EQ(frame.Rgb(105, 115), kWhite);
    EXPECT_EQ(frame.Rgb(210, 110), 0x00009F);  // half-transparent blue over navy: 64 + 191 * 128 / 255
    // The red square turned 45 degrees stands on its corner around (400, 300).
    EXPECT_EQ(frame.Rgb(400, 300), kRed);
    EXPECT_EQ(frame.Rgb(400, 274), kRed);
    EXPECT_EQ(frame.Rgb(417, 283), kNavy);
    // The picture stretched to 60 x 40 by its four corners.
    EXPECT_EQ(frame.Rgb(530, 55), kGreen);
    EXPECT_EQ(frame.Rgb(530, 85), kWhite);
    EXPECT_EQ(frame.Rgb(565, 55), kNavy);
}

INSTANTIATE_TEST_SUITE_P(SoftwareAndLibrary, LuaTexture, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ThroughTheLibrary" : "InSoftware"; });

}  // namespace
}  // namespace e2e
