// The BMP kinds image tools write besides 24 bits and palettes (16 and 32 bits, plain or with
// bit-field masks, run-length coded), shown by a game as background and as sprites.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/bmp_file.h"
#include "tests/e2e/game_runner.h"
#include "tests/e2e/shot.h"

namespace e2e {
namespace {

using zent::test::BmpSpec;
using zent::test::kBmpBitFields;
using zent::test::kBmpRle8;

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kSlate = 0x2040C0;

// Every picture is 64 x 48: red, green, blue and yellow quarters from the top left, so a
// picture turned over, mirrored or with two channels swapped shows at once.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

uint32_t QuarterColour(int x, int y) {
    const bool right = x >= kWidth / 2, bottom = y >= kHeight / 2;
    return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
}

// The stored value of a colour whose channels are 0 or 255 under the given red, green and blue
// masks, with `rest` in the bits no mask holds.
uint32_t Stored(uint32_t colour, uint32_t red, uint32_t green, uint32_t blue, uint32_t rest = 0) {
    return (colour & kRed ? red : 0) | (colour & kGreen ? green : 0) | (colour & kBlue ? blue : 0) | rest;
}

BmpSpec Quarters(int bitCount, uint32_t compression, std::vector<uint32_t> masks, uint32_t infoSize,
                 uint32_t (*store)(uint32_t)) {
    return {.bitCount = bitCount, .width = kWidth, .height = kHeight, .infoSize = infoSize, .compression = compression,
            .masks = std::move(masks), .pixel = [store](int x, int y) { return store(QuarterColour(x, y)); }};
}

struct KindCase {
    const char* name;
    BmpSpec picture;
    // What every pixel of the picture shows: its quarter's colour, or one colour throughout.
    bool quarters = true;
    uint32_t blankColour = 0;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

// A run-length coded picture whose rows draw index 1; its palette's first entry is what a
// blank pixel shows.
BmpSpec RunLengthPicture() {
    return {.bitCount = 8, .width = kWidth, .height = kHeight, .compression = kBmpRle8,
            .clrUsed = 2, .palette = {kSlate, kRed}, .pixel = [](int, int) { return 1u; }};
}

const KindCase kKinds[] = {
    {"Plain16Bit555", Quarters(16, 0, {}, 40, [](uint32_t c) { return Stored(c, 0x7C00, 0x03E0, 0x001F, 0x8000); })},
    {"BitFields16Bit565", Quarters(16, kBmpBitFields, {0xF800, 0x07E0, 0x001F}, 40,
                                   [](uint32_t c) { return Stored(c, 0xF800, 0x07E0, 0x001F); })},
    {"Plain32Bit", Quarters(32, 0, {}, 40, [](uint32_t c) { return Stored(c, 0xFF0000, 0xFF00, 0xFF, 0xAB000000); })},
    {"BitFields32BitWithAlphaInALaterHeader",
     Quarters(32, kBmpBitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 124,
              [](uint32_t c) { return Stored(c, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); })},
    {"BitFields32BitRedInTheLowByte", Quarters(32, kBmpBitFields, {0xFF, 0xFF00, 0xFF0000}, 40,
                                               [](uint32_t c) { return Stored(c, 0xFF, 0xFF00, 0xFF0000); })},
    {"RunLength8BitLoadsBlank", RunLengthPicture(), false, kSlate},
};

class BmpKinds : public ::testing::TestWithParam<KindCase> {};

// The background is centred on the screen; the sprite stands at (40, 40).
constexpr int kBackgroundLeft = (640 - kWidth) / 2;
constexpr int kBackgroundTop = (480 - kHeight) / 2;
constexpr int kSpriteLeft = 40;
constexpr int kSpriteTop = 40;

void ExpectPictureAt(const ShotPicture& shot, int left, int top, const KindCase& c, const char* where) {
    for (int y : {0, kHeight / 2 - 1, kHeight / 2, kHeight - 1})
        for (int x : {0, kWidth / 2 - 1, kWidth / 2, kWidth - 1})
            EXPECT_EQ(shot.Rgb(left + x, top + y), c.quarters ? QuarterColour(x, y) : c.blankColour)
                << where << " pixel " << x << "," << y;
}

TEST_P(BmpKinds, ShowsAsBackgroundAndAsSprite) {
    const KindCase& c = GetParam();
    GameFolder game;
    game.WriteBytes("pic.bmp", Bmp(c.picture));
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n"
                     "bg \"pic.bmp\", 1\n"
                     "lsp 1, \":c;pic.bmp\", 40, 40\n"
                     "print 1\n"
                     "wait 3000\n"
                     "end\n");
    RunResult r = RunEngineWithInput(game, "1500 shot after\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    ShotPicture shot(game.Path() + "/after.png");
    ASSERT_TRUE(shot.Loaded());
    ExpectPictureAt(shot, kBackgroundLeft, kBackgroundTop, c, "background");
    ExpectPictureAt(shot, kSpriteLeft, kSpriteTop, c, "sprite");
    EXPECT_EQ(shot.Rgb(kBackgroundLeft - 1, kBackgroundTop), kBlack) << "the background is centred on black";
}

INSTANTIATE_TEST_SUITE_P(Kinds, BmpKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Sprites that find their transparency in the picture: a 32-bit picture with its mask beside
// it (":a"), and a 16-bit one whose top-left colour is transparent (":l").
TEST(BmpKindsE2E, WidePicturesKeepTheirMasksAndKeyColours) {
    GameFolder game;
    // Left half the picture, right half its mask: 0 (opaque) in the mask's left half, 255 in its
    // right half.
    game.WriteBytes("masked.bmp", Bmp({.bitCount = 32, .width = 2 * kWidth, .height = kHeight,
                                       .infoSize = 124, .compression = kBmpBitFields,
                                       .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, .pixel = [](int x, int y) {
                                           if (x < kWidth) return 0xFF000000 | QuarterColour(x, y);
                                           return x - kWidth < kWidth / 2 ? 0xFF000000 : 0xFFFFFFFF;
                                       }}));
    // A magenta frame 4 pixels wide around the quarters.
    game.WriteBytes("keyed.bmp", Bmp({.bitCount = 16, .width = kWidth, .height = kHeight, .pixel = [](int x, int y) {
                                          const bool frame = x < 4 || y < 4 || x >= kWidth - 4 || y >= kHeight - 4;
                                          return Stored(frame ? kMagenta : QuarterColour(x, y), 0x7C00, 0x03E0, 0x001F);
                                      }}));
    game.WriteScript("0.txt",
                     "*define\ngame\n*start\n"
                     "bg \"#2040c0\", 1\n"
                     "lsp 1, \":a;masked.bmp\", 40, 40\n"
                     "lsp 2, \":l;keyed.bmp\", 200, 40\n"
                     "print 1\n"
                     "wait 3000\n"
                     "end\n");
    RunResult r = RunEngineWithInput(game, "1500 shot after\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;

    ShotPicture shot(game.Path() + "/after.png");
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(40 + 5, 40 + 5), kRed);
    EXPECT_EQ(shot.Rgb(40 + 5, 40 + kHeight - 5), kBlue);
    EXPECT_EQ(shot.Rgb(40 + kWidth / 2 + 5, 40 + 5), kSlate) << "the mask's transparent half";
    EXPECT_EQ(shot.Rgb(40 + kWidth + 5, 40 + 5), kSlate) << "the mask itself is not drawn";
    EXPECT_EQ(shot.Rgb(200 + 1, 40 + 1), kSlate) << "the key colour of the frame";
    EXPECT_EQ(shot.Rgb(200 + 10, 40 + 10), kRed);
    EXPECT_EQ(shot.Rgb(200 + kWidth - 10, 40 + kHeight - 10), kYellow);
}

}  // namespace
}  // namespace e2e
