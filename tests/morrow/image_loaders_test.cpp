/*
 * Checks how picture files turn into sprites and how a script edits the list of layer states. The
 * file name rules and the cell layout are tested on bare strings and sizes. The loader tests write
 * small PNG files to a folder of their own, call the Lua entry and read the stored bytes back.
 * Memory sprites and layer states outlive a single test, so the fixtures empty or restore them
 * when a test ends.
 */
#include "layer/shell/image_loaders.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <array>
#include <filesystem>
#include <vector>

#include "layer/shell/effect_state.h"
#include "layer/shell/memory_sprites.h"
#include "tests/morrow/morrow_fixture.h"

namespace zent::test {
namespace {

TEST(EmojiFileNameTest, NumberMaskFormAndCellCountComeFromTheName) {
    // The number is what stands before the underscore, _a and _c choose with or without a mask,
    // and digits after the letter count the cells. A name with neither form counts as masked, the
    // extension matches in either case, and a name without a number is still accepted with an
    // empty one.
    const struct {
        const char* name;
        const char* number;
        bool hasMask;
        // Kept as the digits of the name, empty when there are none. Turning them into a number is
        // left to EmojiCellLayout, which has to refuse counts that fit no int.
        const char* cells;
    } cases[] = {
        {"12_a4.png", "12", true, "4"},
        {"7.png", "7", true, ""},
        {"3_c.png", "3", false, ""},
        {"8_c2.PNG", "8", false, "2"},
        {"smile.png", "", true, ""},
    };
    for (const auto& c : cases) {
        const std::optional<morrow::EmojiFileName> name = morrow::ParseEmojiFileName(c.name);
        ASSERT_TRUE(name) << c.name;
        EXPECT_EQ(name->number, c.number) << c.name;
        EXPECT_EQ(name->hasMask, c.hasMask) << c.name;
        EXPECT_EQ(name->cellCount, c.cells) << c.name;
    }
    EXPECT_FALSE(morrow::ParseEmojiFileName("notes.txt"));
}

TEST(EmojiFileNameTest, CellsAreSquareUnlessTheNameCountsThem) {
    // With a mask, half the width is colour. That half is divided by the height to count the
    // cells, then by the count to get their width: 96 by 32 gives 48, one cell, 48 wide. A count
    // in the name replaces the first division: 120 with 3 cells gives 60 / 3 = 20. If the count or
    // the cell width comes to 0, as with 100 / 200 for _c200, there is no layout.
    const struct {
        const char* name;
        int width, height;
        int cells, cellWidth;  // 0 cells: the file is skipped
    } cases[] = {
        {"7.png", 96, 32, 1, 48},      // colour 48 | mask 48
        {"3_c.png", 64, 16, 4, 16},    // colour only
        {"5_a3.png", 120, 10, 3, 20},  // the name's count wins over square cells
        {"1_a0.png", 96, 32, 0, 0},    // no cells
        {"1_a99999999999.png", 96, 32, 0, 0},  // past any int
        {"1_c200.png", 100, 4, 0, 0},  // cells narrower than a pixel
        {"2.png", 20, 40, 0, 0},       // taller than wide: no square cell fits
    };
    for (const auto& c : cases) {
        const std::optional<morrow::EmojiCells> layout =
            morrow::EmojiCellLayout(*morrow::ParseEmojiFileName(c.name), c.width, c.height);
        if (c.cells == 0) {
            EXPECT_FALSE(layout) << c.name;
            continue;
        }
        ASSERT_TRUE(layout) << c.name;
        EXPECT_EQ(layout->cellCount, c.cells) << c.name;
        EXPECT_EQ(layout->cellWidth, c.cellWidth) << c.name;
    }
}

class ImageLoadersTest : public MorrowTest {
protected:
    void SetUp() override {
        MorrowTest::SetUp();
        LuaEntries().registerFunction("ZTZTloademojisprite", ZTZTloademojisprite);
        LuaEntries().registerFunction("ZTZTloadbmp", ZTZTloadbmp);
        LuaEntries().registerFunction("ZTZTchangescreen", ZTZTchangescreen);
        // Naming the folder after the running test keeps tests from seeing each other's files. It
        // lies in the working directory.
        folder_ = std::string("emoji-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that broke off may have left the folder behind, and old pictures in it would be
        // loaded too.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        morrow::MemorySprites().clear();
        MorrowTest::TearDown();
    }

    // `pixels` top row first, `channels` bytes each (3: no alpha in the file, 4: RGBA).
    void WritePng(const std::string& name, int width, int height, int channels, const std::vector<uint8_t>& pixels) {
        const std::string path = folder_ + "/" + name;
        // The rows are tightly packed, so the stride is width times channels. A failed assertion
        // leaves this helper, not the test that called it.
        ASSERT_NE(stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels), 0) << path;
    }

    // The B, G, R bytes of one stored row of a memory sprite, pixel by pixel.
    static std::vector<std::array<int, 3>> StoredRow(const morrow::MemorySprite& sprite, int row) {
        std::vector<std::array<int, 3>> pixels;
        const uint8_t* p = sprite.pixels.data() + static_cast<size_t>(row) * sprite.stride;
        // PixelWidth counts colour and mask columns together, so two masked cells 2 wide give 8
        // entries.
        for (int x = 0; x < sprite.PixelWidth(); ++x) pixels.push_back({p[3 * x], p[3 * x + 1], p[3 * x + 2]});
        return pixels;
    }

    std::string folder_;
};

TEST_F(ImageLoadersTest, EmojiFilesBecomeMemorySpritesWithEachCellBesideItsMask) {
    // Two 2 x 1 cells with alpha of their own: red opaque, green clear | blue half, white opaque.
    WritePng("9_a2.png", 4, 1, 4, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 255, 255, 255, 255});
    // Painted the old way, without alpha: two colours, then their two mask pixels.
    WritePng("5.png", 4, 1, 3, {10, 20, 30, 40, 50, 60, 0, 0, 0, 255, 255, 255});
    WritePng("3_c.png", 64, 16, 3, std::vector<uint8_t>(64 * 16 * 3, 90));
    WritePng("4_a0.png", 4, 1, 3, std::vector<uint8_t>(12, 1));
    Lua("ZTZTloademojisprite('" + folder_ + "')");

    // Four files were written. 4_a0.png names zero cells and is left out without stopping the
    // others.
    ASSERT_EQ(morrow::MemorySprites().size(), 3u) << "the file with no cells is skipped";
    const morrow::MemorySprite& nine = morrow::MemorySprites().at("@EMOJI9");
    EXPECT_EQ((std::array{nine.cellWidth, nine.height, nine.cellCount, nine.x, nine.y, nine.alpha}),
              (std::array{2, 1, 2, 0, 0, 0}));
    EXPECT_TRUE(nine.hasMask);
    using P = std::array<int, 3>;
    // A file with alpha gets its masks made from it, as 255 minus alpha: opaque gives 0, clear
    // 255, and alpha 128 gives 127. The row holds cell one, its mask, cell two, its mask. Bytes
    // are stored blue first, so red reads {0, 0, 255}.
    EXPECT_EQ(StoredRow(nine, 0), (std::vector<P>{{0, 0, 255}, {0, 255, 0}, {0, 0, 0}, {255, 255, 255},
                                                  {255, 0, 0}, {255, 255, 255}, {127, 127, 127}, {0, 0, 0}}));

    const morrow::MemorySprite& five = morrow::MemorySprites().at("@EMOJI5");
    EXPECT_EQ((std::array{five.cellWidth, five.cellCount}), (std::array{1, 2})) << "square cells one pixel tall";
    // In the file both colours come first and both masks after them. Loading regroups them so that
    // a mask directly follows its own cell.
    EXPECT_EQ(StoredRow(five, 0), (std::vector<P>{{30, 20, 10}, {0, 0, 0}, {60, 50, 40}, {255, 255, 255}}));

    const morrow::MemorySprite& three = morrow::MemorySprites().at("@EMOJI3");
    // Without masks a row is 4 cells of 16 pixels with 3 bytes, which makes 192.
    EXPECT_EQ((std::array{three.cellWidth, three.height, three.cellCount, three.stride}), (std::array{16, 16, 4, 192}));
    EXPECT_FALSE(three.hasMask);
    // The buffer is one byte longer than its rows need.
    EXPECT_EQ(three.pixels.size(), 192u * 16 + 1);
}

TEST_F(ImageLoadersTest, AMissingFolderLoadsNothing) {
    // The second call passes no folder at all and must be as harmless as a folder that does not
    // exist.
    Lua("ZTZTloademojisprite('nowhere') ZTZTloademojisprite()");
    EXPECT_TRUE(morrow::MemorySprites().empty());
}

TEST(BlankMaskedSpriteTextTest, NamesTheSizeAndCellsOfTheCanvas) {
    EXPECT_EQ(morrow::BlankMaskedSpriteText(5, 1, 320, 240), "ZTSpLoad(5,':a/1;>320,240,#ffffff');");
}

TEST_F(ImageLoadersTest, AnImageFileBecomesAHostSpriteWithItsPixels) {
    // Two cells of 1 x 2 with their masks beside them: columns colour, colour, mask, mask.
    WritePng("pic.png", 4, 2, 3, {1, 2, 3, 4, 5, 6, 0, 0, 0, 255, 255, 255,  //
                                  7, 8, 9, 10, 11, 12, 9, 9, 9, 0, 0, 0});
    // The last argument is the cell count. Four columns shared by two cells with masks leave a
    // cell width of 1.
    Lua("ZTZTloadbmp(4, '" + folder_ + "/pic.png', 2)");

    int cellWidth = 0, height = 0, cells = 0;
    GetSpriteData(4, &cellWidth, &height, &cells);
    EXPECT_EQ((std::array{cellWidth, height, cells}), (std::array{1, 2, 2}));
    const DIBSurface& sprite = Sprites().surfaces[4];
    // Unlike the emoji loader, this one keeps the column order of the file: masks stay in columns
    // 2 and 3.
    EXPECT_EQ(Pixel(sprite, 0, 0), 0x010203u);
    EXPECT_EQ(Pixel(sprite, 1, 1), 0x0A0B0Cu);
    EXPECT_EQ(Pixel(sprite, 3, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(sprite, 2, 1), 0x090909u);
}

// The state list is the plug-in's own; the other tests of the program find it as it was.
class ScreenStatesTest : public ImageLoadersTest {
protected:
    void SetUp() override {
        ImageLoadersTest::SetUp();
        // Saved before a test changes anything, and put back in TearDown before the base class
        // takes its host down.
        saved_ = morrow::EffectStateRecord().states;
    }
    void TearDown() override {
        morrow::EffectStateRecord().states = saved_;
        ImageLoadersTest::TearDown();
    }

    static std::vector<std::pair<int, bool>> States() {
        std::vector<std::pair<int, bool>> states;
        for (const morrow::SpriteEffectState& s : morrow::EffectStateRecord().states) states.emplace_back(s.spriteNumber, s.active);
        return states;
    }

    std::deque<morrow::SpriteEffectState> saved_;
};

TEST_F(ScreenStatesTest, InsertRemoveAndVisibleEditTheLayerStatesButNeverStateZero) {
    using S = std::vector<std::pair<int, bool>>;
    Lua("ZTZTchangescreen('reset')");
    EXPECT_EQ(States(), (S{{-1, false}}));
    Lua("ZTZTchangescreen('remove')");
    EXPECT_EQ(States(), (S{{-1, false}})) << "state 0 alone stays";
    // With no further arguments the position is 1, the new state is active and its sprite number
    // is -1.
    Lua("ZTZTchangescreen('insert')");
    EXPECT_EQ(States(), (S{{-1, false}, {-1, true}})) << "position 1 of one state appends";
    Lua("ZTZTchangescreen('insert', 1, false, 7)");
    EXPECT_EQ(States(), (S{{-1, false}, {7, false}, {-1, true}}));
    // Three states exist here, so 0 and 9 both lie outside the range and neither call changes the
    // list.
    Lua("ZTZTchangescreen('insert', 0, true, 8) ZTZTchangescreen('insert', 9, true, 8)");
    EXPECT_EQ(States(), (S{{-1, false}, {7, false}, {-1, true}})) << "positions outside 1 ... count are refused";
    // Without a flag, visible switches a state on. The call for position 0 leaves state 0
    // inactive.
    Lua("ZTZTchangescreen('visible', 1) ZTZTchangescreen('visible', 2, false) ZTZTchangescreen('visible', 0)");
    EXPECT_EQ(States(), (S{{-1, false}, {7, true}, {-1, false}}));
    Lua("ZTZTchangescreen('remove', 0)");
    EXPECT_EQ(States(), (S{{-1, false}, {-1, false}})) << "position 0 removes state 1";
    // Two states exist, so position 2 appends sprite 3 as the third. The remove with 40 then takes
    // that one away again, which restores the earlier list.
    Lua("ZTZTchangescreen('insert', 2, true, 3) ZTZTchangescreen('remove', 40)");
    EXPECT_EQ(States(), (S{{-1, false}, {-1, false}})) << "beyond the last removes the last";
    // The unknown word must not raise a Lua error, because then the reset in the same script would
    // never run.
    Lua("ZTZTchangescreen('shuffle') ZTZTchangescreen('reset')");
    EXPECT_EQ(States(), (S{{-1, false}}));
}

}  // namespace
}  // namespace zent::test
