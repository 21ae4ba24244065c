/*
 * Exercises picture tools directly, without the script interpreter, by feeding them small
 * generated bitmaps and reading back what they write. A pixel function describes each input; it
 * goes either straight into a surface or to a BMP file in the test folder. The tools leave their
 * results in files, in shared surfaces or in a presented frame, which the tests then sample at
 * chosen pixels. Colours are written as 0xRRGGBB throughout. Mask tools put the colour picture on
 * the left and its mask, of the same size, on the right, so a mask column is the colour column
 * plus half the output width.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/tools/bitmap_tools.h"
#include "host/graphics/tools/image_analysis.h"
#include "host/graphics/tools/mask_conversion.h"
#include "host/graphics/transitions/window_picture.h"
#include "platform/system/files.h"
#include "platform/window/window.h"
#include "tests/graphics/image_fixtures.h"

namespace zent::test {
namespace {

using PixelFn = std::function<uint32_t(int, int)>;

void Fill(DIBSurface& surface, int width, int height, const PixelFn& pixel) {
    // A failed ASSERT returns from this helper only; the calling test goes on with whatever the
    // surface then holds.
    ASSERT_TRUE(SurfaceCreateBlank(surface, width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            uint8_t* p = WritablePixel(surface, x, y);
            // Pixels are stored blue, green, red, so 0x336699 becomes the bytes 99, 66, 33.
            p[0] = c & 0xFF, p[1] = c >> 8 & 0xFF, p[2] = c >> 16 & 0xFF;
        }
}

class ImageToolTest : public LoaderTest {
protected:
    void WriteBmp(const std::string& name, int width, int height, PixelFn pixel) {
        Write(name, MakeBmp(BmpSpec{.width = width, .height = height, .pixel = std::move(pixel)}));
    }
    // A BMP the tools wrote, or a failure when it is not there.
    static void ReadBack(const std::string& name, DIBSurface& surface) {
        // Takes the name relative to the working folder, as the tools do when they write. As in
        // Fill, a failure here does not stop the calling test.
        ASSERT_TRUE(SurfaceLoadBMPFile(surface, name)) << name;
    }
    static std::array<int, 2> Size(const DIBSurface& s) { return {s.desc.width, s.desc.height}; }
    static std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }
};

// ---- grptest ----

TEST(ChannelDifferences, AUniformGreyPictureDiffersOnlyAtEachChannelsFirstPixel) {
    DIBSurface grey;
    Fill(grey, 640, 480, [](int, int) { return 0x4D4D4Du; });
    const DifferenceHistogram h = ChannelDifferences(grey);
    // Slot 255 + d counts difference d, so negative differences fit below 255. The first pixel is
    // compared with 0: three channels each give 0x4D once, and the other 640 * 480 * 3 - 3 =
    // 921597 bytes give 0.
    EXPECT_EQ(h[255 + 0x4D], 3);
    EXPECT_EQ(h[255], 921597);
    int64_t total = 0;
    for (int64_t count : h) total += count;
    // 640 * 480 * 3: every channel byte is counted exactly once.
    EXPECT_EQ(total, 921600);
}

// Blue of a 2 x 2 picture, rows stored bottom first: 5, 7, then 10, 1. The row padding
// holds 0xEE and must not count.
TEST(ChannelDifferences, RunsInStorageOrderAcrossRowsAndSkipsRowPadding) {
    DIBSurface picture;
    Fill(picture, 2, 2, [](int x, int y) { return y == 0 ? (x ? 1u : 10u) : (x ? 7u : 5u); });
    // Two pixels take 6 bytes and rows are padded to a multiple of 4, so bytes 6 and 7 are the
    // padding.
    for (int y = 0; y < 2; ++y) WritableRow(picture, y)[6] = WritableRow(picture, y)[7] = 0xEE;
    const std::string report = DifferenceReport("t.bmp", ChannelDifferences(picture));
    // Blue gives 5 - 0 = 5, 7 - 5 = 2, 10 - 7 = 3 and 1 - 10 = -9; the row change does not restart
    // the comparison. Green and red are 0 in all four pixels, hence 8 zeros. Differences that
    // never occur get no line.
    EXPECT_EQ(platform::Cp932ToUtf8(report), "\"t.bmp\" 解析結果\n-9 = 1\n0 = 8\n2 = 1\n3 = 1\n5 = 1\n");
}

// Written by the frame observer below, which captures nothing, and read once GrpTest has returned.
uint32_t gShownCorner[2];

TEST_F(ImageToolTest, GrpTestShowsThePictureOverTheScreenAndWritesItsReport) {
    ASSERT_TRUE(platform::InitDisplay(true));
    // The geometry must be reset before the next two calls: the window takes its size from it, and
    // the screen surfaces are rebuilt to match.
    Screen() = ScreenGeometry{};
    platform::CreateMainWindow(Screen().width, Screen().height, [](const platform::Message&) -> intptr_t { return 0; });
    RecreateScreenSurfaces();
    SetFramePresentedObserver([](const DIBSurface& frame) {
        gShownCorner[0] = PixelOf(frame, 0, 0);
        // The picture is 4 pixels wide, so x = 4 is the first column beside it.
        gShownCorner[1] = PixelOf(frame, 4, 0);
    });
    WriteBmp("g.bmp", 4, 2, [](int, int) { return 0x646464u; });
    GrpTest(":c;g.bmp");
    // Removed as soon as the picture has been shown, so that frames presented by later tests do
    // not reach this callback.
    SetFramePresentedObserver(nullptr);
    EXPECT_EQ(gShownCorner[0], 0x646464u);
    EXPECT_EQ(gShownCorner[1], 0u);  // the screen beside it
    const std::optional<std::string> report = platform::ReadWholeFile("out.txt", 1 << 20);
    ASSERT_TRUE(report);
    // 4 * 2 * 3 = 24 bytes: the first pixel's three channels each differ from 0 by 0x64 = 100, the
    // other 21 bytes by nothing. The report quotes the name with its ":c;" prefix.
    EXPECT_EQ(Utf8(*report), "\":c;g.bmp\" 解析結果\n0 = 21\n100 = 3\n");
}

// ---- bw2a, bw2a2, bw2a3 ----

struct MaskCase {
    const char* name;
    uint32_t overBlack, overWhite;  // 0xRRGGBB
    uint8_t mask;
};

class MaskValue : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskValue, ComesFromTheDifferenceOfTheChannelSums) {
    const MaskCase& c = GetParam();
    DIBSurface black, white;
    Fill(black, 1, 1, [&](int, int) { return c.overBlack; });
    Fill(white, 1, 1, [&](int, int) { return c.overWhite; });
    // The mask replaces the contents of the second surface, so the white picture is lost and the
    // result is read from it.
    MakeMaskFromPair(black, white);
    // The mask value is repeated in all three channels. HalfClear: the sums are 0 and 3 * 128 =
    // 384, and 384 / 3 = 128. ThirdsTruncate: a sum difference of 2 gives 2 / 3 = 0.
    EXPECT_EQ(PixelOf(white, 0, 0), c.mask * 0x010101u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskValue,
    ::testing::Values(MaskCase{"SameOnBoth", 0x123456, 0x123456, 0}, MaskCase{"BlackOverBlackWhiteOverWhite", 0, 0xFFFFFF, 255},
                      MaskCase{"HalfClear", 0, 0x808080, 128}, MaskCase{"ThirdsTruncate", 0, 0x000101, 0},
                      // -4 / 3 is -1, kept as its low byte
                      MaskCase{"DarkerOverWhiteWraps", 0x0A0A0A, 0x08090A, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// The same on both grounds, so its mask value is 0: opaque.
constexpr uint32_t kInside = 0x336699;

// 40 x 30 with a clear 10-pixel frame: black over black, white over white.
uint32_t FramedOver(uint32_t ground, int x, int y) {
    // The inside is 20 x 10, at columns 10 to 29 and rows 10 to 19.
    return x >= 10 && x < 30 && y >= 10 && y < 20 ? kInside : ground;
}

TEST_F(ImageToolTest, Bw2aCropsClearColumnsOnBothSidesAndClearRowsAtTheTopOnly) {
    WriteBmp("pic_b.bmp", 40, 30, [](int x, int y) { return FramedOver(0, x, y); });
    WriteBmp("pic_w.bmp", 40, 30, [](int x, int y) { return FramedOver(0xFFFFFF, x, y); });
    Bw2a("pic", WhiteInput::File);
    DIBSurface out;
    ReadBack("out/pic.bmp", out);
    // Dropping 10 columns on each side leaves 20, doubled to 40 by the mask. Only the 10 top rows
    // go, so 30 - 10 = 20 rows remain.
    ASSERT_EQ(Size(out), (std::array{40, 20}));
    EXPECT_EQ(PixelOf(out, 0, 0), kInside);
    EXPECT_EQ(PixelOf(out, 19, 9), kInside);
    // Output (5, 15) is source (15, 25) after the crop of 10 columns and 10 rows; the colour half
    // comes from the black-ground picture.
    EXPECT_EQ(PixelOf(out, 5, 15), 0u);  // the bottom frame stays, black
    EXPECT_EQ(PixelOf(out, 20, 0), 0u);  // opaque
    EXPECT_EQ(PixelOf(out, 39, 9), 0u);
    // Column 25 is mask column 5, over the same source pixel (15, 25): (765 - 0) / 3 = 255.
    EXPECT_EQ(PixelOf(out, 25, 15), 0xFFFFFFu);  // clear
}

TEST_F(ImageToolTest, Bw2aOfAPictureEqualOnBothGroundsIsOpaqueAndUncropped) {
    // Equal sums give mask 0 everywhere, so no edge column or row counts as clear and the full 6 x
    // 4 survives. The black pixel at (0, 0) is kept too: clearness comes from the difference, not
    // from the colour.
    const PixelFn same = [](int x, int y) { return static_cast<uint32_t>(x * 0x102030 + y); };
    WriteBmp("eq_b.bmp", 6, 4, same);
    WriteBmp("eq_w.bmp", 6, 4, same);
    Bw2a("eq", WhiteInput::File);
    DIBSurface out;
    ReadBack("out/eq.bmp", out);
    ASSERT_EQ(Size(out), (std::array{12, 4}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(PixelOf(out, x, y), same(x, y));
            EXPECT_EQ(PixelOf(out, 6 + x, y), 0u);
        }
}

TEST_F(ImageToolTest, Bw2a2TakesPlainWhiteForTheSecondPicture) {
    // Black edge columns are clear against white; the middle (30, 60, 90) gives (765 - 180) / 3.
    WriteBmp("w2_b.bmp", 4, 2, [](int x, int) { return x == 0 || x == 3 ? 0u : 0x1E3C5Au; });
    // No w2_w.bmp exists here; this mode must not try to open one.
    Bw2a("w2", WhiteInput::PlainWhite);
    DIBSurface out;
    ReadBack("out/w2.bmp", out);
    // Columns 0 and 3 are cropped, leaving two colour columns and two mask columns.
    ASSERT_EQ(Size(out), (std::array{4, 2}));
    EXPECT_EQ(PixelOf(out, 0, 0), 0x1E3C5Au);
    EXPECT_EQ(PixelOf(out, 2, 1), 195 * 0x010101u);
}

TEST_F(ImageToolTest, Bw2a3ReadsTheGroundFoldersAndNeverCrops) {
    platform::CreateFolders("b");
    platform::CreateFolders("w");
    WriteBmp("b/p.bmp", 3, 2, [](int x, int) { return x == 1 ? kInside : 0u; });
    WriteBmp("w/p.bmp", 3, 2, [](int x, int) { return x == 1 ? kInside : 0xFFFFFFu; });
    Bw2a3("p.bmp");
    DIBSurface out;
    ReadBack("out/p.bmp", out);
    // Columns 0 and 2 are clear, yet all three stay: 3 colour columns plus 3 mask columns.
    ASSERT_EQ(Size(out), (std::array{6, 2}));
    EXPECT_EQ(PixelOf(out, 1, 0), kInside);
    EXPECT_EQ(PixelOf(out, 3, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(out, 4, 1), 0u);
}

TEST_F(ImageToolTest, Bw2aReadsNeitherPictureOutsideItself) {
    // The white picture is narrower: the columns it lacks count as white.
    WriteBmp("n_b.bmp", 4, 2, [](int, int) { return 0x102030u; });
    WriteBmp("n_w.bmp", 2, 2, [](int, int) { return 0x102030u; });
    Bw2a("n", WhiteInput::File);
    DIBSurface out;
    ReadBack("out/n.bmp", out);
    ASSERT_EQ(Size(out), (std::array{8, 2}));
    // Mask column 5 belongs to source column 1, which both pictures have with equal colours.
    EXPECT_EQ(PixelOf(out, 5, 0), 0u);
    // Mask column 7 belongs to source column 3, which the 2-pixel white picture lacks: 765 - 96 =
    // 669, and 669 / 3 = 223.
    EXPECT_EQ(PixelOf(out, 7, 0), ((765 - 0x60) / 3) * 0x010101u);
}

TEST_F(ImageToolTest, MissingInputsEndTheScriptNamingTheFile) {
    // The black-ground picture is opened first, so its name is reported when both are missing.
    // Once half_b.bmp exists, the error moves on to half_w.bmp.
    EXPECT_EQ(FatalOf([] { Bw2a("none", WhiteInput::File); }), "ロードエラー: ファイルnone_b.bmpを開けません。");
    WriteBmp("half_b.bmp", 2, 2, [](int, int) { return 0u; });
    EXPECT_EQ(FatalOf([] { Bw2a("half", WhiteInput::File); }), "ロードエラー: ファイルhalf_w.bmpを開けません。");
    EXPECT_EQ(FatalOf([] { ChainBmp("absent.bmp"); }), "ロードエラー: ファイルabsent.bmpを開けません。");
    EXPECT_EQ(FatalOf([] { ConvGif("absent.jpg"); }), "エラー: JPEGのロードに失敗しました。");
}

// ---- bmpcut, chainbmp, convgif ----

uint32_t Coded(int x, int y) { return static_cast<uint32_t>(x << 8 | y); }

TEST_F(ImageToolTest, BmpCutWritesEachCellNamedColumnBeforeRow) {
    WriteBmp("img.bmp", 100, 50, Coded);
    BmpCut("img.bmp", 3, 2);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row) {
            DIBSurface cell;
            // The two numbers follow the full input name with nothing between them: column 2, row
            // 1 is "_img.bmp21.bmp".
            ReadBack("_img.bmp" + std::to_string(column) + std::to_string(row) + ".bmp", cell);
            // 100 / 3 truncates to 33, so source column 99 falls in no cell; 50 / 2 is exactly 25.
            ASSERT_EQ(Size(cell), (std::array{33, 25}));
            EXPECT_EQ(PixelOf(cell, 0, 0), Coded(33 * column, 25 * row));
            EXPECT_EQ(PixelOf(cell, 32, 24), Coded(33 * column + 32, 25 * row + 24));
        }
}

TEST_F(ImageToolTest, BmpCutWithoutColumnsOrRowsWritesNothing) {
    WriteBmp("img.bmp", 10, 10, Coded);
    BmpCut("img.bmp", 0, 2);
    BmpCut("img.bmp", 2, -1);
    BmpCut("img.bmp", 11, 1);  // cells narrower than a pixel
    // Checks the name of the cell at column 0, row 0 after all three calls; each has to leave it
    // unwritten.
    EXPECT_FALSE(platform::FileExists("_img.bmp00.bmp"));
}

TEST_F(ImageToolTest, ChainBmpStartsOutBmpThenAddsEachPictureToItsRight) {
    WriteBmp("a.bmp", 3, 2, [](int, int) { return 0xFF0000u; });
    WriteBmp("tall.bmp", 2, 4, [](int, int) { return 0x00FF00u; });
    WriteBmp("dot.bmp", 1, 1, [](int, int) { return 0x0000FFu; });
    DIBSurface out;

    // The three calls build on one another through out.bmp, so their order fixes the sizes: 3 x 2,
    // then 5 x 4, then 6 x 1.
    ChainBmp("a.bmp");
    ReadBack("out.bmp", out);
    EXPECT_EQ(Size(out), (std::array{3, 2}));

    // The joined picture takes the new picture's height: out.bmp's missing rows stay black.
    ChainBmp("tall.bmp");
    ReadBack("out.bmp", out);
    ASSERT_EQ(Size(out), (std::array{5, 4}));
    EXPECT_EQ(PixelOf(out, 2, 1), 0xFF0000u);
    EXPECT_EQ(PixelOf(out, 2, 2), 0u);
    EXPECT_EQ(PixelOf(out, 3, 3), 0x00FF00u);

    ChainBmp("dot.bmp");
    ReadBack("out.bmp", out);
    // The height follows the newest picture downwards as well: one row of the earlier 5 x 4
    // picture is kept, and the width grows by 1.
    ASSERT_EQ(Size(out), (std::array{6, 1}));
    EXPECT_EQ(PixelOf(out, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelOf(out, 4, 0), 0x00FF00u);
    EXPECT_EQ(PixelOf(out, 5, 0), 0x0000FFu);
}

TEST_F(ImageToolTest, ConvGifKeepsTheDecodedPicture) {
    Write("photo.jpg", EncodeJpeg(8, 4, std::vector<uint8_t>(8 * 4 * 3, 0x80)));
    ConvGif("photo.jpg");
    // The result is left in a shared surface rather than a file; it has the JPEG's 8 x 4 size.
    EXPECT_EQ(Size(ConversionPicture()), (std::array{8, 4}));
}

}  // namespace
}  // namespace zent::test
