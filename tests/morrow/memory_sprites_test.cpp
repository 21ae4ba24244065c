/*
 * Tests the 32-bit name hash, the row resampler and the folder loaders behind ZTZTloadblendsource
 * and ZTZTloadpallete. The hash and resize tests call the code directly on plain buffers and need
 * no fixture. The loader tests write pictures into a scratch folder, start the load through Lua,
 * then read the result both from the C++ maps and through the Lua query functions. Those maps are
 * shared by the whole process, so the fixture empties them after each test.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "layer/shell/memory_sprites.h"
#include "tests/morrow/morrow_fixture.h"

namespace zent::test {
namespace {

TEST(NameHashTest, IsThirtyTwoBitFnv1a) {
    const morrow::NameHash hash;
    // With no byte to mix in, the hash is still at its starting value.
    EXPECT_EQ(hash(""), 0x811C9DC5u);
    EXPECT_EQ(hash("a"), 0xE40C292Cu);
    EXPECT_EQ(hash("foobar"), 0xBF9CF968u);
}

// One row of grey pixels (every channel of a pixel holds its value), rows padded to 4 bytes.
std::vector<uint8_t> GreyRow(const std::vector<int>& values, int bytesPerPixel) {
    // Two pixels at 3 bytes take 6 bytes, and (6 + 3) & ~3 makes the row 8 long. The last two
    // bytes keep 0xEE, so comparing whole rows also shows a write into the padding.
    std::vector<uint8_t> row((values.size() * bytesPerPixel + 3) & ~size_t{3}, 0xEE);
    for (size_t x = 0; x < values.size(); ++x)
        for (int c = 0; c < bytesPerPixel; ++c) row[x * bytesPerPixel + c] = static_cast<uint8_t>(values[x]);
    return row;
}

TEST(ResizePixelsTest, ResamplesOneRowByTheWeightsOfItsNeighbours) {
    const struct {
        std::vector<int> source;
        int destinationWidth;
        std::vector<int> expected;
    } cases[] = {
        {{90}, 2, {90, 90}},                    // a 1-pixel-wide picture doubled: two equal pixels
        {{0, 200}, 4, {0, 0, 100, 200}},        // enlarging weighs by the distance
        {{0, 100, 200, 40}, 2, {0, 125}},       // shrinking reaches d = 1 / ratio to each side
    };
    for (int bytesPerPixel : {3, 4}) {
        for (const auto& c : cases) {
            const std::vector<uint8_t> source = GreyRow(c.source, bytesPerPixel);
            // The destination starts with every pixel at 1, a value no case expects, so a pixel
            // the resampler leaves out makes the comparison fail. Its padding already matches the
            // expected row.
            std::vector<uint8_t> destination = GreyRow(std::vector<int>(c.destinationWidth, 1), bytesPerPixel);
            morrow::ResizePixels(destination.data(), c.destinationWidth, 1, source.data(),
                                 static_cast<int32_t>(c.source.size()), 1, bytesPerPixel);
            EXPECT_EQ(destination, GreyRow(c.expected, bytesPerPixel)) << bytesPerPixel << " bytes, to " << c.destinationWidth;
        }
    }
}

TEST(ResizePixelsTest, EqualSizesCopyEveryByteOfTheRows) {
    std::vector<uint8_t> source(8 * 3);  // 2 x 3 pixels at 3 bytes: rows of 8 bytes
    // Each of the 24 bytes gets a different value (0 to 161), the two padding bytes of a row
    // included: bytes 6 and 7 hold 42 and 49. A copy of the pixels alone would leave zeros there
    // and fail.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> destination(source.size());
    morrow::ResizePixels(destination.data(), 2, 3, source.data(), 2, 3, 3);
    EXPECT_EQ(destination, source);
}

class FolderLoadersTest : public MorrowTest {
protected:
    // ctest runs each test in a process of its own, side by side in one scratch folder.
    void SetUp() override {
        MorrowTest::SetUp();
        // The test's own name is part of the folder name, which keeps tests running side by side
        // out of each other's files.
        folder_ = std::string("blend-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an aborted earlier run may have left, since a stray PNG would add an entry
        // to the maps and upset the counts.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        morrow::MemorySprites().clear();
        morrow::Palettes().clear();
        MorrowTest::TearDown();
    }

    // `rgba` top row first.
    std::string folder_;

    // Rows are passed without padding, width * 4 bytes apart. A failed ASSERT leaves this helper
    // only; the calling test carries on.
    void WritePng(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba) {
        const std::string path = folder_ + "/" + name;
        ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;
    }
};

TEST_F(FolderLoadersTest, BlendSourcesAreKeyedByTheStemsOfThePngFiles) {
    WritePng("a.png", 2, 1, {255, 0, 0, 255, 0, 255, 0, 0});  // opaque red, clear green
    WritePng("B.PNG", 1, 2, {1, 2, 3, 255, 4, 5, 6, 255});
    // The temporary stream closes at the end of this statement, so the file is complete before Lua
    // scans the folder.
    std::ofstream(folder_ + "/notes.txt") << "not a picture";
    Lua("ZTZTloadblendsource('" + folder_ + "')");

    ASSERT_EQ(morrow::MemorySprites().size(), 2u);
    const morrow::MemorySprite& a = morrow::MemorySprites().at("@a");
    // A row holds two colour pixels and then two mask pixels, 3 bytes each: (2 + 2) x 3 = 12,
    // already a multiple of 4.
    EXPECT_EQ((std::array{a.cellWidth, a.height, a.cellCount, a.stride}), (std::array{2, 1, 1, 12}));
    EXPECT_TRUE(a.hasMask);
    EXPECT_EQ(a.pixels.size(), 13u) << "stride x height and one spare byte";
    // Colours are stored blue first, so red reads 0, 0, 255. The mask runs against the PNG's
    // alpha: opaque 255 becomes 0 and clear 0 becomes 255.
    EXPECT_EQ((std::vector<int>(a.pixels.begin(), a.pixels.begin() + 12)),
              (std::vector<int>{0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255}));

    // The extension matches in either case, while the stem keeps its own: B.PNG is found as "@B".
    EXPECT_EQ(LuaValue("ZTZTmemoryexist('@B')"), "true");
    EXPECT_EQ(LuaValue("ZTZTmemoryexist('@notes')"), "false");
    EXPECT_EQ(LuaValue("select('#', ZTZTmemoryexist())"), "0") << "no argument, no result";
    // Indexing the map creates an empty entry, which is enough for a lookup that asks only whether
    // the name exists.
    morrow::MemorySprites()["2.500000"];
    EXPECT_EQ(LuaValue("ZTZTmemoryexist(2.5)"), "true") << "a number is looked up with six decimals";
    morrow::MemorySprites()["5"];
    EXPECT_EQ(LuaValue("ZTZTmemoryexist('5')"), "true") << "a string that reads as a number is still a name";
    EXPECT_EQ(LuaValue("ZTZTmemoryexist(5)"), "false") << "the number 5 looks for \"5.000000\"";

    // The three results go into Lua globals so that the separate chunk on the next line can still
    // read them.
    Lua("w, h, n = ZTZTmemorygetinfo('@B')");
    EXPECT_EQ(LuaValue("w .. ',' .. h .. ',' .. n"), "1,2,1");
    Lua("w, h, n = ZTZTmemorygetinfo('@nothing')");
    EXPECT_EQ(LuaValue("w .. ',' .. h .. ',' .. n"), "0,0,0");
}

TEST_F(FolderLoadersTest, MissingFoldersLoadNothing) {
    Lua("ZTZTloadblendsource('nowhere') ZTZTloadpallete('nowhere') ZTZTloadblendsource()");
    EXPECT_TRUE(morrow::MemorySprites().empty());
    EXPECT_TRUE(morrow::Palettes().empty());
}

TEST_F(FolderLoadersTest, PalettesTakeTheFirst256VisibleColoursBottomRowFirst) {
    // 20 x 15 = 300 pixels of colour (x, row from the top, 7); the bottom row's second pixel clear.
    std::vector<uint8_t> rgba;
    // Red holds the column and green the row, so a palette entry tells which pixel it came from.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7,
                                     static_cast<uint8_t>(y == 14 && x == 1 ? 0 : 255)});
    WritePng("tones.png", 20, 15, rgba);
    Lua("ZTZTloadpallete('" + folder_ + "')");

    const morrow::Palette& palette = morrow::Palettes().at("@tones");
    // 299 of the 300 pixels are visible, so the count shows the cut at 256.
    EXPECT_EQ(palette.count, 256);
    EXPECT_EQ((std::array{palette.red[0], palette.green[0], palette.blue[0]}), (std::array{0, 14, 7}));
    EXPECT_EQ((std::array{palette.red[1], palette.green[1]}), (std::array{2, 14})) << "the clear pixel is skipped";
    // The bottom row gives 19 colours, entries 0 to 18, because one of its 20 pixels is clear.
    // Entry 19 is therefore column 0 of row 13.
    EXPECT_EQ((std::array{palette.red[19], palette.green[19]}), (std::array{0, 13})) << "then the next row up";
    EXPECT_TRUE(morrow::MemorySprites().empty());
}

}  // namespace
}  // namespace zent::test
