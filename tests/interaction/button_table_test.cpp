/*
 * Checks how button specs show, hide and move sprites, how their numbers are read, which button a
 * point hits, how many buttons fit, and where a wrapped label is cut. The calls under test change
 * shared state, so the tests read the outcome back through Sprites(), Buttons() and ButtonList(),
 * which the fixture's Reset clears between tests. Calls that must be refused run inside
 * ExpectFatal, whose report gives the caption and message to compare.
 */
#include <string>
#include <vector>

#include "host/graphics/composition/screen.h"
#include "host/interaction/button_list.h"
#include "host/interaction/button_table.h"
#include "host/interaction/text_button_look.h"
#include "platform/system/codepage.h"
#include "tests/interaction/button_fixture.h"

namespace zent::test {
namespace {

class ButtonTableTest : public ButtonFixture {};

struct SpriteLook {
    int sprite;
    bool visible;
    int32_t cell;
};

struct SpecCase {
    const char* spec;
    std::vector<SpriteLook> expected;
};

// Sprites 3 and 4 hold three-cell pictures and show cell 0; 10 to 12 hold no picture.
TEST_F(ButtonTableTest, SpecsShowHideAndMoveSprites) {
    const SpecCase cases[] = {
        {"P3,1C4", {{3, true, 1}, {4, false, 0}}},
        {"p3 \tc4", {{3, true, 0}, {4, false, 0}}},
        {"P3,7", {{3, true, 2}}},  // held to the last cell the picture has
        {"C10-12", {{10, false, 0}, {11, false, 0}, {12, false, 0}}},
        {"C12-10", {{10, true, 0}, {11, true, 0}, {12, true, 0}}},
        {"C4-4P4,2", {{4, true, 2}}},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.spec);
        Reset();
        MakeSprite(3, 0, 0, 10, 10, 3);
        MakeSprite(4, 20, 0, 10, 10, 3);
        Sprites().visible[3] = 0;
        // Hiding can be seen only on sprites that start visible: C10-12 turns all three off, while
        // the descending C12-10 is an empty range and leaves them at 1.
        for (int n : {10, 11, 12}) Sprites().visible[n] = 1;
        ExecButtonSpec(c.spec);
        for (const SpriteLook& look : c.expected) {
            EXPECT_EQ(Sprites().visible[look.sprite] != 0, look.visible) << "sprite " << look.sprite;
            EXPECT_EQ(Sprites().surfaces[look.sprite].cell, look.cell) << "sprite " << look.sprite;
        }
    }
}

TEST_F(ButtonTableTest, MoveTakesItsSeparatorsAsTheyComeAndSkipsEmptySlots) {
    MakeSprite(5, 0, 0, 10, 10);
    // Hidden first, so that the move is seen to show the sprite as well. Sprite 6 has no picture,
    // so its part of the spec leaves position and visibility at 0.
    Sprites().visible[5] = 0;
    ExecButtonSpec("M5,30;40M6,1,2");
    EXPECT_EQ(Sprites().x[5], 30);
    EXPECT_EQ(Sprites().y[5], 40);
    EXPECT_TRUE(Sprites().visible[5]);
    EXPECT_EQ(Sprites().x[6], 0);
    EXPECT_FALSE(Sprites().visible[6]);
    EXPECT_FALSE(Dirty().IsEmpty());
}

struct BadSpecCase {
    const char* spec;
    const char* caption;
    const char* message;
};

// Numbers fail in two ways: 13 digits still parse and are refused by the range 0 to 999, while 19
// digits are refused as too long. In C998-1000 the end of the range is the number reported.
TEST_F(ButtonTableTest, MalformedSpecsAndOutOfRangeNumbersAreRefused) {
    const BadSpecCase cases[] = {
        {"S5(a.wav)", "エラー", "拡張ボタン指定が間違っています：S5(a.wav)"},
        {"S5,a.wav", "エラー", "拡張ボタン指定が間違っています：S5,a.wav"},
        {"P1X", "エラー", "拡張ボタン指定が間違っています：P1X"},
        {"S200,()", "エラー", "拡張ボタン指定が間違っています：S200,()"},
        {"P1000", "エラー", "スプライト番号1000は0～999です。"},
        {"C998-1000", "エラー", "スプライト番号1000は0～999です。"},
        {"M1234567890123,0,0", "エラー", "スプライト番号1234567890123は0～999です。"},
        {"P1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
    };
    for (const BadSpecCase& c : cases) {
        SCOPED_TRACE(c.spec);
        const FatalReport report = ExpectFatal([&] { ExecButtonSpec(c.spec); });
        EXPECT_EQ(report.caption, c.caption);
        EXPECT_EQ(report.text.substr(0, report.text.find("\n\n")), c.message);
    }
}

TEST_F(ButtonTableTest, EighteenDigitsAreStillANumber) {
    const std::string spec = "123456789012345678,";
    size_t position = 0;
    // The parser moves the position past the digits and stops on the comma at index 18. Called
    // again there it finds no digit, returns 0 and stays put, so a caller has to step over
    // separators itself.
    EXPECT_EQ(ParseButtonNumber(position, spec), 123456789012345678);
    EXPECT_EQ(position, 18u);
    EXPECT_EQ(ParseButtonNumber(position, spec), 0);
    EXPECT_EQ(position, 18u);
}

TEST_F(ButtonTableTest, TheTableHoldsTwoHundredFiftySixButtons) {
    for (int i = 0; i < kMaxTableButtons; ++i) AddButton(i, "", "", "");
    EXPECT_EQ(Buttons().count, kMaxTableButtons);
    const FatalReport report = ExpectFatal([] { AddButton(256, "", "", ""); });
    EXPECT_EQ(report.text.substr(0, report.text.find("\n\n")), "ボタンが多すぎます。");
    EXPECT_EQ(Buttons().count, kMaxTableButtons);
}

// Button 1 (sprite 1) lies under button 2 (sprite 2), whose left half is transparent.
TEST_F(ButtonTableTest, TheLaterButtonWinsUnlessItIsTransparentThere) {
    MakeSprite(1, 0, 0, 40, 20);
    MakeSprite(2, 10, 0, 20, 20, 1, true);
    AddButton(1, "", "", "");
    AddButton(2, "", "", "");
    // Results are indexes in the order of adding, with -1 for no button. Sprite 2 covers x 10 to
    // 29 and is transparent from 10 to 19, yet at x 12 it still wins until the transparent hit is
    // switched on below.
    EXPECT_EQ(SpriteButtonHitTest(12, 5), 1);
    EXPECT_EQ(SpriteButtonHitTest(25, 5), 1);
    EXPECT_EQ(SpriteButtonHitTest(35, 5), 0);
    EXPECT_EQ(SpriteButtonHitTest(-1, -1), -1);
    SetButtonTransparentHit();
    EXPECT_EQ(SpriteButtonHitTest(12, 5), 0);
    EXPECT_EQ(SpriteButtonHitTest(25, 5), 1);
    // Clearing must also drop the transparent hit setting, or it would carry over to the next set
    // of buttons.
    ClearButtons();
    EXPECT_FALSE(Buttons().transparentHit);
    EXPECT_EQ(SpriteButtonHitTest(12, 5), -1);
}

TEST_F(ButtonTableTest, AButtonListHoldsFiveHundredElevenButtons) {
    for (size_t i = 0; i < kMaxListButtons; ++i) AppendListButton(ListButton{});
    const FatalReport report = ExpectFatal([] { AppendListButton(ListButton{}); });
    EXPECT_EQ(report.text.substr(0, report.text.find("\n\n")),
              "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
    EXPECT_EQ(ButtonList().defs.entries.size(), kMaxListButtons);
}

struct CutCase {
    const char* label;  // UTF-8
    int64_t secondLineChars;
    const char* firstLine;
};

// Each character meant for the second line counts as two bytes from the end of the CP932 label.
// Two characters off the 10 bytes of あいうえお leave 6, which is あいう; a count beyond the label leaves
// the first line empty, and a negative one cuts nothing.
TEST_F(ButtonTableTest, AWrappedLabelIsCutBetweenCharacters) {
    const CutCase cases[] = {
        {"あいうえお", 2, "あいう"},
        {"aあbい", 1, "aあb"},
        {"aあbい", 2, "a"},  // four bytes back would split あ
        {"あい", 5, ""},
        {"あい", -1, "あい"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string label = platform::Utf8ToCp932(c.label);
        EXPECT_EQ(platform::Cp932ToUtf8(label.substr(0, WrappedLabelCut(label, c.secondLineChars))), c.firstLine);
    }
}

}  // namespace
}  // namespace zent::test
