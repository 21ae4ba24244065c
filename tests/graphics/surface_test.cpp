/*
 * Checks how pictures in memory are laid out, released, filled, copied, shared and named, together
 * with the alpha table and the saved screen. The tests build small pictures, change them through
 * the surface calls and read single pixels back. The longest part covers ShowPixelsOf, by which
 * one picture shows another's pixels without a copy and still keeps what it showed when either
 * side is drawn on or let go. The saved screen is shared state reached through SavedScreen(), so
 * its test saves before it restores.
 */
#include "host/graphics/surfaces/dib_surface.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/graphics/surfaces/alpha_table.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/screen_state.h"
#include "platform/system/sjis_text.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

TEST(AlphaTable, ProductsAreTruncatedOnTheirOwn) {
    const AlphaTable& t = Alpha();
    // 128 * 200 / 255 is 100.39, which is cut to 100.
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
    // Three pixels take 9 bytes, padded to a multiple of 4, and there are two rows: 2 * 12 = 24.
    EXPECT_EQ(surface.desc.imageBytes, 24);  // 12-byte rows
    EXPECT_EQ(surface.desc.paletteEntries, 0);
    for (int i = 0; i < surface.desc.imageBytes; ++i) EXPECT_EQ(surface.desc.bits[i], 0);
    // A refused size also lets the earlier 3 x 2 picture go: the surface ends up unloaded, not
    // unchanged.
    EXPECT_FALSE(SurfaceCreateBlank(surface, 0, 5));
    EXPECT_FALSE(SurfaceIsLoaded(surface));
}

TEST(Surface, RowsAreStoredBottomUp) {
    DIBSurface surface;
    ASSERT_TRUE(SurfaceCreateBlank(surface, 1, 3));
    // A one-pixel row takes 3 bytes padded to 4, so the last of three stored rows starts at 2 * 4
    // = 8.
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
    // No picture has been created yet, so there is no context to release and the name is left
    // alone.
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
    // The reset must have something to undo: alpha 9, cell 2 or cellCount 3 would still be there
    // afterwards if the reset passed over that field.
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
    // The last four numbers are left, top, right and bottom, and the right column is excluded.
    // After clipping to 4 x 4 the fill covers columns 0 to 1 from row 1 down, so (1, 3) is painted
    // while (2, 3) and (0, 0) stay black.
    SurfaceFillRect(surface, ColorRefFromRgb(0x102030), -5, 1, 2, 99);
    EXPECT_EQ(SurfaceName(surface), "");
    EXPECT_EQ(test::PixelOf(surface, 0, 0), 0u);
    EXPECT_EQ(test::PixelOf(surface, 1, 3), 0x102030u);
    EXPECT_EQ(test::PixelOf(surface, 2, 3), 0u);
}

TEST(Surface, BlitExpandsPaletteSourcesAndClipsBothSides) {
    DIBSurface source;
    // A pixel's palette index is x + 5 * y, so the top row holds 0, 1, 2 and a copy from the wrong
    // row or column would show a different grey.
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

// A fresh (all black) viewer shown a grey source, then one step: what each picture holds at
// its top-left pixel and elsewhere.
struct ShownPixelsCase {
    const char* step;
    std::function<void(DIBSurface& viewer, DIBSurface& source)> run;
    // The two source values are compared only if the step leaves the source loaded.
    uint32_t viewerCorner, viewerRest, sourceCorner, sourceRest;
};

TEST(Surface, APictureShownWithoutACopyKeepsWhatItShowedWhicheverSideIsDrawnOn) {
    constexpr uint32_t kShown = 0x202020, kDrawn = 0x303030;
    // Paints just pixel (0, 0), so the check at (3, 3) tells whether the rest of the picture
    // survived.
    auto fillCorner = [](DIBSurface& s, uint32_t rgb) { SurfaceFillRect(s, ColorRefFromRgb(rgb), 0, 0, 1, 1); };
    const ShownPixelsCase cases[] = {
        {"nothing", [](DIBSurface&, DIBSurface&) {}, kShown, kShown, kShown, kShown},
        {"the viewer drawn on", [&](DIBSurface& v, DIBSurface&) { fillCorner(v, kDrawn); }, kDrawn, kShown, kShown, kShown},
        {"the viewer filled black, though it was a fresh black picture",
         [](DIBSurface& v, DIBSurface&) { SurfaceFillRect(v, 0, 0, 0, 4, 4); }, 0, 0, kShown, kShown},
        {"the source drawn on", [&](DIBSurface&, DIBSurface& s) { fillCorner(s, kDrawn); }, kShown, kShown, kDrawn, kShown},
        {"the source redrawn for the viewer to follow",
         [&](DIBSurface&, DIBSurface& s) {
             // Set before the drawing: with the flag on, the viewer shows the new corner, whereas
             // the same drawing without it leaves the viewer at kShown.
             s.desc.borrowerShowsRedraw = true;
             fillCorner(s, kDrawn);
         },
         kDrawn, kShown, kDrawn, kShown},
        {"the source let go", [](DIBSurface&, DIBSurface& s) { SurfaceReleaseDIB(s); }, kShown, kShown, 0, 0},
        {"the source moved into another picture, which is let go",
         [](DIBSurface&, DIBSurface& s) {
             // This picture takes over the pixels and is destroyed at the end of the step, while
             // the viewer still has to show them.
             DIBSurface other;
             MovePicture(other.desc, std::move(s.desc));
         },
         kShown, kShown, 0, 0},
        {"the viewer let go", [](DIBSurface& v, DIBSurface&) { SurfaceCreateBlank(v, 4, 4); }, 0, 0, kShown, kShown},
        {"shown a second time after the source changed",
         [&](DIBSurface& v, DIBSurface& s) {
             fillCorner(s, kDrawn);
             // Painting the corner left the viewer with the old pixels, so it needs a second call
             // to pick up kDrawn.
             ShowPixelsOf(v.desc, s.desc);
         },
         kDrawn, kShown, kDrawn, kShown},
    };
    for (const ShownPixelsCase& c : cases) {
        SCOPED_TRACE(c.step);
        DIBSurface viewer, source;
        SurfaceCreateBlank(viewer, 4, 4);
        SurfaceCreateBlank(source, 4, 4);
        SurfaceFillRect(source, ColorRefFromRgb(kShown), 0, 0, 4, 4);
        ASSERT_TRUE(ShowPixelsOf(viewer.desc, source.desc));
        c.run(viewer, source);
        EXPECT_EQ(test::PixelOf(viewer, 0, 0), c.viewerCorner);
        EXPECT_EQ(test::PixelOf(viewer, 3, 3), c.viewerRest);
        if (SurfaceIsLoaded(source)) {
            EXPECT_EQ(test::PixelOf(source, 0, 0), c.sourceCorner);
            EXPECT_EQ(test::PixelOf(source, 3, 3), c.sourceRest);
        }
    }
}

TEST(Surface, PicturesOfOtherSizesOrSharedByTheLoaderAreNotShownWithoutACopy) {
    DIBSurface viewer, small, shared, third;
    SurfaceCreateBlank(viewer, 4, 4);
    SurfaceCreateBlank(small, 4, 3);
    SurfaceCreateBlank(shared, 4, 4);
    SharePixelsByKey(shared.desc, "shared picture");
    EXPECT_FALSE(ShowPixelsOf(viewer.desc, small.desc));
    EXPECT_FALSE(ShowPixelsOf(viewer.desc, shared.desc));
    EXPECT_FALSE(ShowPixelsOf(viewer.desc, viewer.desc));
    // One lender, one viewer: a picture that shows another's pixels lends none of its own.
    SurfaceCreateBlank(third, 4, 4);
    ASSERT_TRUE(ShowPixelsOf(viewer.desc, third.desc));
    EXPECT_FALSE(ShowPixelsOf(third.desc, viewer.desc));
    // Equal pointers show that the viewer reads the lender's own memory and that the refused call
    // left the loan in place.
    EXPECT_EQ(viewer.desc.bits, third.desc.bits);
}

TEST(SurfaceName, CopiesAreBoundedWithoutSplittingACharacter) {
    DIBSurface surface;
    std::string longTag(600, 'a');
    SetSurfaceName(surface, longTag);
    EXPECT_EQ(SurfaceName(surface).size(), kSurfaceNameSize - 1);

    char small[5];
    const std::string twoByte = SJ("あい");  // four bytes
    // The array leaves 4 bytes for text besides the terminator. A plain cut of these 5 bytes at 4
    // would keep the first half of the second character, so the copy stops at 3.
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
    // With this flag set, RestoreScreenState leaves both arguments as they are, so the black fill
    // stays.
    SavedScreen().restored = true;
    RestoreScreenState(back, coverage);
    EXPECT_EQ(test::PixelOf(back, 1, 1), 0u);
}

}  // namespace
}  // namespace zent
