/*
 * Tests Message, which splits a text at semicolons into commands, each a name with an optional
 * strength in brackets and optional arguments after '@'. Without a sprite prefix the commands are
 * recorded as slots in layer state 1, and "[!n]" picks another state after resetting it. With a
 * "[n]" prefix they are applied at once to the pixels of sprite n. The tests look at the state,
 * the fake sprites, the memory sprites and the Lua log, where the order of entries matters. A
 * result of 1 goes with work on a layer state, while 0 comes from failures and from sprite
 * commands alike.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <string>
#include <vector>

#include "layer/shell/message_command.h"
#include "platform/system/files.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::FakeSprite;
using testing::LuaLog;
using testing::MakeSprite;
using testing::Sprites;

class MessageTest : public testing::EffectHostTest {
 protected:
  int Send(const std::string& text) { return Message(text.c_str(), &returnValue, nullptr); }
  SpriteEffectState& State(int i) { return EffectStateRecord().states[i]; }
  bool Logged(const std::string& text) const {
    return std::find(LuaLog().begin(), LuaLog().end(), text) != LuaLog().end();
  }
  // Starts at a value that Message is not expected to give, so a test can see when it was left
  // alone. Otherwise -1 means that commands were read and -2 that there were none.
  int returnValue = 77;
};

// Both calls empty the list; only the state's active flag turns the result from 0 into 1.
TEST_F(MessageTest, EmptyTextEmptiesEveryListAndRedrawsOnlyWithAnActiveState) {
  State(1).Append({"blur", 1.0f, "", -1});
  EXPECT_EQ(Send(""), 0);
  EXPECT_EQ(State(1).usedCount, 0);
  State(1).active = true;
  EXPECT_EQ(Send(""), 1);
  EXPECT_EQ(returnValue, 77);
}

// Unlike an empty text, separators alone leave the recorded effects in place.
TEST_F(MessageTest, SemicolonsOnlyHoldNoCommand) {
  State(1).Append({"blur", 1.0f, "", -1});
  EXPECT_EQ(Send(";;;"), 0);
  EXPECT_EQ(returnValue, -2);
  EXPECT_EQ(State(1).usedCount, 1);
}

struct ItemCase {
  const char* text;
  const char* name;
  float strength;
  const char* args;
};

class MessageItemTest : public MessageTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(MessageItemTest, RecordsOneSlotInLayerStateOne) {
  const ItemCase& c = GetParam();
  EXPECT_EQ(Send(c.text), 1);
  EXPECT_EQ(returnValue, -1);
  ASSERT_EQ(State(1).usedCount, 1);
  const EffectSlot& slot = State(1).slots[0];
  EXPECT_EQ(slot.name, c.name);
  EXPECT_FLOAT_EQ(slot.strength, c.strength);
  EXPECT_EQ(slot.args, c.args);
  // A cell of -1 stands for all cells.
  EXPECT_EQ(slot.cell, -1);
  EXPECT_TRUE(EffectStateRecord().chainReady);
}

// The strength is a percentage stored as a fraction, so 50 becomes 0.5, and it is 1 when left out.
// Spaces before the name go, but those after the arguments stay ("120 "). Text behind the bracket
// counts as arguments even without '@', and a bracket that is never closed becomes arguments
// itself, leaving the strength at 1.
INSTANTIATE_TEST_SUITE_P(Items, MessageItemTest,
                         ::testing::Values(ItemCase{"blur", "blur", 1.0f, ""},
                                           ItemCase{"blur(50) @3", "blur", 0.5f, "3"},
                                           ItemCase{"  gamma@120 ", "gamma", 1.0f, "120 "},
                                           ItemCase{"invert(-20)x", "invert", -0.2f, "x"},
                                           ItemCase{"font@a;", "font", 1.0f, "a"},
                                           ItemCase{"blur(x", "blur", 1.0f, "(x"}));

TEST_F(MessageTest, CommandsBuildTheEffectTextAndItsMirror) {
  State(1).spriteNumber = 3;
  Send("blur(50)@2;invert");
  // The commands are joined without their semicolon, and each one is also sent to the Lua mirror
  // as its own entry.
  EXPECT_EQ(State(1).effectText, "blur(50)@2invert");
  EXPECT_EQ(LuaLog(), (std::vector<std::string>{AppendCommandText(3, "blur(50)@2"),
                                               AppendCommandText(3, "invert")}));
  // A new message replaces the text and slots of the one before; nothing accumulates.
  Send("gamma@50");
  EXPECT_EQ(State(1).effectText, "gamma@50");
  EXPECT_EQ(State(1).usedCount, 1);
}

TEST_F(MessageTest, OnlyTheFirst255ItemsAreRecorded) {
  std::string text;
  // One more than the list takes: the 256th item is dropped and the first 255 stay.
  for (int i = 0; i < 256; ++i) text += "invert;";
  Send(text);
  EXPECT_EQ(State(1).usedCount, 255);
}

TEST_F(MessageTest, BangPrefixResetsTheNamedLayerState) {
  // Adds state 2, which makes it the last one and so the target of the out-of-range number 9.
  AppendEffectState();
  State(1).Append({"blur", 1.0f, "", -1});
  State(2).spriteNumber = 8;
  State(2).Append({"blur", 1.0f, "", -1});
  EXPECT_EQ(Send("[!9]invert"), 1);  // beyond the last state: the last one
  EXPECT_EQ(State(1).usedCount, 1);
  ASSERT_EQ(State(2).usedCount, 1);
  EXPECT_EQ(State(2).slots[0].name, "invert");
  // The mirror is told of the reset first, with the sprite number that the state carried.
  EXPECT_EQ(LuaLog().front(), ClearMirrorText(MirrorReset::kLayerReset, 8));
}

TEST_F(MessageTest, BadStrengthReportsTheWholeMessage) {
  // The valid command in front does not save the message: the result is 0 and the log holds the
  // full text, not just the bad part.
  EXPECT_EQ(Send("invert;blur(-)"), 0);
  EXPECT_EQ(LuaLog().back(), ParseErrorText("invert;blur(-)"));
}

TEST_F(MessageTest, SpritePrefixAppliesAtOnceToEveryCell) {
  FakeSprite& sprite = MakeSprite(5, 2, 2, 2, false, 0, 0, 0);
  EXPECT_EQ(Send("[5]invert"), 0);
  EXPECT_EQ(returnValue, -1);
  // Two cells of two pixels lie side by side, so columns 0 to 3 cross both of them.
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(sprite.At(x, 0)[0], 255);
  EXPECT_EQ(LuaLog(), (std::vector<std::string>{ClearMirrorText(MirrorReset::kFirstSpritePrefix, -1),
                                               AppendTargetText(5, -1),
                                               AppendAppliedEffectText(5, "invert", 1.0f, ""),
                                               RedrawSpriteText(5)}));
  // Effects for a sprite are used up at once and leave no slot behind.
  EXPECT_EQ(State(0).usedCount, 0);
}

TEST_F(MessageTest, CellInThePrefixOrByCommandLimitsTheEffects) {
  FakeSprite& sprite = MakeSprite(5, 1, 1, 3, false, 0, 0, 0);
  Send("[5,2]invert");
  EXPECT_EQ(sprite.At(0, 0)[0], 0);
  EXPECT_EQ(sprite.At(2, 0)[0], 255);
  // The cells start at 0, 0 and 255 after the first message. Half an inversion brings all three to
  // 127, since 127.5 is cut. The cell command then limits what follows to cell 1, where 255 - 127
  // gives 128.
  Send("[5]invert(50);cell@1;invert");
  EXPECT_EQ(sprite.At(0, 0)[0], 127);
  EXPECT_EQ(sprite.At(1, 0)[0], 128);  // 127 inverted
  EXPECT_EQ(sprite.At(2, 0)[0], 127);
}

TEST_F(MessageTest, AreaUsedOnASpriteIsUndoneOnItsMirror) {
  MakeSprite(5, 2, 2, 1, false, 0, 0, 0);
  Send("[5]area@1;invert");
  // The area is reset in the mirror after the effects, as the last entry, so it does not outlast
  // the message.
  EXPECT_EQ(LuaLog().back(), AppendAreaInitText(5));
}

TEST_F(MessageTest, SecondTargetTakesItsOwnEffects) {
  FakeSprite& five = MakeSprite(5, 1, 1, 1, false, 0, 0, 0);
  FakeSprite& six = MakeSprite(6, 1, 1, 1, false, 0, 0, 0);
  Send("[5]invert;[6]invert(50)");
  EXPECT_EQ(five.At(0, 0)[0], 255);
  EXPECT_EQ(six.At(0, 0)[0], 127);
}

TEST_F(MessageTest, UnloadedTargetDropsTheRestOfThePass) {
  FakeSprite& five = MakeSprite(5, 1, 1, 1, false, 0, 0, 0);
  // Sprite 6 is never made, and the commands for the loaded sprite 5 behind it are skipped as
  // well.
  Send("[6]invert;[5]invert");
  EXPECT_EQ(five.At(0, 0)[0], 0);
}

TEST_F(MessageTest, FailingSubCommandReportsItsSlot) {
  MakeSprite(5, 1, 1, 1, false, 0, 0, 0);
  EXPECT_EQ(Send("[5]cell(20)@x"), 0);
  // The report names the failing command with its strength as a fraction: 20 appears as 0.2.
  EXPECT_EQ(LuaLog().back(), SpriteErrorText("cell", 0.2f, "x"));
}

TEST_F(MessageTest, SaveKeepsACopyUnderTheTargetsNumberOrAName) {
  MakeSprite(5, 2, 2, 1, true, 1, 2, 3, 40);
  // The inversion runs first, so the copies hold its result. The first save has no name and uses
  // the sprite's number as its key. In "save@@half,1" the first '@' starts the arguments and the
  // second belongs to the name; the width of 1 brings the height from 2 down to 1.
  Send("[5]invert;save;save@@half,1");
  ASSERT_EQ(MemorySprites().count("5"), 1u);
  const MemorySprite& copy = MemorySprites().at("5");
  EXPECT_EQ(copy.cellWidth, 2);
  EXPECT_TRUE(copy.hasMask);
  EXPECT_EQ(copy.pixels[0], 254);
  // The mask follows the row's two colour pixels, so it starts at byte 6. It keeps 40, as invert
  // changes colours only.
  EXPECT_EQ(copy.pixels[6], 40);
  // Without a given position the copy is placed just beyond the right edge of the screen.
  EXPECT_EQ(copy.x, Bindings().screenWidth + 1);
  const MemorySprite& half = MemorySprites().at("@half");
  EXPECT_EQ(half.cellWidth, 1);
  EXPECT_EQ(half.height, 1);
  EXPECT_TRUE(Logged(AppendSaveText(5, "save", "@half,1")));
  Send("[5]clear@@half");
  EXPECT_EQ(MemorySprites().count("@half"), 0u);
}

// A side beyond the largest, or sides each within it whose picture would be larger than the
// host's largest bitmap: the command fails before any memory is taken for it.
TEST_F(MessageTest, OversizedCopyFailsAsASpriteError) {
  const struct {
    std::string name, args;
  } cases[] = {
      {"save", "@big,70000"}, {"save", "@big,60000,60000"}, {"output", "big,60000,60000"}, {"output", "big,50000"},
  };
  for (const auto& c : cases) {
    MakeSprite(5, 2, 2, 1, false, 0, 0, 0);
    // Sprite and log start afresh for each case, so the last entry below belongs to this command.
    // 60000 x 60000 pixels at 3 bytes would come to 10.8 thousand million bytes.
    LuaLog().clear();
    Send("[5]" + c.name + "@" + c.args);
    EXPECT_EQ(MemorySprites().count("@big"), 0u) << c.args;
    EXPECT_FALSE(platform::FileExists("big.png")) << c.args;
    ASSERT_FALSE(LuaLog().empty()) << c.args;
    EXPECT_EQ(LuaLog().back(), SpriteErrorText(c.name, 1.0f, c.args));
  }
}

TEST_F(MessageTest, LoadRecreatesTheTargetFromAMemorySprite) {
  MakeSprite(5, 2, 2, 1, false, 10, 20, 30);
  // The empty width and height fields keep the size; 4, 5 and 6 are stored with the copy and
  // return in the move when it is loaded.
  Send("[5]save@@keep,,,4,5,6");
  // Replaced by a smaller black sprite, so the size and colour found at the end can only come from
  // the memory sprite.
  MakeSprite(5, 1, 1, 1, false, 0, 0, 0);
  Send("[5]loadh@@keep");
  EXPECT_TRUE(Logged(RecreateSpriteText(5, 1, 2, 2, false)));
  EXPECT_TRUE(Logged(HideSpriteText(5)));
  EXPECT_TRUE(Logged(MoveSpriteText(5, 4, 5, 6)));
  const FakeSprite& loaded = Sprites().at(5);
  EXPECT_EQ(loaded.cellWidth, 2);
  EXPECT_EQ(loaded.bits[2], 30);
}

TEST_F(MessageTest, CropKeepsTheRectangleWhereItWasOnTheScreen) {
  FakeSprite& sprite = MakeSprite(5, 3, 3, 1, false, 0, 0, 0);
  sprite.At(1, 1)[0] = 99;
  // The rectangle begins at (1, 1) and the sprite stood at (10, 20), so the result moves to (11,
  // 21). Its width of 4 is two colour columns plus two mask columns.
  Send("[5]crop@self,1,1,2,2,10,20,255");  // the source field comes first
  EXPECT_TRUE(Logged(RecreateSpriteText(5, 1, 4, 2, true)));
  EXPECT_TRUE(Logged(MoveSpriteText(5, 11, 21, 255)));
  FakeSprite& cropped = Sprites().at(5);
  EXPECT_EQ(cropped.At(0, 0)[0], 99);
  EXPECT_EQ(cropped.At(2, 0)[0], 0);  // the new mask: opaque where the old image had none
}

TEST_F(MessageTest, ExpandAddsTheMarginsAroundTheCell) {
  FakeSprite& sprite = MakeSprite(5, 2, 1, 1, false, 0, 0, 0);
  sprite.At(1, 0)[0] = 99;
  Send("[5]expandh@,1,2");  // left and right 1, top and bottom 2
  // The cell becomes 2 + 1 + 1 = 4 wide, doubled to 8 for the mask, and 1 + 2 + 2 = 5 high. The
  // old pixel (1, 0) therefore moves to (2, 2).
  EXPECT_TRUE(Logged(RecreateSpriteText(5, 1, 8, 5, true)));
  EXPECT_TRUE(Logged(HideSpriteText(5)));
  EXPECT_EQ(Sprites().at(5).At(2, 2)[0], 99);
}

TEST_F(MessageTest, MergeInPlaceWeighsTheSourceByTheStrength) {
  FakeSprite& target = MakeSprite(5, 2, 1, 1, false, 100, 100, 100);
  MakeSprite(7, 2, 1, 1, false, 200, 200, 200);
  // The source starts at column 1, so column 0 stays at 100. Column 1 goes half way from 100 to
  // 200, and the source's second column falls outside and is cut.
  Send("[5]mergew(50)@!7,1,0");
  EXPECT_EQ(target.At(0, 0)[0], 100);
  EXPECT_EQ(target.At(1, 0)[0], 150);
  EXPECT_EQ(LuaLog().back(), AppendTargetText(5, -1));  // no canvas was made
}

TEST_F(MessageTest, MergeGrowsTheCanvasWhereTheSourceReachesBeyondIt) {
  MakeSprite(5, 2, 1, 1, false, 100, 100, 100);
  MakeSprite(7, 2, 1, 1, false, 200, 200, 200);
  Send("[5]merge@!7,-1,0");
  // Starting one column to the left widens the cell from 2 to 3, or 6 with its mask. The source
  // covers columns 0 and 1, and the target's old column 1 is now column 2.
  EXPECT_TRUE(Logged(RecreateSpriteText(5, 1, 6, 1, true)));
  FakeSprite& grown = Sprites().at(5);
  EXPECT_EQ(grown.At(0, 0)[0], 200);
  EXPECT_EQ(grown.At(1, 0)[0], 200);
  EXPECT_EQ(grown.At(2, 0)[0], 100);
}

TEST_F(MessageTest, OutputWritesTheCellAsPngAtTheAskedSize) {
  MakeSprite(5, 4, 2, 1, false, 0, 0, 200);
  // "50p" is a percentage of the cell's size: 4 x 2 becomes 2 x 1. The sprite has no mask, hence
  // three channels in the file.
  Send("[5]output@shot,50p");
  int width = 0;
  int height = 0;
  int channels = 0;
  const std::string path = platform::PathForWriting("shot.png");
  ASSERT_NE(stbi_info(path.c_str(), &width, &height, &channels), 0);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(channels, 3);
  platform::RemoveFile("shot.png");
}

}  // namespace
}  // namespace zent::morrow
