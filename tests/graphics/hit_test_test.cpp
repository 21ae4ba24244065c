/*
 * Checks which points of a sprite count as transparent, and which button of a list lies under a
 * point. Small BMP pictures are built in memory and loaded into surfaces; the tests then set the
 * transparency mode and cell and probe single pixels. The button tests place such pictures in the
 * global sprite table, where the hit test looks them up by number.
 */
#include "host/graphics/surfaces/sprite_tables.h"

#include <gtest/gtest.h>

#include "host/graphics/surfaces/bmp_io.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

// A 4 x 2 picture of two 2-pixel cells. Row 0: key colour at (0, 0), colour A at (1, 0),
// colour B at (2, 0), key colour again at (3, 0) (top-right). Row 1: colour A, key, key, B.
// As a mode-1 picture each cell is a colour pixel then its mask pixel: cell 0 row 0 has mask
// 241 (transparent), row 1 mask 240 (drawn).
constexpr uint32_t kKey = 0x00FF00, kA = 0x112233, kB = 0x445566;

std::vector<uint8_t> Picture(int bitCount) {
    const uint32_t rows[2][4] = {{kKey, kA, kB, kKey}, {kA, kKey, kKey, kB}};
    std::vector<uint32_t> palette = {kKey, kA, kB};
    // Indexes 0, 1 and 2 are the key, A and B; the rest is padding up to the full palette size,
    // and 24-bit pictures get no palette.
    palette.resize(bitCount == 8 ? 256 : bitCount == 4 ? 16 : 0);
    auto index = [&](uint32_t c) { return static_cast<uint32_t>(std::find(palette.begin(), palette.end(), c) - palette.begin()); };
    return test::MakeBmp({.bitCount = bitCount, .width = 4, .height = 2, .palette = palette,
                          .pixel = [&](int x, int y) { return bitCount == 24 ? rows[y][x] : index(rows[y][x]); }});
}

std::vector<uint8_t> MaskPicture() {
    // The grey values 241 and 240 lie on either side of the limit: above 240 counts as
    // transparent.
    const uint32_t rows[2][4] = {{0x000000, 0xF1F1F1, 0x000000, 0x000000}, {0x000000, 0xF0F0F0, 0x000000, 0xFFFFFF}};
    return test::MakeBmp({.width = 4, .height = 2, .pixel = [&](int x, int y) { return rows[y][x]; }});
}

struct HitCase {
    const char* what;
    int bitCount;
    int mode;
    int cell;
    int x, y;  // from the current cell's top-left corner
    bool transparent;
};

// The key comes from the picture's corner, not the cell's: cell 1 starts with colour B, yet its
// pixel (1, 0), picture column 3, is transparent. Points outside the cell are transparent even in
// opaque mode.
TEST(SurfaceIsTransparentAt, FollowsModeDepthAndCell) {
    const HitCase cases[] = {
        {"top-left key", 24, kTransTopLeft, 0, 0, 0, true},
        {"other colour under top-left key", 24, kTransTopLeft, 0, 1, 0, false},
        {"top-left key in the second cell", 24, kTransTopLeft, 1, 1, 0, true},
        {"top-right key", 24, kTransTopRight, 0, 1, 1, true},
        {"top-right key misses", 24, kTransTopRight, 1, 1, 1, false},
        {"colour key", 24, kTransColourKey, 1, 0, 0, false},
        {"colour key hit", 24, kTransColourKey, 0, 1, 1, true},
        {"opaque", 24, kTransOpaque, 0, 0, 0, false},
        {"8-bit top-left index", 8, kTransTopLeft, 0, 0, 0, true},
        {"8-bit other index", 8, kTransTopLeft, 1, 0, 0, false},
        {"8-bit key index", 8, kTransColourKey, 0, 1, 1, true},
        {"4-bit never tested", 4, kTransTopLeft, 0, 0, 0, false},
        {"outside the cell", 24, kTransOpaque, 0, 2, 0, true},
        {"below the picture", 24, kTransOpaque, 0, 0, 2, true},
    };
    for (const HitCase& c : cases) {
        DIBSurface surface;
        ASSERT_TRUE(SurfaceLoadBMP(surface, Picture(c.bitCount)));
        surface.transMode = c.mode;
        surface.cellCount = 2;
        surface.cell = c.cell;
        // 24-bit surfaces compare with this colour, which equals kKey, and 8-bit ones with the
        // index below.
        surface.keyRed = 0, surface.keyGreen = 0xFF, surface.keyBlue = 0;
        surface.keyIndex = 0;
        EXPECT_EQ(SurfaceIsTransparentAt(surface, c.x, c.y), c.transparent) << c.what;
    }
}

TEST(SurfaceIsTransparentAt, MaskModeReadsTheMaskBesideTheCell) {
    DIBSurface surface;
    ASSERT_TRUE(SurfaceLoadBMP(surface, MaskPicture()));
    surface.transMode = kTransMaskBeside;
    // Each cell is 2 pixels wide, one of colour and one of mask, so only x = 0 is visible.
    surface.cellCount = 2;
    EXPECT_TRUE(SurfaceIsTransparentAt(surface, 0, 0));   // mask 241
    EXPECT_FALSE(SurfaceIsTransparentAt(surface, 0, 1));  // mask 240
    EXPECT_TRUE(SurfaceIsTransparentAt(surface, 1, 0));   // past the visible half
    surface.cell = 1;
    EXPECT_FALSE(SurfaceIsTransparentAt(surface, 0, 0));
    EXPECT_TRUE(SurfaceIsTransparentAt(surface, 0, 1));
    surface.cell = 2;  // a cell the picture does not have
    EXPECT_TRUE(SurfaceIsTransparentAt(surface, 0, 1));
}

class SpriteButtons : public ::testing::Test {
protected:
    // Sprites are 4 pixels wide here, as the picture is used as a single cell.
    void Place(int n, int x, int y, int mode) {
        SpriteTable& s = Sprites();
        ASSERT_TRUE(SurfaceLoadBMP(s.surfaces[n], Picture(24)));
        s.surfaces[n].transMode = mode;
        s.x[n] = x;
        s.y[n] = y;
    }
    void TearDown() override {
        // Only slots 3 and 4 are cleared; a test that places another sprite must add its number
        // here.
        for (int n : {3, 4}) SurfaceReset(Sprites().surfaces[n]);
    }
};

TEST_F(SpriteButtons, LaterButtonWinsAndTransparencyIsTestedOnlyWhenAsked) {
    Place(3, 10, 10, kTransOpaque);
    Place(4, 12, 10, kTransTopLeft);
    const int32_t buttons[] = {3, 4};
    // The result is the position in the list, not the sprite number. Sprite 3 covers columns 10 to
    // 13 and sprite 4 columns 12 to 15.
    EXPECT_EQ(SpriteButtonHitTest(buttons, false, 12, 10), 1);  // both cover it
    EXPECT_EQ(SpriteButtonHitTest(buttons, true, 12, 10), 0);   // button 1's key pixel there
    // Sprite 4's own pixel (1, 0) has colour A, so the later button keeps the hit.
    EXPECT_EQ(SpriteButtonHitTest(buttons, true, 13, 10), 1);
    EXPECT_EQ(SpriteButtonHitTest(buttons, false, 16, 10), -1);  // right of both
    EXPECT_EQ(SpriteButtonHitTest(buttons, false, 9, 10), -1);
    EXPECT_EQ(SpriteButtonHitTest(buttons, false, -1, -1), -1);
}

TEST_F(SpriteButtons, SpriteNumbersOutsideTheTableAreSkipped) {
    Place(3, 0, 0, kTransOpaque);
    // The invalid numbers come after the real one because later entries win, so one that was not
    // skipped could take the hit.
    const int32_t buttons[] = {3, -1, 1000, 5000};
    EXPECT_EQ(SpriteButtonHitTest(buttons, true, 1, 1), 0);
}

}  // namespace
}  // namespace zent
