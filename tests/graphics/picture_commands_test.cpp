/*
 * Runs picture commands as scripts on a 64 x 48 screen and inspects the engine state and pixels
 * they leave. Commands change global tables for sprites, standing images and composition, and mark
 * the area to repaint in a dirty rectangle. Commands with an effect argument then either show the
 * result, which empties that rectangle, or leave it pending when the argument is 0. Many tests
 * therefore clear the rectangle, run one script and compare what was marked. The fixture resets
 * this global state and writes three small BMP files before each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/core/engine/app_context.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/effect_args.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/transitions/effect_settings.h"
#include "platform/system/clock.h"
#include "tests/graphics/composition_fixtures.h"
#include "tests/graphics/image_fixtures.h"
#include "tests/interpreter/command_fixture.h"

namespace zent::test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The scene reset of the composition tests, borrowed for a fixture that runs scripts.
struct SceneReset : SmallScreenTest {
    using SmallScreenTest::ForgetScene;
    // The test base class declares this pure virtual. Nothing here runs it: the type serves only
    // to reach the static ForgetScene.
    void TestBody() override {}
};

// In the order left, top, right, bottom, which the expected arrays below follow.
std::array<int32_t, 4> Rect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Scripts run on a 64 x 48 screen in a game folder of their own; pictures are BMP files
// written there, the clock is virtual.
class PictureCommandTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // Transitions and animation times are checked against this clock, not against real time.
        platform::UseVirtualClock(true);
        ImageLoader() = ImageLoaderSettings{};
        SceneReset::ForgetScene();
        Screen().width = kWidth;
        Screen().height = kHeight;
        // The derived constants depend on the width and height just set, and the surfaces are
        // rebuilt after both.
        DeriveScreenConstants();
        RecreateScreenSurfaces();
        // Effects defined by an earlier test would otherwise survive, and the undefined-effect
        // test relies on empty slots.
        DefinedEffects() = EffectSlots{};
        Transitions() = TransitionSettings{};
        Picture() = PictureCommandState{};
        // spr.bmp: two 4 x 4 cells, red and blue; tall.bmp: 20 x 30 green; small.bmp: 16 x 8 white.
        WriteImage("spr.bmp", 8, 4, [](int x, int) { return x < 4 ? 0xFF0000u : 0x0000FFu; });
        WriteImage("tall.bmp", 20, 30, [](int, int) { return 0x00FF00u; });
        WriteImage("small.bmp", 16, 8, [](int, int) { return 0xFFFFFFu; });
    }
    void TearDown() override {
        SceneReset::ForgetScene();
        // The screen goes back to its default size, with constants and surfaces rebuilt in the
        // same order as in SetUp, before the base fixture is torn down.
        Screen() = ScreenGeometry{};
        DeriveScreenConstants();
        RecreateScreenSurfaces();
        ImageLoader() = ImageLoaderSettings{};
        CommandFixture::TearDown();
    }

    void WriteImage(const std::string& name, int width, int height, std::function<uint32_t(int, int)> pixel) {
        folder_.Write(name, MakeBmp(BmpSpec{.width = width, .height = height, .pixel = std::move(pixel)}));
    }

    // The dirty rectangle that `script` leaves, starting from an empty one.
    std::array<int32_t, 4> DirtyAfter(const std::string& script) {
        // Marks only ever add up, so what earlier scripts left must be dropped first.
        Dirty() = DirtyRect{};
        Run(script);
        return Rect(Dirty().area);
    }

    static DIBSurface& Sprite(int n) { return Sprites().surfaces[n]; }
    static std::string Tag(int n) { return Scene().spriteTags[n].data(); }
    // Reads the displayed screen, not the back buffer or the background; use it to tell whether a
    // command has shown its result.
    static uint32_t Shown(int x, int y) { return Pixel(Screens().screen, x, y); }

    TempGameFolder folder_;
};

// What an empty DirtyRect reads as.
const std::array<int32_t, 4> kNothingDirty{0, 0, 0, 0};
// Right and bottom are the last pixel inside the screen, hence the - 1.
const std::array<int32_t, 4> kWholeScreen{0, 0, kWidth - 1, kHeight - 1};

// ---- sprites ----

TEST_F(PictureCommandTest, LoadingASpriteStoresItAndMarksItsRectangle) {
    // ":c/2" splits the 8-pixel picture into two 4-pixel cells, and only one cell is marked. The
    // right and bottom marks lie at position plus size plus 1: 10 + 4 + 1 = 15 and 20 + 4 + 1 =
    // 25.
    EXPECT_EQ(DirtyAfter("lsp 5, \":c/2;spr.bmp\", 10, 20, 128"), (std::array{10, 20, 15, 25}));
    EXPECT_EQ(Tag(5), ":c/2;spr.bmp");
    EXPECT_EQ(Sprites().x[5], 10);
    EXPECT_EQ(Sprites().y[5], 20);
    EXPECT_EQ(Sprites().visible[5], 1);
    EXPECT_EQ(Sprite(5).alpha, 128);
    EXPECT_EQ(Sprite(5).cellCount, 2);

    // Loading over a shown sprite repaints where it was; a hidden load marks nothing new.
    EXPECT_EQ(DirtyAfter("lsph 5, \"spr.bmp\", 30, 30"), (std::array{10, 20, 15, 25}));
    EXPECT_EQ(Sprites().visible[5], 0);
    // With no alpha argument the field holds -1, meaning not set, rather than 255; the alpha of
    // 128 from the first load is not kept.
    EXPECT_EQ(Sprite(5).alpha, -1);
}

TEST_F(PictureCommandTest, LayerSpriteReadsNoPositionAndMarksTheWholeScreen) {
    Run("lsp 7, \"spr.bmp\", 3, 4");
    // The second line proves where argument reading stopped: had lsp looked for a position after
    // "*3", the mov would not run cleanly.
    EXPECT_EQ(DirtyAfter("lsp 7, \"*3\"\nmov %1, 9"), kWholeScreen);
    EXPECT_EQ(Tag(7), "*3");
    // The place set by the earlier load stays.
    EXPECT_EQ((std::array{Sprites().x[7], Sprites().y[7]}), (std::array{3, 4}));
    EXPECT_EQ(N(1), 9);
}

TEST_F(PictureCommandTest, MovingMarksTheOldAndNewPlaceAndChangesAlphaByDelta) {
    Run("lsp 1, \"spr.bmp\", 0, 0");
    // The union of both places: the whole 8 x 4 picture at (0, 0) reaches (9, 5), and at (20, 10)
    // it reaches (29, 15).
    EXPECT_EQ(DirtyAfter("msp 1, 20, 10, -55"), (std::array{0, 0, 29, 15}));
    EXPECT_EQ((std::array{Sprites().x[1], Sprites().y[1]}), (std::array{20, 10}));
    EXPECT_EQ(Sprite(1).alpha, 200);  // never set counts as 255
    Run("msp 1, 0, 0, 100");
    // 200 + 100 = 300 is held to 255.
    EXPECT_EQ(Sprite(1).alpha, 255);
    // Here position and alpha are absolute: -40 is held to 0, not subtracted from 255.
    Run("amsp 1, 5, 6, -40");
    EXPECT_EQ((std::array{Sprites().x[1], Sprites().y[1], Sprite(1).alpha}), (std::array{5, 6, 0}));

    // A hidden sprite moves without repainting anything.
    Run("vsp 1, 0");
    EXPECT_EQ(DirtyAfter("msp 1, 1, 1"), kNothingDirty);
}

TEST_F(PictureCommandTest, EmptySlotsAreLeftAloneExceptByAbsoluteMoves) {
    // Four commands on an empty slot, all ignored without an error, a mark or a change to its
    // fields.
    EXPECT_EQ(DirtyAfter("msp 4, 10, 10\nvsp 4, 1\ncell 4, 1\ncsp 4"), kNothingDirty);
    EXPECT_EQ(Sprites().x[4], 0);
    EXPECT_EQ(Sprites().visible[4], 0);
    // The absolute move is the one that insists on a loaded sprite and ends the script.
    FatalReport report = RunFatal("amsp 4, 1, 1");
    EXPECT_EQ(report.caption, "エラー");
    EXPECT_EQ(report.text, "定義されていないスプライト4を使おうとしました。");
}

TEST_F(PictureCommandTest, VisibilityMarksOnlyWhenItChanges) {
    Run("lsp 2, \"spr.bmp\", 8, 8");
    // The sprite is already visible after lsp, so setting 1 again repaints nothing.
    EXPECT_EQ(DirtyAfter("vsp 2, 1"), kNothingDirty);
    EXPECT_EQ(DirtyAfter("vsp 2, 0"), (std::array{8, 8, 17, 13}));
    EXPECT_EQ(Sprites().visible[2], 0);
}

TEST_F(PictureCommandTest, ClearingOneSpriteKeepsItsPlaceClearingAllSendsThemAway) {
    Run("lsp 3, \"spr.bmp\", 12, 13\nlsp 4, \"spr.bmp\", 14, 15");
    Run("csp 3");
    EXPECT_EQ(Tag(3), "");
    EXPECT_FALSE(SurfaceIsLoaded(Sprite(3)));
    EXPECT_EQ((std::array{Sprites().x[3], Sprites().y[3]}), (std::array{12, 13}));
    // -1 stands for all sprites. Only slots that hold one are moved to -1000, which is why slot 3,
    // cleared above, keeps 12, 13.
    Run("csp -1");
    EXPECT_EQ(Tag(4), "");
    EXPECT_EQ((std::array{Sprites().x[4], Sprites().y[4]}), (std::array{-1000, -1000}));
    EXPECT_EQ((std::array{Sprites().x[3], Sprites().y[3]}), (std::array{12, 13}));  // already empty
}

TEST_F(PictureCommandTest, CellIsHeldToTheSpritesCells) {
    Run("lsp 6, \":c/2;spr.bmp\", 0, 0");
    // Two cells allow 0 and 1: 5 is held to 1 and -3 to 0.
    for (auto [cell, expected] : std::vector<std::pair<int, int>>{{1, 1}, {5, 1}, {-3, 0}}) {
        Run("cell 6, " + std::to_string(cell));
        EXPECT_EQ(Sprite(6).cell, expected) << cell;
    }
    // Clearing the start time and moving the clock on makes the check below meaningful: cell has
    // to stamp the current time itself.
    Sprite(6).animStart = 0;
    platform::AdvanceVirtualClock(50);
    Run("cell 6, 1");
    EXPECT_EQ(Sprite(6).animStart, platform::TickCount());
}

TEST_F(PictureCommandTest, MovingASlotTakesPictureTagAndPlace) {
    Run("lsp 8, \":c/2;spr.bmp\", 20, 21, 99\ncell 8, 1");
    Run("nmsp 9, 8");
    EXPECT_EQ(Tag(9), ":c/2;spr.bmp");
    EXPECT_EQ(SurfaceName(Sprite(9)), "");  // the same tag loads afresh later
    EXPECT_EQ((std::array{Sprites().x[9], Sprites().y[9], Sprites().visible[9]}), (std::array{20, 21, 1}));
    EXPECT_EQ((std::array{Sprite(9).cell, Sprite(9).cellCount, Sprite(9).alpha}), (std::array{1, 2, 99}));
    // x = 5 lies in the second cell, so the whole 8-pixel strip moved over, not just the current
    // cell.
    EXPECT_EQ(PixelOf(Sprite(9), 5, 0), 0x0000FFu);
    EXPECT_EQ(Tag(8), "");
    EXPECT_FALSE(SurfaceIsLoaded(Sprite(8)));
    EXPECT_EQ((std::array{Sprites().x[8], Sprites().y[8]}), (std::array{-1000, -1000}));

    // Moving a slot onto itself must do nothing; clearing the source afterwards, as for slot 8
    // above, would destroy the sprite.
    Run("nmsp 9, 9");
    EXPECT_EQ(Tag(9), ":c/2;spr.bmp");
    EXPECT_TRUE(SurfaceIsLoaded(Sprite(9)));
}

TEST_F(PictureCommandTest, HidingFlagsAndRangesMarkTheWholeScreen) {
    EXPECT_EQ(DirtyAfter("sphide 10, 20"), kWholeScreen);
    EXPECT_EQ((std::array{Composition().hiddenFirst, Composition().hiddenLast}), (std::array{10, 20}));
    // spresume leaves first = 9999 and last = -9999, a range that no sprite number can lie in.
    Run("spresume\nallsphide\nallsp2hide");
    EXPECT_EQ((std::array{Composition().hiddenFirst, Composition().hiddenLast}), (std::array{9999, -9999}));
    EXPECT_TRUE(Composition().allSpritesHidden);
    EXPECT_TRUE(Composition().allSprite2Hidden);
    Run("allspresume\nallsp2resume");
    EXPECT_FALSE(Composition().allSpritesHidden);
    EXPECT_FALSE(Composition().allSprite2Hidden);
}

TEST_F(PictureCommandTest, ReloadReadsTheFileAgain) {
    Run("lsp 3, \"small.bmp\", 0, 0");
    WriteImage("small.bmp", 16, 8, [](int, int) { return 0x123456u; });
    Run("lsp 3, \"small.bmp\", 0, 0");
    EXPECT_EQ(PixelOf(Sprite(3), 0, 0), 0xFFFFFFu);  // the same tag is not read again
    // Drops the picture held under this tag and reads the file as it is now.
    Run("spreload 3");
    EXPECT_EQ(PixelOf(Sprite(3), 0, 0), 0x123456u);
}

// Rows 0..3 of the key colour grade from the first colour to the second.
TEST_F(PictureCommandTest, GradationRecoloursTheKeyAndRepaintsTheSprite) {
    // Only column 0 has the key colour; column 1 is there to show that other colours are left
    // alone.
    WriteImage("key.bmp", 2, 4, [](int x, int) { return x == 0 ? 0x00FF00u : 0x123456u; });
    Run("lsp 4, \"key.bmp\", 10, 10");
    // The arguments after the sprite number are the first colour (0, 0, 0), the second (300, 30,
    // 3) and the key (0, 255, 0). The mark is again size plus 1: 10 + 2 + 1 = 13 and 10 + 4 + 1 =
    // 15.
    EXPECT_EQ(DirtyAfter("sp_rgb_gradation 4, 0, 0, 0, 300, 30, 3, 0, 255, 0, 0"), (std::array{10, 10, 13, 15}));
    EXPECT_EQ(PixelOf(Sprite(4), 0, 0), 0x000000u);
    // The last row has the second colour in full, with 300 held to 255: FF, 1E, 03.
    EXPECT_EQ(PixelOf(Sprite(4), 0, 3), 0xFF1E03u);
    EXPECT_EQ(PixelOf(Sprite(4), 1, 3), 0x123456u);
}

TEST_F(PictureCommandTest, NumbersOutsideTheTablesAreErrors) {
    // 1000 and 256 are the first numbers past each table. For the clearing commands -1 means all,
    // so -2 and -5 are the negatives that must fail.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"lsp 1000, \"spr.bmp\", 0, 0", "スプライト番号1000は0～999です。"},
        {"msp -1, 1, 1", "スプライト番号-1は0～999です。"},
        {"csp -2", "スプライト番号-2は0～999です。"},
        {"sp_rgb_gradation 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "スプライト番号1000は0～999です。"},
        {"drawsp 5000, 0, 255, 0, 0", "スプライト番号5000は0～999です。"},
        {"getspsize 1000, %1, %2", "スプライト番号1000は0～999です。"},
        {"lsp2 256, \"spr.bmp\", 0, 0, 100, 100, 0", "スプライト２番号256は0～255です。"},
        {"csp2 -5", "スプライト２番号-5は0～255です。"},
    };
    for (const auto& [script, message] : cases) {
        FatalReport report = RunFatal(script);
        EXPECT_EQ(report.caption, "エラー") << script;
        EXPECT_EQ(report.text, message) << script;
    }
}

// ---- Sprite2 ----

TEST_F(PictureCommandTest, Sprite2LoadsTakeTheirBlendAndVisibilityFromTheKeyword) {
    struct Case {
        const char* keyword;
        int32_t visible, blend;
    };
    // The keyword alone decides both fields: the h forms load hidden, and blend is 0 for plain, 1
    // for add and 2 for sub. All six load into slot 3, each over the one before.
    for (const Case& c : {Case{"lsp2", 1, 0}, Case{"lsph2", 0, 0}, Case{"lsp2add", 1, 1}, Case{"lsph2add", 0, 1},
                          Case{"lsp2sub", 1, 2}, Case{"lsph2sub", 0, 2}}) {
        Run(std::string(c.keyword) + " 3, \"spr.bmp\", 30, 20, 150, 50, 45");
        const Sprite2& s = Sprite2Table()[3];
        // Without an alpha argument Sprite2 stores 255, whereas a plain sprite stores -1.
        EXPECT_EQ((std::array{s.visible, s.blendOp, s.surface.alpha}), (std::array{c.visible, c.blend, 255})) << c.keyword;
        EXPECT_EQ((std::array{s.centreX, s.centreY, s.scaleX, s.scaleY, s.rotation}), (std::array{30, 20, 150, 50, 45}));
        EXPECT_STREQ(s.name, "spr.bmp");
    }
    // The optional last argument is the alpha.
    Run("lsp2 3, \"spr.bmp\", 0, 0, 100, 100, 0, 77");
    EXPECT_EQ(Sprite2Table()[3].surface.alpha, 77);
}

TEST_F(PictureCommandTest, Sprite2RotationIsCorrectedOnce) {
    Run("lsp2 1, \"spr.bmp\", 0, 0, 100, 100, 0");
    // Negative angles gain 360 once: -30 becomes 330.
    Run("amsp2 1, 0, 0, 100, 100, -30");
    EXPECT_EQ(Sprite2Table()[1].rotation, 330);
    // One turn at most is added or removed: 10 + 400 = 410 becomes 50, 10 - 20 = -10 becomes 350,
    // but 10 + 760 = 770 only drops to 410. Code that uses the angle must accept values of 360 and
    // over.
    for (auto [start, delta, expected] : std::vector<std::array<int, 3>>{{10, 400, 50}, {10, 760, 410}, {10, -20, 350}}) {
        Sprite2Table()[1].rotation = start;
        Run("msp2 1, 0, 0, 0, 0, " + std::to_string(delta));
        EXPECT_EQ(Sprite2Table()[1].rotation, expected) << delta;
    }
    // Everything is a delta: scales go from 100 to 110 and 120, and alpha from 255 to 155.
    Run("msp2 1, 5, 6, 10, 20, 0, -100");
    const Sprite2& s = Sprite2Table()[1];
    EXPECT_EQ((std::array{s.centreX, s.centreY, s.scaleX, s.scaleY, s.surface.alpha}), (std::array{5, 6, 110, 120, 155}));
}

TEST_F(PictureCommandTest, Sprite2ClearAndVisibility) {
    Run("lsp2 2, \"spr.bmp\", 30, 20, 100, 100, 0");
    EXPECT_EQ(DirtyAfter("vsp2 2, 1"), kNothingDirty);
    EXPECT_NE(DirtyAfter("vsp2 2, 0"), kNothingDirty);
    // The sprite was hidden just above; clearing all empties hidden slots too.
    Run("csp2 -1");
    EXPECT_STREQ(Sprite2Table()[2].name, "");
    EXPECT_EQ((std::array{Sprite2Table()[2].centreX, Sprite2Table()[2].centreY}), (std::array{-1000, -1000}));
    // As with plain sprites, an absolute move of an empty slot is fatal.
    FatalReport report = RunFatal("amsp2 2, 0, 0, 100, 100, 0");
    EXPECT_EQ(report.text, "定義されていないスプライト２2を使おうとしました。");
}

// ---- background and standing images ----

TEST_F(PictureCommandTest, BackgroundFormsFillOrLoadAndNameTheBackground) {
    struct Case {
        std::string argument;
        uint32_t corner;  // background pixel (0, 0)
        const char* name;
    };
    const std::vector<Case> cases = {
        {"white", 0xFFFFFF, "white"},
        {"black", 0x000000, "black"},
        {"#4080c0", 0x4080C0, "#4080c0"},
        {"\"WHITE\"", 0xFFFFFF, "#FFFFFF"},
        {"\"#102030\"", 0x102030, "#102030"},
        {"\"tall.bmp\"", 0x000000, "tall.bmp"},  // centred on black
    };
    for (const Case& c : cases) {
        // Effect 0 updates the background surface without showing it, so the checks read that
        // surface. A bare colour keeps the name as written, while a quoted "WHITE" is stored as
        // #FFFFFF.
        Run("bg " + c.argument + ", 0");
        EXPECT_EQ(PixelOf(Screens().background, 0, 0), c.corner) << c.argument;
        EXPECT_EQ(Picture().backgroundName, c.name) << c.argument;
    }
}

TEST_F(PictureCommandTest, BackgroundOfAnotherSizeIsCentredOnBlack) {
    Run("bg \"tall.bmp\", 0");
    const DIBSurface& background = Screens().background;
    // The background keeps the screen's size whatever the picture's size.
    EXPECT_EQ((std::array{background.desc.width, background.desc.height}), (std::array{kWidth, kHeight}));
    // 20 x 30 at ((64 - 20) / 2, (48 - 30) / 2) = (22, 9).
    EXPECT_EQ(PixelOf(background, 21, 20), 0x000000u);
    EXPECT_EQ(PixelOf(background, 22, 9), 0x00FF00u);
    EXPECT_EQ(PixelOf(background, 41, 38), 0x00FF00u);
    // Column 22 + 20 = 42 is the first one right of the picture, and row 9 + 30 = 39, checked
    // next, the first one below it.
    EXPECT_EQ(PixelOf(background, 42, 38), 0x000000u);
    EXPECT_EQ(PixelOf(background, 30, 39), 0x000000u);
}

TEST_F(PictureCommandTest, BackgroundFromAStringVariable) {
    Run("mov $3, \"#00ff00\"\nbg $3, 0");
    EXPECT_EQ(PixelOf(Screens().background, 5, 5), 0x00FF00u);
}

TEST_F(PictureCommandTest, BackgroundRemovesStandingImagesAndShowsTheScreen) {
    // Effect 0 leaves the image loaded but not shown; the background command has to remove it all
    // the same.
    Run("ld c, \"tall.bmp\", 0");
    Run("bg white, 1");
    for (const StandingImage& image : Scene().standing) {
        EXPECT_STREQ(image.tag, "");
        EXPECT_FALSE(SurfaceIsLoaded(image.surface));
    }
    // (32, 47) lies where the centre image would stand, columns 22 to 41 on the bottom row; white
    // there shows that it is gone.
    EXPECT_EQ(Shown(32, 47), 0xFFFFFFu);
    // Showing the screen uses up the pending marks.
    EXPECT_TRUE(Dirty().IsEmpty());
}

TEST_F(PictureCommandTest, StandingImageStandsCentredOnTheBottomEdge) {
    // Centres at a quarter, a half and three quarters of 64; 20 x 30 pictures.
    for (auto [letter, left] : std::vector<std::pair<std::string, int>>{{"l", 6}, {"C", 22}, {"r", 38}}) {
        Run("ld " + letter + ", \"tall.bmp\", 1");
        const StandingImage& image = Scene().standing[letter == "l" ? kStandingLeft : letter == "C" ? kStandingCentre : kStandingRight];
        // Left is the centre less half the width: 16 - 10 = 6, 32 - 10 = 22 and 48 - 10 = 38. Top
        // is 48 - 30 = 18. The letter is accepted in either case.
        EXPECT_EQ((std::array{image.x, image.y}), (std::array{left, 18})) << letter;
        EXPECT_STREQ(image.tag, "tall.bmp");
        EXPECT_EQ(Shown(left, 47), 0x00FF00u) << letter;
        // Row 17 is just above the picture.
        EXPECT_EQ(Shown(left, 17), 0x000000u) << letter;
    }
}

TEST_F(PictureCommandTest, UnknownPositionLetterChangesNothing) {
    // The commands skip their work but still have to consume all their arguments, or the final mov
    // would not be reached.
    Run("ld x, \"tall.bmp\", 0\ntal q, 10, 0\ncl z, 0\nmov %1, 1");
    EXPECT_EQ(N(1), 1);
    for (const StandingImage& image : Scene().standing) EXPECT_STREQ(image.tag, "");
}

TEST_F(PictureCommandTest, StandingImageAlphaIsClampedAndRemovalFreesIt) {
    Run("ld r, \"tall.bmp\", 0");
    // The image stands at (38, 18): right is 38 + 20 + 1 = 59, while 18 + 30 + 1 = 49 is cut to
    // the last row, 47.
    EXPECT_EQ(DirtyAfter("tal r, 300, 0"), (std::array{38, 18, 59, 47}));
    EXPECT_EQ(Scene().standing[kStandingRight].surface.alpha, 255);
    Run("tal R, -5, 0");
    EXPECT_EQ(Scene().standing[kStandingRight].surface.alpha, 0);
    // The letter a removes every position, so both the image on the left and the one on the right
    // must be freed.
    Run("ld l, \"tall.bmp\", 0\ncl a, 0");
    for (const StandingImage& image : Scene().standing) {
        EXPECT_STREQ(image.tag, "");
        EXPECT_FALSE(SurfaceIsLoaded(image.surface));
    }
}

TEST_F(PictureCommandTest, HumanOrderIsStoredAndShown) {
    EXPECT_EQ(DirtyAfter("humanorder \"rcl\", 0"), kWholeScreen);
    EXPECT_EQ(Composition().humanOrder, "rcl");
}

TEST_F(PictureCommandTest, ColourFiltersAreSetWithoutShowing) {
    EXPECT_EQ(DirtyAfter("monocro #ff8000"), kWholeScreen);
    // A reference to the live state, so the checks after later scripts see the new values.
    const CompositionState& c = Composition();
    EXPECT_TRUE(c.monochrome);
    EXPECT_EQ((std::array{c.tintRed, c.tintGreen, c.tintBlue}), (std::array<uint8_t, 3>{0xFF, 0x80, 0x00}));
    Run("mov $1, \"#010203\"\nmonocro $1");
    EXPECT_EQ((std::array{c.tintRed, c.tintGreen, c.tintBlue}), (std::array<uint8_t, 3>{1, 2, 3}));
    Run("monocro off\nnega 2");
    EXPECT_FALSE(c.monochrome);
    EXPECT_EQ(c.nega, 2);
    // Only a colour or off may follow. This is a syntax error, with its own caption, not a runtime
    // one.
    FatalReport report = RunFatal("monocro on");
    EXPECT_EQ(report.caption, "構文エラー");
    EXPECT_EQ(report.text, "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。");
}

TEST_F(PictureCommandTest, SizeQueries) {
    // The third variable is optional; 77 shows that it is untouched when left out. The size is
    // that of one cell: 8 / 2 = 4 wide, 4 high.
    Run("lsp 1, \":c/2;spr.bmp\", 0, 0\nmov %3, 77\ngetspsize 1, %1, %2");
    EXPECT_EQ((std::array{N(1), N(2), N(3)}), (std::array{4, 4, 77}));
    // When given, the third variable receives the cell count.
    Run("getspsize 1, %1, %2, %3\ngetwindowsize %4, %5");
    EXPECT_EQ((std::array{N(3), N(4), N(5)}), (std::array{2, kWidth, kHeight}));
    // A literal cannot receive a result, so 2 is refused in the third place.
    FatalReport report = RunFatal("getspsize 1, %1, 2");
    EXPECT_EQ(report.caption, "構文エラー");
    EXPECT_EQ(report.text, "getspsizeの第三引数は数字変数です。");
}

// ---- effect arguments ----

TEST_F(PictureCommandTest, EffectArgumentChoosesWhetherAndHowTheScreenIsShown) {
    Run("bg white, 0");
    EXPECT_EQ(Shown(0, 0), 0x000000u);  // 0: no update
    // The change is still pending and will appear with the next command that shows the screen.
    EXPECT_FALSE(Dirty().IsEmpty());
    Run("bg white, 1");
    EXPECT_EQ(Shown(0, 0), 0xFFFFFFu);

    // Numbers like 7 refer to a slot with a type and duration defined beforehand, here 160
    // milliseconds.
    DefinedEffects().slots[7] = {kEffectBlindsRight, 160, ""};
    uint32_t start = platform::TickCount();
    Run("bg #102030, 7");
    EXPECT_EQ(Shown(0, 0), 0x102030u);
    // The virtual clock must have moved by at least the duration, so the transition ran to its end
    // before the command returned. The unsigned subtraction also holds if the tick count wraps.
    EXPECT_GE(platform::TickCount() - start, 160u);

    start = platform::TickCount();
    Run("bg black, 4, 320");  // a type and a duration given directly
    EXPECT_EQ(Shown(0, 0), 0x000000u);
    EXPECT_GE(platform::TickCount() - start, 320u);
    EXPECT_FALSE(Composition().transitionRunning);
}

TEST_F(PictureCommandTest, UndefinedEffectsAreErrors) {
    // With no duration after it, a number has to name a defined effect. Slot 5 is empty after
    // SetUp, and 300 and -4 end in the same error.
    for (const char* script : {"bg white, 5", "bg white, 300", "bg white, -4"}) {
        FatalReport report = RunFatal(script);
        EXPECT_EQ(report.caption, "エラー") << script;
        EXPECT_EQ(report.text, "未定義のエフェクトを使いました") << script;
    }
}

// ---- drawing ----

TEST_F(PictureCommandTest, BltCopiesOrStretchesPartOfTheButtonPicture) {
    // spr.bmp: a red 4 x 4 cell left of a blue one.
    Run("btndef \"spr.bmp\"\nblt 10, 10, 4, 4, 4, 0");
    // The arguments are target x, y, width, height, then source x, y: source (4, 0) is the start
    // of the blue cell.
    EXPECT_EQ(Shown(10, 10), 0x0000FFu);
    EXPECT_EQ(Shown(13, 13), 0x0000FFu);
    // Target columns are 10 to 13, so 14 is the first one left untouched.
    EXPECT_EQ(Shown(14, 10), 0x000000u);
    // The last two numbers give a source size of 8 x 4 for a 16 x 8 target. Each 4-pixel cell
    // becomes 8 wide: red at 20 to 27, blue at 28 to 35.
    Run("blt 20, 20, 16, 8, 0, 0, 8, 4");  // twice the size in both directions
    EXPECT_EQ(Shown(27, 27), 0xFF0000u);
    EXPECT_EQ(Shown(28, 20), 0x0000FFu);
    EXPECT_EQ(Shown(35, 27), 0x0000FFu);
    EXPECT_EQ(Shown(36, 27), 0x000000u);
}

TEST_F(PictureCommandTest, DrawSpriteHoldsCellAndAlphaToTheirRanges) {
    Run("lsp 1, \":c/2;spr.bmp\", 0, 0, 50\ndrawclear\ndrawsp 1, 9, 300, 3, 2");
    // Cell 9 is held to 1 and alpha 300 to 255. drawsp stores both in the sprite, so the alpha of
    // 50 from the load is gone.
    EXPECT_EQ((std::array{Sprite(1).cell, Sprite(1).alpha}), (std::array{1, 255}));
    EXPECT_EQ(Pixel(Screens().newPicture, 3, 2), 0x0000FFu);  // the last cell, opaque
    EXPECT_EQ(Pixel(Screens().newPicture, 2, 2), 0x000000u);

    // drawsp2 changes the cell for good but restores the sprite's alpha after drawing.
    Run("drawsp2 1, 0, 128, 20, 20, 100, 100, 0");
    EXPECT_EQ((std::array{Sprite(1).cell, Sprite(1).alpha}), (std::array{0, 255}));  // alpha lent only
    // Red at alpha 128 over the cleared buffer: 255 * 128 / 255 = 128 = 0x80.
    EXPECT_EQ(Pixel(Screens().newPicture, 20, 20), 0x800000u);
}

TEST_F(PictureCommandTest, FillsAndCopiesOfTheBackBuffer) {
    Run("drawfill 10, 20, 300");
    // 10, 20, 300 gives 0A, 14 and, held to 255, FF, right up to the last pixel.
    EXPECT_EQ(Pixel(Screens().newPicture, 63, 47), 0x0A14FFu);
    // The buffer is cleared in between, so the colour can only have come from the background.
    Run("bg #405060, 1\ndrawclear\ndrawbg");
    EXPECT_EQ(Pixel(Screens().newPicture, 10, 10), 0x405060u);
    // drawfill touches just the back buffer; draw is what brings it to the screen.
    Run("drawfill 1, 2, 3\ndraw");
    EXPECT_EQ(Shown(10, 10), 0x010203u);
    // Clearing first shows that ofscpy fills the back buffer from the screen.
    Run("drawclear\nofscpy");
    EXPECT_EQ(Pixel(Screens().newPicture, 10, 10), 0x010203u);
    // The back buffer is black again here, so bgcopy must take its picture from the screen. The
    // background then gets a marker name instead of a file name.
    Run("drawclear\nbgcopy");
    EXPECT_EQ(PixelOf(Screens().background, 10, 10), 0x010203u);
    EXPECT_EQ(Picture().backgroundName, "*bgcpy");
}

}  // namespace
}  // namespace zent::test
