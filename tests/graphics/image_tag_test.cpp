/*
 * Parses image tags with ParseImageTag and checks the fields of the ImageTag it returns, without
 * loading a picture. The first tests take well-formed tags apart: cell arguments, transparency
 * letters, options, colour bands and string sprites. The last one feeds malformed tags and
 * compares the exact fatal message FatalOf catches. Parts a tag leaves out stay unset or get a
 * default, and the checks tell the two apart.
 */
#include "host/graphics/surfaces/image_tag.h"

#include <gtest/gtest.h>

#include "host/core/script/variables.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "tests/graphics/image_fixtures.h"

namespace zent {
namespace {

using Tags = test::LoaderTest;

TEST_F(Tags, CellArguments) {
    // The arguments after the slash are cell count, delay and mode, in that order.
    ImageTag t = ParseImageTag(":l/3,160,2;cursor0.bmp");
    EXPECT_EQ(t.transMode, kTransTopLeft);
    ASSERT_TRUE(t.cells);
    EXPECT_EQ(t.cells->count, 3);
    EXPECT_EQ(t.cells->delay, 160);
    EXPECT_EQ(t.cells->mode, 2);
    EXPECT_EQ(t.fileName, "cursor0.bmp");

    // A count alone gives a still picture: delay and mode take their still values.
    t = ParseImageTag(":c/4;a.bmp");
    EXPECT_EQ(t.transMode, kTransOpaque);
    EXPECT_EQ(t.cells->count, 4);
    EXPECT_EQ(t.cells->delay, kStillCellDelay);
    EXPECT_EQ(t.cells->mode, kAnimStill);

    // A bracketed list needs one delay for each cell. The single delay then becomes -1 to send
    // readers to the list.
    t = ParseImageTag(":a/3,<100,200,300>,0;x.png");
    EXPECT_EQ(t.transMode, kTransMaskBeside);
    EXPECT_EQ(t.cells->delay, -1);
    EXPECT_EQ(t.cells->delays, (std::vector<int32_t>{100, 200, 300}));

    t = ParseImageTag(":r/2,50,3;x.bmp");  // mode 3 is still whatever the delay
    EXPECT_EQ(t.cells->delay, kStillCellDelay);
}

TEST_F(Tags, TransparencyLettersOptionsAndPlainNames) {
    // Option letters work in either case, blanks and a tab before the colour are skipped, and so
    // is the text between the colour and the semicolon.
    ImageTag t = ParseImageTag("<B200, RGB10,20,30>:\t #A0b1C2 xx;dir\\p.bmp");
    EXPECT_EQ(t.options.brightness, 200);
    EXPECT_EQ(t.options.filter, (std::array<int32_t, 3>{10, 20, 30}));
    EXPECT_EQ(t.transMode, kTransColourKey);
    EXPECT_EQ(t.keyColour, 0xA0B1C2u);
    EXPECT_FALSE(t.cells);
    EXPECT_EQ(t.fileName, "dir\\p.bmp");

    t = ParseImageTag(":!7;p.bmp");
    EXPECT_EQ(t.transMode, kTransColourKey);
    EXPECT_EQ(t.keyIndex, 7);

    // The slash ends the mask's file name and the number behind it is the cell count.
    t = ParseImageTag(":mmask.bmp/2;p.bmp");
    EXPECT_EQ(t.maskFile, "mask.bmp");
    EXPECT_EQ(t.cells->count, 2);

    t = ParseImageTag("plain name.bmp");
    // Unset rather than opaque, which leaves the choice to the loader's default mode.
    EXPECT_FALSE(t.transMode);
    EXPECT_EQ(t.fileName, "plain name.bmp");

    t = ParseImageTag(">8,2,#ff0000#00FF00#0000ff");
    ASSERT_TRUE(t.bands);
    EXPECT_EQ(t.bands->width, 8);
    EXPECT_EQ(t.bands->colours, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF}));
}

TEST_F(Tags, StringSprites) {
    ImageTag t = ParseImageTag(":s#ff0000#00ff00Hello");
    ASSERT_TRUE(t.stringSprite);
    EXPECT_EQ(t.stringSprite->colours, (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
    EXPECT_EQ(t.stringSprite->text, "Hello");
    EXPECT_FALSE(t.stringSprite->sized);

    // A plus sign makes the pitch relative to the font width: 20 + 2 = 22.
    t = ParseImageTag(":s/20,-22,+2,1;#ffffffText");
    EXPECT_TRUE(t.stringSprite->sized);
    EXPECT_EQ(t.stringSprite->fontWidth, 20);
    EXPECT_EQ(t.stringSprite->fontHeight, -22);
    EXPECT_EQ(t.stringSprite->xPitch, 22);
    EXPECT_EQ(t.stringSprite->extra, 1);

    // Eleven colours are taken at most, so the twelfth stays behind as the sprite's text.
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "#000000";
    t = ParseImageTag(":s" + twelve);
    EXPECT_EQ(t.stringSprite->colours.size(), kMaxStringSpriteColours);
    EXPECT_EQ(t.stringSprite->text, "#000000");  // the twelfth is text

    // The variables are allocated before number 3 is set, and $3 in the tag is replaced by its
    // contents.
    AllocateVariables(10, 5);
    StringVariable(3) = "from a variable";
    t = ParseImageTag(":s#123456$3");
    EXPECT_EQ(t.stringSprite->text, "from a variable");
}

struct BadTag {
    const char* tag;
    const char* report;
};

// Delay and mode must come together, so ":l/2,100" fails although ":c/4" passes. A cell count of
// 0, a palette index of 300 and a band picture of width 0 or 99999 are out of range.
TEST_F(Tags, MalformedTagsEndTheScriptWithTheirMessage) {
    const std::string tagError = "タグエラー: タグの指定がおかしいです。";
    const std::string bandError = "エラー: グラフィックファイルのタグ指定>が間違っています。";
    // One colour more than the 32 allowed. The width of 64 still leaves each band a column, so the
    // count is what fails.
    std::string thirtyThree = ">64,1,";
    for (int i = 0; i < 33; ++i) thirtyThree += "#000000";
    const std::pair<std::string, std::string> cases[] = {
        {"<b128 x>a.bmp", tagError},
        {"<b128 a.bmp", tagError},
        {"<b>a.bmp", tagError},
        {"<rgb1,2>a.bmp", tagError},
        {":a/3,<100,200,300,0;x.png", tagError},  // the list never closes
        {":a/3,<100,200>,0;x.png", tagError},     // fewer delays than cells
        {":l/0;a.bmp", tagError},
        {":l/2x;a.bmp", tagError},
        {":l/2,100;a.bmp", tagError},
        {":la.bmp", tagError},
        {":q;a.bmp", tagError},
        {":!300;a.bmp", tagError},
        {":mmask.bmp", tagError},
        {":s", "エラー: 画像タグ:sの次は色指定#rrggbbです。"},
        {":sHello", "エラー: 画像タグ:sの次は色指定#rrggbbです。"},
        {":#12345g;a.bmp", "構文エラー: カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
        {">8;2,#ff0000", bandError},
        {">8,2#ff0000", bandError},
        {">8,2,ff0000", bandError},
        {">0,2,#ff0000", bandError},
        {">99999,2,#ff0000", bandError},
        {thirtyThree, "エラー: 矩形塗りつぶしの数は32個までです"},
    };
    for (const auto& [tag, report] : cases) EXPECT_EQ(FatalOf([&] { ParseImageTag(tag); }), report) << tag;
}

}  // namespace
}  // namespace zent
