/*
 * Composes small scenes made by code and compares single pixels with values worked out by hand or
 * read from the alpha table. A test fills the shared globals (sprites, standing images, overlays,
 * composition settings), calls ComposeScreen with a rectangle or with null for the whole screen,
 * and reads the result from the new picture. The expected order is the background, then sprites
 * from high numbers to low with the standing images in between, then the bars. Settings stay in
 * force between composes of one test, so later steps build on earlier ones; the fixture resets
 * them around each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/host_drawing_exports.h"
#include "host/graphics/composition/overlays.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/surfaces/alpha_table.h"
#include "tests/graphics/composition_fixtures.h"

namespace zent {
namespace {

using test::Paint;
using test::PaintMasked;
using test::Pixel;
using test::Solid;

// Three different channel values, so swapped channels show up; it also differs from the marker
// colour 0x5A5A5A.
constexpr uint32_t kBackground = 0x204060;

// Every test starts on an 8 x 6 screen with an empty scene. Calling UseScreen for a larger one
// clears the scene again, so it has to come before any sprite or setting is arranged.
class ComposeTest : public test::SmallScreenTest {};

// ---- the dirty rectangle ----

struct DirtyCase {
    const char* what;
    std::vector<ScreenRect> added;  // as (left, top, right, bottom)
    // The edges are inclusive: on a 640 x 480 screen the largest right and bottom are 639 and 479.
    ScreenRect expected;
};

TEST_F(ComposeTest, DirtyRectangleGrowsByUnionAndStaysOnTheScreen) {
    UseScreen(640, 480);
    const DirtyCase cases[] = {
        {"first rectangle taken as given", {{10, 5, 20, 8}}, {10, 5, 20, 8}},
        {"union", {{10, 5, 20, 8}, {2, 30, 4, 31}}, {2, 5, 20, 31}},
        {"past the screen", {{600, 400, 700, 500}}, {600, 400, 639, 479}},
        {"before the screen", {{-5, -6, 3, 4}}, {0, 0, 3, 4}},
    };
    for (const DirtyCase& c : cases) {
        // Without this reset the union would carry the previous case's area into the next one.
        Dirty() = DirtyRect{};
        // The argument order is left, right, top, bottom, unlike the field order of ScreenRect.
        for (const ScreenRect& r : c.added) AddDirtyRect(r.left, r.right, r.top, r.bottom);
        const ScreenRect& got = Dirty().area;
        EXPECT_EQ((std::array{got.left, got.top, got.right, got.bottom}),
                  (std::array{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.what;
    }
}

TEST_F(ComposeTest, SpriteRectanglesGoToTheDirtyRectangle) {
    UseScreen(640, 480);
    Paint(ShowSprite(3, 30, 40), 100, 50, Solid(0));
    // Two cells make the drawn width 100 / 2 = 50, so the right edge is 30 + 50 + 1 = 81 and the
    // bottom 40 + 50 + 1 = 91, one more than position plus size.
    Sprites().surfaces[3].cellCount = 2;
    InvalidateSprite(3);
    EXPECT_EQ((std::array{Dirty().area.left, Dirty().area.right, Dirty().area.top, Dirty().area.bottom}),
              (std::array{30, 81, 40, 91}));

    Dirty() = DirtyRect{};
    // Half of the 50-pixel cell is mask, which leaves 25 visible pixels: 30 + 25 + 1 = 56.
    Sprites().surfaces[3].transMode = kTransMaskBeside;  // the mask half is not drawn
    InvalidateSprite(3);
    EXPECT_EQ(Dirty().area.right, 56);

    Dirty() = DirtyRect{};
    Sprite2& rotated = Sprite2Table()[7];
    Paint(rotated.surface, 300, 400, Solid(0));
    // A rotated sprite is bounded by its diagonal, whatever its angle: 300 x 400 gives 500 at
    // scale 100. Around (320, 240) that is 70 to 570 across, and -10 to 490 down, which is cut to
    // 0 and 479.
    rotated.centreX = 320, rotated.centreY = 240, rotated.scaleX = rotated.scaleY = 100;
    InvalidateSprite2(7);  // half side trunc(500 + 1) / 2 = 250
    EXPECT_EQ((std::array{Dirty().area.left, Dirty().area.right, Dirty().area.top, Dirty().area.bottom}),
              (std::array{70, 570, 0, 479}));

    Dirty() = DirtyRect{};
    // Numbers outside the tables must leave the rectangle empty.
    InvalidateSprite(1000);
    InvalidateSprite2(-1);
    EXPECT_TRUE(Dirty().IsEmpty());
}

TEST_F(ComposeTest, RectangleComposesOneMorePixelRightAndBelow) {
    UseScreen(32, 32);
    PaintBackground(kBackground);
    // Pixels that the compose does not touch keep the marker colour, which is what the EXPECT_NE
    // lines rely on.
    MarkNewPicture();
    const ScreenRect rect{10, 10, 19, 19};
    ComposeScreen(&rect);
    EXPECT_EQ(Composed(10, 10), kBackground);
    EXPECT_EQ(Composed(20, 20), kBackground);
    EXPECT_NE(Composed(21, 20), kBackground);
    EXPECT_NE(Composed(20, 21), kBackground);
    EXPECT_NE(Composed(9, 10), kBackground);

    MarkNewPicture();
    const ScreenRect edge{30, 30, 31, 31};  // cut at the screen's edge
    ComposeScreen(&edge);
    EXPECT_EQ(Composed(31, 31), kBackground);
}

// ---- the layers of a scene ----

// Background, a key-colour sprite, an alpha sprite and a mask sprite over an 8 x 6 screen.
TEST_F(ComposeTest, SpritesOverTheBackground) {
    const AlphaTable& T = Alpha();
    PaintBackground(kBackground);
    // Sprite 20: 2 x 2 at (0, 0); its top-left colour is the key.
    DIBSurface& keyed = ShowSprite(20, 0, 0);
    Paint(keyed, 2, 2, [](int x, int y) { return x == 0 && y == 0 ? 0x00FF00u : 0xFF0000u; });
    keyed.transMode = kTransTopLeft;
    // Sprite 10: 3 x 1 at (2, 2), opaque with alpha 128.
    DIBSurface& faded = ShowSprite(10, 2, 2);
    Paint(faded, 3, 1, Solid(0xC8C8C8));
    faded.alpha = 128;
    // Sprite 5: 2 x 1 at (3, 2) over sprite 10, mask 0 then 255.
    PaintMasked(ShowSprite(5, 3, 2), 2, 1, Solid(0x0000FF), [](int x, int) { return x == 0 ? 0 : 255; });

    // Sprite 20 is drawn first, then 10, then 5: lower numbers end up on top, so sprite 5 covers
    // the faded one at (3, 2).
    ComposeScreen(nullptr);
    // Alpha 128 weights the sprite by T[128] and the picture below by T[127], since 255 - 128 =
    // 127. The two lookups are added per channel, so the expected value uses the same table rather
    // than one rounded division.
    const uint32_t fadedOver = static_cast<uint32_t>(T[127][0x20] + T[128][200]) << 16 |
                               static_cast<uint32_t>(T[127][0x40] + T[128][200]) << 8 |
                               static_cast<uint32_t>(T[127][0x60] + T[128][200]);
    const struct Probe {
        int x, y;
        uint32_t expected;
    } probes[] = {
        {0, 0, kBackground},  // key colour
        {1, 0, 0xFF0000}, {0, 1, 0xFF0000},
        {2, 2, fadedOver},
        {3, 2, 0x0000FF},     // mask sprite on top of the faded one
        {4, 2, fadedOver},    // its clear mask pixel
        {5, 2, kBackground},
        {7, 5, kBackground},
    };
    for (const Probe& p : probes) EXPECT_EQ(Composed(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(ComposeTest, ColourFilters) {
    const AlphaTable& T = Alpha();
    PaintBackground(0x306090);  // red 48, green 96, blue 144
    // The grey is the plain average: 288 / 3 = 96, and 477 / 3 = 159 for the inverted channels
    // 207, 159 and 111.
    const int grey = (48 + 96 + 144) / 3, invertedGrey = (207 + 159 + 111) / 3;
    const struct FilterCase {
        const char* what;
        int nega;
        bool monochrome;
        uint32_t expected;
    } cases[] = {
        {"none", kNegaOff, false, 0x306090},
        {"nega 1 inverts", kNegaBeforeMonochrome, false, 0xCF9F6F},
        {"nega 2 inverts", kNegaAfterMonochrome, false, 0xCF9F6F},
        {"monochrome tints the grey", kNegaOff, true,
         static_cast<uint32_t>(T[grey][255]) << 16 | static_cast<uint32_t>(T[grey][128]) << 8 | T[grey][64]},
        {"nega 1 then monochrome: grey of the inverted picture", kNegaBeforeMonochrome, true,
         static_cast<uint32_t>(T[invertedGrey][255]) << 16 | static_cast<uint32_t>(T[invertedGrey][128]) << 8 |
             T[invertedGrey][64]},
        {"monochrome then nega 2 inverts the grey", kNegaAfterMonochrome, true,
         static_cast<uint32_t>(255 - T[grey][255]) << 16 | static_cast<uint32_t>(255 - T[grey][128]) << 8 |
             static_cast<uint32_t>(255 - T[grey][64])},
    };
    // Each compose starts again from the background, so the filters of one case do not pile up on
    // the next.
    for (const FilterCase& c : cases) {
        Composition().nega = c.nega;
        Composition().monochrome = c.monochrome;
        Composition().tintRed = 255, Composition().tintGreen = 128, Composition().tintBlue = 64;
        ComposeScreen(nullptr);
        EXPECT_EQ(Composed(4, 3), c.expected) << c.what;
    }
}

// A screen-covering opaque sprite makes the background copy needless, but only when the
// sprite is really drawn: otherwise the picture under it would be left from the last compose.
TEST_F(ComposeTest, BackgroundIsLeftOutOnlyUnderACoverThatIsDrawn) {
    PaintBackground(kBackground);
    const struct CoverCase {
        const char* what;
        std::function<void()> arrange;
        uint32_t expected;
    } cases[] = {
        {"drawn cover", [] {}, 0x0000FF},
        {"hidden range", [] { Composition().hiddenFirst = 0, Composition().hiddenLast = 50; }, kBackground},
        {"all sprites hidden", [] { Composition().allSpritesHidden = true; }, kBackground},
        {"invisible", [] { Sprites().visible[40] = 0; }, kBackground},
        {"alpha never set", [] { Sprites().surfaces[40].alpha = -1; }, 0x0000FF},
        {"alpha below full", [] { Sprites().surfaces[40].alpha = 254; },
         static_cast<uint32_t>(Alpha()[1][0x20]) << 16 | static_cast<uint32_t>(Alpha()[1][0x40]) << 8 | (Alpha()[1][0x60] + 254)},
    };
    for (const CoverCase& c : cases) {
        // The arrange steps change global settings and sprite 40 itself, so each case has to start
        // from an empty scene.
        ForgetScene();
        PaintBackground(kBackground);
        DIBSurface& cover = ShowSprite(40, 0, 0);
        Paint(cover, kWidth, kHeight, Solid(0x0000FF));
        cover.alpha = 255;
        c.arrange();
        // Black stands for the leftover picture: if the background were wrongly skipped, (3, 3)
        // would stay black instead of showing kBackground.
        MarkNewPicture(0x000000);
        ComposeScreen(nullptr);
        EXPECT_EQ(Composed(3, 3), c.expected) << c.what;
    }
}

TEST_F(ComposeTest, StandingImagesFollowHumanOrder) {
    PaintBackground(kBackground);
    const uint32_t colours[3] = {0x110000, 0x002200, 0x000033};
    // All three images share the corner (0, 0), so the pixel at (1, 1) shows whichever was drawn
    // last.
    for (int i = 0; i < 3; ++i) Paint(ShowStanding(i, 0, 0), 2, 2, Solid(colours[i]));
    const struct OrderCase {
        const char* order;
        uint32_t top;
    } cases[] = {
        {"", colours[kStandingRight]},
        {"LCR", colours[kStandingLeft]},
        {"rcl", colours[kStandingRight]},
        {"lcx", colours[kStandingLeft]},
        {"x", kBackground},  // no letter names an image
    };
    // The first letter that names an image ends up on top: "LCR" shows the left one and "rcl" the
    // right one, so case does not matter. Unknown letters are passed over, and an empty order puts
    // the right image on top.
    for (const OrderCase& c : cases) {
        Composition().humanOrder = c.order;
        ComposeScreen(nullptr);
        EXPECT_EQ(Composed(1, 1), c.top) << c.order;
    }
    Composition().humanOrder = "CR";  // the left image is not drawn: it does not hide the background
    // This image would cover the whole screen if it were drawn. The pixel at (5, 5) lies outside
    // the 2 x 2 centre and right images, so only the background can give it its colour.
    Paint(Scene().standing[kStandingLeft].surface, kWidth, kHeight, Solid(0x777777));
    MarkNewPicture();
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(5, 5), kBackground);
}

// Sprites numbered above humanz are drawn before the standing images, the rest after them. Raising
// humanz to 999 therefore moves sprite 600 from below the image to above it.
TEST_F(ComposeTest, HumanzSplitsTheSpritesAroundTheStandingImages) {
    PaintBackground(kBackground);
    Paint(ShowStanding(kStandingCentre, 0, 0), 2, 2, Solid(0x00AA00));
    Paint(ShowSprite(600, 0, 0), 1, 1, Solid(0xAA0000));  // above humanz 499: below the image
    Paint(ShowSprite(499, 1, 0), 1, 1, Solid(0x0000AA));  // humanz itself: above the image
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(0, 0), 0x00AA00u);
    EXPECT_EQ(Composed(1, 0), 0x0000AAu);
    Composition().humanz = 999;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(0, 0), 0xAA0000u);
}

// Hiding all sprites takes the standing images with it; notEraseMan brings back the images but not
// sprite 3.
TEST_F(ComposeTest, AllSpritesHiddenKeepsStandingImagesOnlyWithNotEraseMan) {
    PaintBackground(kBackground);
    Paint(ShowStanding(kStandingLeft, 0, 0), 1, 1, Solid(0x00AA00));
    Paint(ShowSprite(3, 1, 0), 1, 1, Solid(0xAA0000));
    Composition().allSpritesHidden = true;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(0, 0), kBackground);
    EXPECT_EQ(Composed(1, 0), kBackground);
    Composition().notEraseMan = true;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(0, 0), 0x00AA00u);
    EXPECT_EQ(Composed(1, 0), kBackground);
}

// Draws coverage 255 of white text over the whole screen (the text window module's part).
void TextOverEverything(const ScreenRect& area) { BlendTextLayer(Screens().newPicture, area, {}); }

TEST_F(ComposeTest, WindowBackLetsLowSpritesCoverTheTextWindow) {
    PaintBackground(kBackground);
    TextLayerPlanes& text = TextLayer();
    // Full coverage with a white colour plane makes the text opaque, so a pixel that is not white
    // was drawn after it or without it.
    std::fill(text.coverage.begin(), text.coverage.end(), 255);
    Paint(text.colour, kWidth, kHeight, Solid(0xFFFFFF));
    Composition().textWindowShown = true;
    Composition().compositeTextLayer = TextOverEverything;
    Paint(ShowSprite(0, 0, 0), 1, 1, Solid(0xAA0000));
    Paint(ShowSprite(700, 1, 0), 1, 1, Solid(0x00AA00));

    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(0, 0), 0xFFFFFFu);
    EXPECT_EQ(Composed(1, 0), 0xFFFFFFu);
    Composition().windowBack = true;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(0, 0), 0xAA0000u);  // humanz..0 come after the text
    EXPECT_EQ(Composed(1, 0), 0xFFFFFFu);
    // The drawing function stays installed, so this flag alone must keep the text from being drawn
    // and let sprite 700 show.
    Composition().textWindowShown = false;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(1, 0), 0x00AA00u);
}

TEST_F(ComposeTest, Sprite2RecordsAreDrawnWithTheirOperation) {
    PaintBackground(0x646464);
    Sprite2& rotated = Sprite2Table()[4];
    Paint(rotated.surface, 2, 2, Solid(0xC8C8C8));
    rotated.surface.alpha = 255;
    std::strcpy(rotated.name, "r.bmp");
    rotated.visible = 1;
    // A 2 x 2 picture centred on (4, 3) at scale 100 covers columns 3 and 4 and rows 2 and 3; the
    // probe at (3, 2) is its top-left pixel.
    rotated.centreX = 4, rotated.centreY = 3, rotated.scaleX = rotated.scaleY = 100;
    const struct OpCase {
        int op;
        bool windowBack;
        uint32_t expected;
    } cases[] = {
        {kBlendNormal, false, 0xC8C8C8}, {kBlendAdd, false, 0xFFFFFF}, {kBlendSubtract, false, 0x000000},
        {9, false, 0xC8C8C8},  // unknown: normal without windowback
        {9, true, 0x000000},   // subtractive with it
    };
    for (const OpCase& c : cases) {
        // The background channel is 100 and the sprite's 200: adding gives 300, held at 255, and
        // subtracting gives -100, held at 0.
        rotated.blendOp = c.op;
        Composition().windowBack = c.windowBack;
        ComposeScreen(nullptr);
        EXPECT_EQ(Composed(3, 2), c.expected) << c.op << " " << c.windowBack;
    }
    Composition().allSprite2Hidden = true;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(3, 2), 0x646464u);
}

TEST_F(ComposeTest, BackgroundAreaPlacesTheBackgroundOnBlack) {
    // Each pixel has its own value, and the 0x100 offset keeps even (0, 0) from being black, so a
    // shifted copy or an empty area cannot pass for the right one.
    Paint(Screens().background, kWidth, kHeight, [](int x, int y) { return static_cast<uint32_t>(0x100 + x + 16 * y); });
    // Left, top, width, height: the background fills columns 2 to 4 and rows 1 to 2.
    Composition().backgroundArea = {2, 1, 3, 2};
    MarkNewPicture();
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(2, 1), 0x100u);  // the background's (0, 0)
    EXPECT_EQ(Composed(4, 2), 0x100u + 2 + 16);
    EXPECT_EQ(Composed(5, 2), 0u);  // beyond its width
    EXPECT_EQ(Composed(2, 3), 0u);  // beyond its height
    EXPECT_EQ(Composed(1, 1), 0u);
}

TEST_F(ComposeTest, BarsAndNumbersAreDrawnLast) {
    PaintBackground(kBackground);
    Overlays().bars[5] = {.value = 2, .x = 1, .y = 1, .width = 6, .height = 2, .maximum = 4, .colour = 0xFF8000};
    Paint(ShowSprite(0, 0, 0), kWidth, kHeight, Solid(0x0000FF));
    // Sprite 0 covers the whole screen and now comes after the text window, yet the bar must still
    // lie over it.
    Composition().windowBack = true;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(1, 1), 0xFF8000u);
    EXPECT_EQ(Composed(3, 2), 0xFF8000u);
    EXPECT_EQ(Composed(4, 1), 0x0000FFu);  // 6 x 2 / 4 = 3 pixels
    EXPECT_EQ(Composed(1, 3), 0x0000FFu);

    Overlays().bars[5].maximum = 0;  // no range: no bar
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(1, 1), 0x0000FFu);

    Overlays().bars[5].maximum = 4;
    // With both flags set, the bar and the low sprites are left out together, which uncovers the
    // background.
    Composition().modeBria = Composition().windowHiddenCompose = true;
    ComposeScreen(nullptr);
    EXPECT_EQ(Composed(1, 1), kBackground);  // neither the bar nor sprite 0
}

TEST_F(ComposeTest, NumbersAreDrawnInTheirBox) {
    UseScreen(64, 32);
    PaintBackground(0x000000);
    // The width is per digit: 888 takes 3 x 10 = 30 pixels, so the box spans columns 4 to 33 and
    // rows 4 to 19.
    Overlays().numbers[0] = {.value = 888, .x = 4, .y = 4, .width = 10, .height = 16, .colour = 0xFFFFFF};
    ComposeScreen(nullptr);
    int lit = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inBox = x >= 4 && x < 34 && y >= 4 && y < 20;
            if (Composed(x, y) == 0) continue;
            EXPECT_TRUE(inBox) << x << "," << y;
            ++lit;
        }
    EXPECT_GT(lit, 30);  // three digits' worth of strokes
}

// Tells whether the callback ran: -1 for no, 1 for yes. It does not hold the slot number.
int drawnSlot = -1;
LayerDrawArea drawnArea{};
void RecordLayerDraw(void*, LayerDrawArea* area) { drawnArea = *area, drawnSlot = 1; }

TEST_F(ComposeTest, LayerSpritesAreDrawnByTheirSlot) {
    // A tag of "*" and a number sends the sprite to that plugin slot, so sprite 12 needs no
    // picture of its own. The callback's area has right and bottom one higher than the rectangle
    // passed in.
    Scene().spriteTags.Set(12, "*3");
    Sprites().visible[12] = 1;
    LayerPlugins()[3].draw = RecordLayerDraw;
    drawnSlot = -1;
    const ScreenRect rect{1, 2, 3, 4};
    ComposeScreen(&rect);
    EXPECT_EQ(drawnSlot, 1);
    EXPECT_EQ((std::array{drawnArea.left, drawnArea.top, drawnArea.right, drawnArea.bottom}), (std::array{1, 2, 4, 5}));

    drawnSlot = -1;
    // Suppression is checked here with a transition running.
    LayerPlugins()[3].drawSuppress = 1;
    Composition().transitionRunning = true;
    ComposeScreen(nullptr);
    EXPECT_EQ(drawnSlot, -1);

    Scene().spriteTags.Set(12, "*99");  // no such slot
    Composition().transitionRunning = false;
    ComposeScreen(nullptr);
    EXPECT_EQ(drawnSlot, -1);
}

TEST_F(ComposeTest, TintMultipliesTheNewPicture) {
    Paint(Screens().newPicture, kWidth, kHeight, Solid(0xC86432));
    // White in a tint channel keeps the value and 0 clears it: green stays 0x64, blue becomes 0,
    // and red is scaled through the table by 0x80.
    TintScreen(0x80FF00);
    const AlphaTable& T = Alpha();
    EXPECT_EQ(Composed(2, 2), static_cast<uint32_t>(T[0x80][0xC8]) << 16 | 0x6400u);
    EXPECT_TRUE(Composition().tinted);
}

// ---- host exports ----

TEST_F(ComposeTest, DrawingExportsHandSurfacesOut) {
    EXPECT_EQ(ZentGetSrcDC(), &Screens().newPicture);
    EXPECT_EQ(ZentGetDestDC(), &Screens().screen);
    PaintBackground(kBackground);
    DIBSurface target;
    Paint(target, kWidth, kHeight, Solid(0));
    BltBGTo(&target);
    EXPECT_EQ(Pixel(target, 7, 5), kBackground);
    Paint(Sprites().surfaces[2], 4, 1, Solid(0x123456));
    // With two cells each is 2 pixels wide, so the pixel at x = 3 belongs to the second one.
    Sprites().surfaces[2].cellCount = 2;
    BltSpriteTo(&target, 2);  // every cell
    EXPECT_EQ(Pixel(target, 3, 0), 0x123456u);
    // A sprite number outside the table and a null target must both be ignored without a crash.
    BltSpriteTo(&target, 1000);
    BltSpriteTo(nullptr, 2);
    // Composes the new picture again; sprite 2 was never made visible, so the background shows at
    // (0, 0).
    ZentUpdateSrcDC();
    EXPECT_EQ(Composed(0, 0), kBackground);
}

TEST_F(ComposeTest, FontTypeReportsTheFaceAndItsIndex) {
    HostFontNames() = {"IPAGothic", {"A", "IPAGothic"}};
    char face[32];
    int index = -5;
    ZentGetFontType(face, &index);
    EXPECT_STREQ(face, "IPAGothic");
    EXPECT_EQ(index, 1);
    HostFontNames().currentFace = "Z";
    // -5 is a value no search would give, so finding it afterwards proves that an unlisted face
    // leaves the index untouched.
    index = -5;
    ZentGetFontType(face, &index);
    EXPECT_STREQ(face, "Z");
    EXPECT_EQ(index, -5);
    // The fixture does not reset the font names, so the test has to do it.
    HostFontNames() = {};
}

}  // namespace
}  // namespace zent
