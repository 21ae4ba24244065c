#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <string>

#include "tests/e2e/game_runner.h"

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
    uint32_t At(int x, int y) const {
        const unsigned char* p = pixels_ + 3 * (static_cast<size_t>(y) * width_ + x);
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    // Pixels of [left, right) x [top, bottom) whose every channel is at least `floor`.
    int CountBright(int left, int top, int right, int bottom, unsigned floor) const {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t c = At(x, y);
                if ((c >> 16) >= floor && (c >> 8 & 0xFF) >= floor && (c & 0xFF) >= floor) ++count;
            }
        return count;
    }
    // Pixels of the rectangle that are pure yellow.
    int CountColour(int left, int top, int right, int bottom, uint32_t colour) const {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) count += At(x, y) == colour;
        return count;
    }

private:
    unsigned char* pixels_ = nullptr;
    int width_ = 0, height_ = 0, channels_ = 0;
};

constexpr uint32_t kSky = 0x2040C0;
// The window colour 0x404040 multiplies the sky: channel × 0x40 / 255, truncated.
constexpr uint32_t kSkyUnderWindow = 0x081030;
constexpr unsigned kLetterFloor = 200;

// Rows of the text box: 26-pixel letters on a 30-pixel line pitch from (40, 340).
constexpr int kTextLeft = 40, kTextRight = 40 + 20 * 28;
constexpr int kRow0Top = 340, kRow1Top = 370, kRowHeight = 26;

// `waittimer 2000` starts the story at a fixed clock, so the input can name its times.
const char kScript[] =
    "*define\n"
    "game\n"
    "*start\n"
    "waittimer 2000\n"
    "bg #2040c0, 1\n"
    "setwindow 40, 340, 20, 3, 26, 26, 2, 4, 0, 0, 0, #404040, 20, 320, 619, 459\n"
    "あいうえお@\n"
    "かきくけこ\\\n"
    "さしすせそ\n"
    "textoff\n"
    "wait 1000\n"
    "texton\n"
    "strsp 10, \"文字\", 400, 40, 4, 1, 24, 24, 0, 0, 0, 0, #ffff00\n"
    "print 1\n"
    "wait 1000\n"
    "end\n";

const char kInput[] =
    "2500 shot first\n"
    "3000 click 100 100\n"
    "3500 shot second\n"
    "4000 click 100 100\n"
    "4500 shot off\n"
    "5500 shot on\n";

TEST(TextCommands, WindowTypesWaitsClearsHidesAndShowsAgain) {
    GameFolder game;
    game.WriteScript("0.txt", kScript);
    RunResult run = RunEngineWithInput(game, kInput);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The first click wait: the window darkens the sky, the first line is typed.
    Shot first(game.Path() + "/first.png");
    ASSERT_TRUE(first.Loaded());
    EXPECT_EQ(first.At(10, 330), kSky);
    EXPECT_EQ(first.At(30, 330), kSkyUnderWindow);
    EXPECT_EQ(first.At(619, 459), kSkyUnderWindow);
    EXPECT_EQ(first.At(622, 462), kSky);
    EXPECT_GT(first.CountBright(kTextLeft, kRow0Top, kTextLeft + 5 * 28, kRow0Top + kRowHeight, kLetterFloor), 100);
    EXPECT_EQ(first.CountBright(kTextLeft, kRow1Top, kTextRight, kRow1Top + kRowHeight, kLetterFloor), 0);

    // The page wait: the click wait's line end brought the second line below the first.
    Shot second(game.Path() + "/second.png");
    ASSERT_TRUE(second.Loaded());
    EXPECT_GT(second.CountBright(kTextLeft, kRow1Top, kTextLeft + 5 * 28, kRow1Top + kRowHeight, kLetterFloor), 100);

    // `textoff`: the page was cleared and the next line typed, then the window went away.
    Shot off(game.Path() + "/off.png");
    ASSERT_TRUE(off.Loaded());
    EXPECT_EQ(off.At(30, 330), kSky);
    EXPECT_EQ(off.CountBright(20, 320, 620, 460, kLetterFloor), 0);

    // `texton` brings back the window with the page it held; the string sprite is yellow.
    Shot on(game.Path() + "/on.png");
    ASSERT_TRUE(on.Loaded());
    EXPECT_EQ(on.At(30, 330), kSkyUnderWindow);
    EXPECT_GT(on.CountBright(kTextLeft, kRow0Top, kTextLeft + 5 * 28, kRow0Top + kRowHeight, kLetterFloor), 100);
    EXPECT_EQ(on.CountBright(kTextLeft, kRow1Top, kTextRight, kRow1Top + kRowHeight, kLetterFloor), 0);
    EXPECT_GT(on.CountColour(400, 40, 400 + 2 * 24, 40 + 24, 0xFFFF00), 50);
}

}  // namespace
}  // namespace e2e
