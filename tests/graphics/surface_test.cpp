#include "host/graphics/surfaces/dib_surface.h"

#include <gtest/gtest.h>

#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/screen_state.h"
#include "platform/system/sjis_text.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

TEST(AlphaTable, ProductsAreTruncatedOnTheirOwn) {
    const AlphaTable& t = Alpha();
    EXPECT_EQ(t[128][200], 100);
    EXPECT_EQ(t[255][77], 77);
    EXPECT_EQ(t[0][255], 0);
    EXPECT_EQ(t[254][1], 0);  // 254 / 255 truncates to 0
    EXPECT_EQ(t[200][128], t[128][200]);
}

TEST(Surface, BlankPictureIsZeroedWithPaddedRows) {
    DIBSurface surface;
    ASSERT_TRUE(SurfaceCreateBlank(surface, 3, 2));
    EXPECT_EQ(surface.dc, &surface);
    EXPECT_EQ(surface.desc.imageBytes, 24);  // 12-byte rows
    EXPECT_EQ(surface.desc.paletteEntries, 0);
    for (int i = 0; i < surface.desc.imageBytes; ++i) EXPECT_EQ(surface.desc.bits[i], 0);
    EXPECT_FALSE(SurfaceCreateBlank(surface, 0, 5));
    EXPECT_FALSE(SurfaceIsLoaded(surface));
}

TEST(Surface, RowsAreStoredBottomUp) {
    DIBSurface surface;
    ASSERT_TRUE(SurfaceCreateBlank(surface, 1, 3));
    EXPECT_EQ(SurfaceRowAddress(surface.desc, 0), 8u);  // the top row is stored last
    EXPECT_EQ(SurfaceRowAddress(surface.desc, 2), 0u);
}

TEST(Surface, CellWidthHalvesInMaskMode) {
    DIBSurface surface;
    ASSERT_TRUE(SurfaceCreateBlank(surface, 640, 1));
    surface.cellCount = 4;
    EXPECT_EQ(SurfaceCellWidth(surface), 160);
    surface.transMode = kTransMaskBeside;
    EXPECT_EQ(SurfaceCellWidth(surface), 80);
}

TEST(Surface, ReleaseWithoutContextKeepsTheName) {
    DIBSurface surface;
    SetSurfaceName(surface, "a.bmp");
    SurfaceReleaseDIB(surface);
    EXPECT_EQ(SurfaceName(surface), "a.bmp");
    SurfaceCreateBlank(surface, 1, 1);
    surface.isStringSprite = 1;
    SurfaceReleaseDIB(surface);
    EXPECT_EQ(SurfaceName(surface), "");
    EXPECT_EQ(surface.isStringSprite, 0);
    EXPECT_EQ(surface.dc, nullptr);
}

TEST(Surface, ResetRestoresEveryDefault) {
    DIBSurface surface;
    SurfaceCreateBlank(surface, 2, 2);
    surface.transMode = 1, surface.alpha = 9, surface.cell = 2, surface.cellCount = 3;
    surface.cellDelay = -1, surface.cellDelays = {1, 2, 3}, surface.animMode = 2, surface.animStep = -1;
    SurfaceReset(surface);
    EXPECT_FALSE(SurfaceIsLoaded(surface));
    EXPECT_EQ(surface.transMode, kTransOpaque);
    EXPECT_EQ(surface.alpha, -1);
    EXPECT_EQ(surface.cell, 0);
    EXPECT_EQ(surface.cellCount, 1);
    EXPECT_EQ(surface.cellDelay, 0);
    EXPECT_TRUE(surface.cellDelays.empty());
    EXPECT_EQ(surface.animMode, 0);
    EXPECT_EQ(surface.animStep, 1);
}

TEST(Surface, FillIsClippedAndEmptiesTheName) {
    DIBSurface surface;
    SurfaceCreateBlank(surface, 4, 4);
    SetSurfaceName(surface, "x");
    SurfaceFillRect(surface, ColorRefFromRgb(0x102030), -5, 1, 2, 99);
    EXPECT_EQ(SurfaceName(surface), "");
    EXPECT_EQ(test::PixelOf(surface, 0, 0), 0u);
    EXPECT_EQ(test::PixelOf(surface, 1, 3), 0x102030u);
    EXPECT_EQ(test::PixelOf(surface, 2, 3), 0u);
}

TEST(Surface, BlitExpandsPaletteSourcesAndClipsBothSides) {
    DIBSurface source;
    ASSERT_TRUE(SurfaceLoadBMP(source, test::MakeBmp({.bitCount = 4, .width = 3, .height = 2, .palette = test::GreyPalette(16),
                                                      .pixel = [](int x, int y) { return static_cast<uint32_t>(x + 5 * y); }})));
    DIBSurface target;
    SurfaceCreateBlank(target, 4, 4);
    SurfaceBltFrom(target, -1, 3, 10, 10, source, 0, 0);  // one column cut left, one row fits
    EXPECT_EQ(test::PixelOf(target, 0, 3), 0x111111u);    // source (1, 0): index 1
    EXPECT_EQ(test::PixelOf(target, 1, 3), 0x222222u);
    EXPECT_EQ(test::PixelOf(target, 2, 3), 0u);
    EXPECT_EQ(test::PixelOf(target, 0, 2), 0u);
}

TEST(SurfaceName, CopiesAreBoundedWithoutSplittingACharacter) {
    DIBSurface surface;
    std::string longTag(600, 'a');
    SetSurfaceName(surface, longTag);
    EXPECT_EQ(SurfaceName(surface).size(), kSurfaceNameSize - 1);

    char small[5];
    const std::string twoByte = SJ("あい");  // four bytes
    EXPECT_EQ(CopyTextBounded(small, "x" + twoByte), 3u);  // "x" and one whole character
    EXPECT_EQ(std::string(small), "x" + twoByte.substr(0, 2));
}

TEST(ScreenState, RestorePutsBackPictureAndCoverageUnlessRestoredElsewhere) {
    DIBSurface back;
    SurfaceCreateBlank(back, 2, 2);
    SurfaceFillRect(back, ColorRefFromRgb(0xABCDEF), 0, 0, 2, 2);
    std::vector<uint8_t> coverage = {1, 2, 3, 4};
    SaveScreenState(back, coverage);

    SurfaceFillRect(back, 0, 0, 0, 2, 2);
    coverage.assign(4, 0);
    RestoreScreenState(back, coverage);
    EXPECT_EQ(test::PixelOf(back, 1, 1), 0xABCDEFu);
    EXPECT_EQ(coverage, (std::vector<uint8_t>{1, 2, 3, 4}));

    SurfaceFillRect(back, 0, 0, 0, 2, 2);
    SavedScreen().restored = true;
    RestoreScreenState(back, coverage);
    EXPECT_EQ(test::PixelOf(back, 1, 1), 0u);
}

}  // namespace
}  // namespace zent
