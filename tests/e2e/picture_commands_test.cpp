#include <gtest/gtest.h>
#include <png.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/support/png_writer.h"

namespace e2e {
namespace {

// A screenshot decoded to RGB.
class Shot {
public:
    explicit Shot(const std::string& path) { pixels_ = stbi_load(path.c_str(), &width_, &height_, &channels_, 3); }
    ~Shot() { stbi_image_free(pixels_); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool Loaded() const { return pixels_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t At(int x, int y) const {
        const unsigned char* p = pixels_ + 3 * (static_cast<size_t>(y) * width_ + x);
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }

private:
    unsigned char* pixels_ = nullptr;
    int width_ = 0, height_ = 0, channels_ = 0;
};

constexpr uint32_t kSky = 0x2040C0;
constexpr uint32_t kGrass = 0x40A040;
constexpr uint32_t kKey = 0xFF00FF;   // the standing image's transparent colour (its top-left)
constexpr uint32_t kBody = 0xF0D0A0;  // its opaque middle band, columns 50..149
constexpr uint32_t kRed = 0xFF0000;   // sprite cell 0
constexpr uint32_t kYellow = 0xFFFF00;  // sprite cell 1

void WritePictures(const GameFolder& game) {
    game.WriteBytes("bg.bmp", Bmp24(640, 480, [](int, int y) { return y < 240 ? kSky : kGrass; }));
    game.WriteBytes("chara.bmp", Bmp24(200, 300, [](int x, int) { return x >= 50 && x < 150 ? kBody : kKey; }));
    game.WriteBytes("spr.bmp", Bmp24(64, 32, [](int x, int) { return x < 32 ? kRed : kYellow; }));
}

// Each "humanorder ..., 90, 2000" holds the picture for two seconds and the cross-fade takes
// two, so every shot falls well inside its stretch whatever start-up took.
const char kScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "bg \"bg.bmp\", 1\n"
    "humanorder \"lcr\", 90, 2000\n"
    "ld c, \":l;chara.bmp\", 1\n"
    "lsp 10, \":c/2;spr.bmp\", 40, 40\n"
    "msp 10, 100, 60\n"
    "cell 10, 1\n"
    "humanorder \"lcr\", 10, 2048\n"
    "humanorder \"lcr\", 90, 2000\n"
    "monocro #ffffff\n"
    "nega 1\n"
    "humanorder \"lcr\", 1\n"
    "humanorder \"lcr\", 90, 2000\n"
    "end\n";

TEST(PictureCommands, BackgroundStandingImageAndSpriteAppearWithTheirTransitions) {
    GameFolder game;
    WritePictures(game);
    game.WriteScript("0.txt", kScript);
    RunResult r = RunEngineWithInput(game, "1500 shot background\n3000 shot fading\n5200 shot scene\n7200 shot filtered\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    Shot background(game.Path() + "/background.png");
    ASSERT_TRUE(background.Loaded());
    EXPECT_EQ((std::array{background.Width(), background.Height()}), (std::array{640, 480}));
    EXPECT_EQ(background.At(320, 100), kSky);
    EXPECT_EQ(background.At(320, 400), kGrass);

    // The sprite (moved to 140, 100, showing its yellow cell) is fading in over the sky.
    Shot fading(game.Path() + "/fading.png");
    ASSERT_TRUE(fading.Loaded());
    const uint32_t red = fading.At(150, 110) >> 16;
    EXPECT_GT(red, kSky >> 16);
    EXPECT_LT(red, 0xFFu);

    // The standing image is centred at 320 and stands on the bottom edge; its key colour is
    // transparent.
    Shot scene(game.Path() + "/scene.png");
    ASSERT_TRUE(scene.Loaded());
    EXPECT_EQ(scene.At(150, 110), kYellow);
    EXPECT_EQ(scene.At(139, 110), kSky);
    EXPECT_EQ(scene.At(270, 180), kBody);
    EXPECT_EQ(scene.At(369, 479), kBody);
    EXPECT_EQ(scene.At(269, 300), kGrass);
    EXPECT_EQ(scene.At(370, 300), kGrass);
    EXPECT_EQ(scene.At(320, 179), kSky);

    // Inverted, then grey: yellow becomes (0, 0, 255), grey 85; the grass (191, 95, 191), grey 159.
    Shot filtered(game.Path() + "/filtered.png");
    ASSERT_TRUE(filtered.Loaded());
    EXPECT_EQ(filtered.At(150, 110), 0x555555u);
    EXPECT_EQ(filtered.At(100, 400), 0x9F9F9Fu);
}

TEST(PictureCommands, SpriteNumbersOutsideTheTableEndTheScript) {
    GameFolder game;
    WritePictures(game);
    game.WriteScript("0.txt", "*define\ngame\n*start\nlsp 1000, \"spr.bmp\", 0, 0\nend\n");
    RunResult r = RunEngine(game);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "エラー: スプライト番号1000は0～999です。");
}

// A PNG with alpha shown without the mask tag shows its colours as they are: half-transparent
// red stays full red and a transparent pixel keeps its own colour, as a background and as an
// opaque sprite over white.
TEST(PictureCommands, APngShownWithoutItsMaskIgnoresItsAlpha) {
    struct Column {
        uint32_t rgb;
        unsigned char alpha;
    };
    constexpr Column kColumns[] = {{0xFF0000, 128}, {0x00FF00, 0}, {0x0000FF, 255}, {0x808040, 1}};
    constexpr int kColumnWidth = 160;
    GameFolder game;
    std::vector<unsigned char> rgba(640 * 480 * 4);
    for (size_t i = 0; i < 640 * 480; ++i) {
        const Column& c = kColumns[i % 640 / kColumnWidth];
        rgba[4 * i] = static_cast<unsigned char>(c.rgb >> 16);
        rgba[4 * i + 1] = static_cast<unsigned char>(c.rgb >> 8);
        rgba[4 * i + 2] = static_cast<unsigned char>(c.rgb);
        rgba[4 * i + 3] = c.alpha;
    }
    ASSERT_TRUE(stbi_write_png((game.Path() + "/pic.png").c_str(), 640, 480, 4, rgba.data(), 640 * 4));
    game.WriteBytes("ztpng.dll", "");
    game.WriteScript("0.txt", "*define\ngame\n*start\nbg \"pic.png\",1\nwaittimer 1500\n"
                              "bg \"#ffffff\",1\nlsp 1,\":c;pic.png\",0,0\nprint 1\nwaittimer 2500\nend\n");
    const RunResult run = RunEngineWithInput(game, "1000 shot background\n2000 shot sprite\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"background", "sprite"}) {
        SCOPED_TRACE(name);
        Shot shot(game.Path() + "/" + name + ".png");
        ASSERT_TRUE(shot.Loaded());
        for (int column = 0; column < 4; ++column)
            for (int y : {0, 240, 479})
                EXPECT_EQ(shot.At(column * kColumnWidth + 80, y), kColumns[column].rgb) << "column " << column;
    }
}

// A 16-bit PNG shows its stored samples' top bytes, as an 8-bit one shows its own, whether it
// is the background or a sprite, with alpha or grey: nothing in the file says its samples are
// linear light, so nothing brightens them.
TEST(PictureCommands, SixteenBitPngsShowTheirStoredValues) {
    using test_png::SolidPng;
    struct Case {
        const char* name;
        SolidPng png;
        uint32_t stored;
    };
    // The low bytes are chosen so that rounding to 8 bits, rather than keeping the top byte, shows.
    const Case cases[] = {
        {"rgb", {PNG_COLOR_TYPE_RGB, 16, {0x28FF, 0x3C80, 0xDC01}}, 0x283CDC},
        {"rgba", {PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x50FF, 0xA080, 0x1EFF, 0x8000}}, 0x50A01E},
        {"grey", {PNG_COLOR_TYPE_GRAY, 16, {0x64FF}}, 0x646464},
        {"greyalpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xB4C0, 0x4000}}, 0xB4B4B4},
    };
    GameFolder game;
    game.WriteBytes("ztpng.dll", "");
    game.WriteBytes("bg.png", test_png::EncodeSolidPng(cases[0].png, 640, 480));
    std::string script = "*define\ngame\n*start\nbg \"bg.png\",1\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        game.WriteBytes(std::string(c.name) + ".png", test_png::EncodeSolidPng(c.png, 100, 100));
        script += "lsp " + std::to_string(i + 1) + ",\":c;" + c.name + ".png\"," + std::to_string(40 + 140 * i) + ",200\n";
    }
    game.WriteScript("0.txt", script + "print 1\nwaittimer 1500\nend\n");
    const RunResult run = RunEngineWithInput(game, "1000 shot screen\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Shot shot(game.Path() + "/screen.png");
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.At(20, 20), cases[0].stored) << "the background";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shot.At(static_cast<int>(90 + 140 * i), 250), cases[i].stored) << cases[i].name << " as a sprite";
}

}  // namespace
}  // namespace e2e
