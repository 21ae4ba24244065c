/*
 * Tests how a source pixel is laid over a destination pixel, how ZTZTweakmerge places a block of
 * cells, and how the two shadow functions fill the clear area around opaque parts. Mask bytes run
 * from 0 for opaque to 255 for clear throughout. The pixel test passes bytes directly, while the
 * others paint host sprites, run a Lua call and read the same surfaces back. Merges and shadows
 * change a sprite in place, so a test that needs the first picture again has to repaint it.
 */
#include <gtest/gtest.h>

#include <array>

#include "layer/shell/memory_sprites.h"
#include "layer/shell/sprite_merge.h"
#include "tests/morrow/morrow_fixture.h"

namespace zent::test {
namespace {

struct MergeCase {
    const char* what;
    int sourceMask;  // -1: the source has no mask
    int destinationMask;
    std::array<int, 2> expected;  // colour channel, destination mask
};

// The source is 200 and the destination 100 at full strength. A source mask of 55 covers 200/255,
// so over an opaque pixel the colour becomes 100 + 100 x 200/255 = 178.4, cut to 178. Over a
// destination mask of 100 the two masks multiply: 55 x 100 / 255 = 21.6, cut to 21.
TEST(MergePixelTest, FollowsTheSourceCoverageAndTheDestinationTransparency) {
    const MergeCase cases[] = {
        {"clear source", 255, 40, {100, 40}},
        {"opaque source", 0, 40, {200, 0}},
        {"onto a clear pixel", 100, 255, {200, 100}},
        {"over an opaque pixel", 55, 0, {178, 0}},
        {"over a half-clear pixel", 55, 100, {169, 21}},
        {"source without mask", -1, 100, {200, 0}},
    };
    for (const MergeCase& c : cases) {
        const uint8_t source[3] = {200, 200, 200};
        // For -1 this conversion gives 255, which would mean a clear source; the null pointer
        // passed below is what says that there is no mask.
        const auto sourceMask = static_cast<uint8_t>(c.sourceMask);
        uint8_t destination[3] = {100, 100, 100};
        auto destinationMask = static_cast<uint8_t>(c.destinationMask);
        morrow::MergePixel(source, c.sourceMask < 0 ? nullptr : &sourceMask, destination, &destinationMask, 1.0f);
        EXPECT_EQ((std::array<int, 2>{destination[0], destinationMask}), c.expected) << c.what;
        EXPECT_EQ(destination[0], destination[2]) << c.what;
    }
}

class MergeExportTest : public MorrowTest {
protected:
    void SetUp() override {
        MorrowTest::SetUp();
        PaintSprites();
    }
    // Also called between the cases of a table, because a merge leaves its result in sprite 5.
    static void PaintSprites() {
        // Destination 5: one clear 4 x 3 cell of blue; source 6: two opaque 2 x 2 cells, green and red.
        MaskedSprite(5, 4, 3, 1, [](int, int, int) { return 0x0000FFu; }, [](int, int, int) { return 255; });
        // The column is added to the lowest byte of the green cell, giving 0x00FF00 and 0x00FF01.
        // Covered can then tell which source column reached a destination pixel.
        MaskedSprite(6, 2, 2, 2, [](int x, int, int cell) { return cell ? 0xFF0000u : 0x00FF00u + static_cast<uint32_t>(x); },
                     [](int, int, int) { return 0; });
    }
    void TearDown() override {
        // Entries added by a test live in a process-wide map and would otherwise be visible to the
        // next one.
        morrow::MemorySprites().clear();
        MorrowTest::TearDown();
    }
    static const DIBSurface& Destination() { return Sprites().surfaces[5]; }

    // Which destination pixels the source covered (row by row from the top: '.' clear, 'g' or
    // 'G' green of source column 0 or 1, 'r' red, '?' other).
    static std::string Covered() {
        std::string picture;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const uint32_t rgb = Pixel(Destination(), x, y);
                // A clear pixel must still have its blue colour to count as '.'; a merge that
                // changed the colour but not the mask shows as '?'.
                const bool clear = MaskOf(Destination(), 4, x, y) == 255;
                picture += clear ? (rgb == 0x0000FF ? '.' : '?')
                                 : rgb == 0x00FF00 ? 'g' : rgb == 0x00FF01 ? 'G' : rgb == 0xFF0000 ? 'r' : '?';
            }
            picture += '/';
        }
        return picture;
    }
};

// The numbers after the sprites are the left and top position, the destination cell, the source
// cell, and the block's width and height. At (-1, 2) source column 0 lands on x = -1 and row 1 on
// y = 3, so one pixel remains, 'G' at (0, 2). A block of 1 x 9 takes one column and stops after
// the source's two rows.
TEST_F(MergeExportTest, PlacesTheSourceBlockAndCutsWhatFallsOutside) {
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"ZTZTweakmerge(5, 6, 0, 0)", "gG../gG../..../"},
        {"ZTZTweakmerge(5, 6, -1, 2)", "..../..../G.../"},   // column 0 and the lower row fall outside
        {"ZTZTweakmerge(5, 6, 3, 1, 0, 1)", "..../...r/...r/"}, // the second selector picks the source cell
        {"ZTZTweakmerge(5, 6, 1, 0, 0, 0, 1, 9)", ".g../.g../..../"},
        {"ZTZTweakmerge(5, 6, 0, 0, 0, 2)", "..../..../..../"},  // a cell the source lacks
        {"ZTZTweakmerge(5, 6, 0, 0, 1, 0)", "..../..../..../"},  // a cell the destination lacks
        {"ZTZTweakmerge(5, 7, 0, 0)", "..../..../..../"},        // an empty source
        {"ZTZTweakmerge(5, '@none', 0, 0)", "..../..../..../"},
    };
    for (const auto& c : cases) {
        PaintSprites();
        Lua(c.call);
        EXPECT_EQ(Covered(), c.expected) << c.call;
    }
}

TEST_F(MergeExportTest, TakesMemorySpritesByName) {
    morrow::MemorySprite& memory = morrow::MemorySprites()["@m"];
    // One colour and one mask pixel take 6 bytes, padded to a stride of 8. The fields are filled
    // in before the pixels are allocated.
    memory.cellWidth = 1, memory.height = 1, memory.cellCount = 1, memory.hasMask = true, memory.stride = 8;
    morrow::AllocateMemorySpritePixels(memory);
    // Only the colour is written; the mask bytes from index 3 on must come out of the allocation
    // as 0 for the pixel to be opaque.
    memory.pixels[0] = 0x00, memory.pixels[1] = 0x00, memory.pixels[2] = 0xFF;  // red, mask 0 beside it
    Lua("ZTZTweakmerge(5, '@m', 2, 1)");
    EXPECT_EQ(Covered(), "..../..r./..../");
}

class ShadowExportTest : public MorrowTest {};

TEST_F(ShadowExportTest, SimpleShadowFallsDownAndRightOfTheOpaqueParts) {
    // A white opaque 6 x 6 square in the top-left corner of a clear 12 x 12 cell.
    const DIBSurface& sprite = MaskedSprite(
        5, 12, 12, 1, [](int, int, int) { return 0xFFFFFFu; }, [](int x, int y, int) { return x < 6 && y < 6 ? 0 : 255; });
    Lua("ZTZTmakesimpleshadow(5, 200, 100, 0, 4, 0, 0.5)");
    // Half of (200, 100, 0) is (100, 50, 0), or 0x643200. The mask follows the strength too: 255 x
    // 0.5 = 127.5, expected as 127.
    EXPECT_EQ(Pixel(sprite, 7, 5), 0x643200u) << "the shadow colour times the strength";
    EXPECT_EQ(MaskOf(sprite, 12, 7, 5), 127);
    // The square ends at column and row 5, and a distance of 4 carries the shadow to 9. Index 10
    // is the first one left clear.
    EXPECT_EQ(MaskOf(sprite, 12, 9, 9), 127);
    EXPECT_EQ(MaskOf(sprite, 12, 10, 5), 255) << "beyond the band";
    EXPECT_EQ(MaskOf(sprite, 12, 5, 10), 255);
    EXPECT_EQ(Pixel(sprite, 3, 3), 0xFFFFFFu) << "the opaque square stays";
    EXPECT_EQ(MaskOf(sprite, 12, 3, 3), 0);

    Lua("ZTZTmakesimpleshadow(5)");
    EXPECT_EQ(MaskOf(sprite, 12, 11, 11), 255) << "the default distance of 1024 reaches nothing";
}

TEST_F(ShadowExportTest, SoftShadowGrowsARingLightenedByTheRadiusFraction) {
    // One opaque pixel in the middle of a clear 15 x 15 cell; one half-clear pixel in a corner.
    const DIBSurface& sprite = MaskedSprite(
        5, 15, 15, 1, [](int, int, int) { return 0xFFFFFFu; },
        [](int x, int y, int) { return x == 7 && y == 7 ? 0 : x == 0 && y == 14 ? 100 : 255; });
    // The last argument is the radius in thousandths of a pixel: 2500 gives two whole pixels at
    // full cover and a third ring weakened by the remaining 500.
    Lua("ZTZTmakeshadow(5, 0, 0, 255, 2500)");
    EXPECT_EQ(MaskOf(sprite, 15, 9, 7), 0) << "inside the whole-pixel radius";
    EXPECT_EQ(Pixel(sprite, 9, 7), 0x0000FFu);
    EXPECT_EQ(MaskOf(sprite, 15, 10, 7), 128) << "the outermost ring, lightened by 500 thousandths";
    // Three columns and three rows away counts the same as three columns alone, so the ring is
    // square, not round.
    EXPECT_EQ(MaskOf(sprite, 15, 10, 10), 128);
    EXPECT_EQ(MaskOf(sprite, 15, 11, 7), 255) << "beyond the reach";
    EXPECT_EQ(MaskOf(sprite, 15, 0, 14), 0) << "below the hardening threshold: made opaque";
}

TEST_F(ShadowExportTest, SpritesWithoutMaskOrImageStayAsTheyAre) {
    const DIBSurface& plain = PlainSprite(6, 4, 4, 0x445566);
    // Sprite 6 has no mask to draw a shadow into, and sprite 7 was never painted; neither call may
    // raise an error or touch a pixel.
    Lua("ZTZTmakeshadow(6, 255, 0, 0, 3000) ZTZTmakesimpleshadow(6, 255, 0, 0, 1) ZTZTmakeshadow(7)");
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(plain, x, x), 0x445566u);
}

}  // namespace
}  // namespace zent::test
