/*
 * Checks how the chain walks its slots, on sprites and on the screen. For a sprite, RunCell builds
 * the draw area and context for one cell, runs state 0 and returns the context, which a test
 * passes on to the next cell or to a later flush. For the screen, Draw passes a null context, and
 * the layer states from index 1 take turns, one per call. The chain does nothing until chainReady
 * is set, so the fixture's SetUp sets it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer/effects/chain.h"
#include "layer/shell/message_command.h"
#include "tests/kernels/kernel_threads_environment.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::FakeSprite;
using testing::LuaLog;
using testing::MakeSprite;

// Records into state 0 and runs it over sprites. The expected pixels follow from simple effects,
// mostly invert, where 0 becomes 255.
class ChainTest : public testing::EffectHostTest {
 protected:
  void SetUp() override {
    EffectHostTest::SetUp();
    EffectStateRecord().chainReady = true;
  }

  void Record(SpriteEffectState& state, const std::string& name, float strength = 1.0f,
              const std::string& args = "") {
    state.Append(EffectSlot{name, strength, args, -1});
  }
  SpriteEffectState& Scratch() { return EffectStateRecord().states[0]; }

  // Runs state 0 over one cell of the sprite as a fresh command would.
  EffectContext RunCell(FakeSprite& sprite, int32_t cell, int32_t firstCell, int32_t lastCell,
                        bool firstRun = true, EffectContext carried = {}) {
    // With masks, each cell is followed by a mask block of the same width: cell 1 of a 2-wide
    // sprite starts at column 4, without masks at column 2. The area below names its last column
    // and row, not the ones after them.
    const int32_t left = kernels::CellLeft(cell, sprite.cellWidth, sprite.mask);
    DrawArea area{left, 0, left + sprite.cellWidth - 1, sprite.height - 1};
    // The carried context is copied first and the fields below overwrite the cell's own data, so
    // what survives is what the chain left there, such as the area margins and the snapshot flag.
    EffectContext context = carried;
    context.target = 5;
    context.maskBeside = sprite.mask;
    context.cellWidth = sprite.cellWidth;
    context.height = sprite.height;
    context.cellCount = sprite.cellCount;
    context.cell = cell;
    context.firstCell = firstCell;
    context.lastCell = lastCell;
    context.stride = sprite.Stride();
    context.firstRun = firstRun;
    ApplyEffectChain(sprite.bits.data(), &area, &context);
    return context;
  }
};

// The first invert takes 100 to 155, the second stops at 127.5, cut to 127. In the other order the
// half step would give 127 and the full invert 128, so the value also proves the order.
TEST_F(ChainTest, EffectsRunInOrderEachWithItsStrength) {
  FakeSprite& sprite = MakeSprite(5, 4, 2, 1, false, 100, 100, 100);
  Record(Scratch(), "invert");
  Record(Scratch(), "invert", 0.5f);  // halfway between 155 and its inverse 100
  RunCell(sprite, 0, 0, 0);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(sprite.At(x, y)[0], 127) << x << "," << y;
  }
}

TEST_F(ChainTest, AreaLimitsTheFollowingEffectsAndIsHandedBack) {
  FakeSprite& sprite = MakeSprite(5, 4, 3, 1, false, 10, 20, 30);
  Record(Scratch(), "area", 1.0f, "1,0,2,1");
  Record(Scratch(), "invert");
  const EffectContext after = RunCell(sprite, 0, 0, 0);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y <= 1;
      EXPECT_EQ(sprite.At(x, y)[2], inside ? 225 : 30) << x << "," << y;
    }
  }
  EXPECT_TRUE(after.areaUsed);
  // Margins count from the cell's own sides: column 1 leaves one column on the left, and column 2
  // of a 4-wide cell leaves 4 - 1 - 2 = 1 on the right.
  EXPECT_EQ(after.areaLeftMargin, 1);
  EXPECT_EQ(after.areaRightMargin, 1);
  EXPECT_EQ(after.areaTop, 1);  // stored rows: the picture's rows 0..1 are rows 2..1
  EXPECT_EQ(after.areaBottom, 2);
}

// Right and bottom lie before left and top. The picture is large enough to hold 5 to 10 both ways,
// so a chain that swapped the corners would change row 10, the row checked here.
TEST_F(ChainTest, EmptyAreaActsOnNothing) {
  FakeSprite& sprite = MakeSprite(5, 12, 12, 1, false, 10, 20, 30);
  Record(Scratch(), "area", 1.0f, "10,10,5,5");
  Record(Scratch(), "invert");
  RunCell(sprite, 0, 0, 0);
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(sprite.At(x, 10)[0], 10);
}

TEST_F(ChainTest, MaskProtectsUntilAreaInit) {
  FakeSprite& sprite = MakeSprite(5, 4, 2, 1, false, 0, 0, 0);
  Record(Scratch(), "addmask", 1.0f, "0,0,1,0");
  Record(Scratch(), "invert");
  Record(Scratch(), "areainit");
  Record(Scratch(), "invert");
  const EffectContext after = RunCell(sprite, 0, 0, 0);
  EXPECT_EQ(sprite.At(0, 0)[0], 255);  // protected from the first invert only
  EXPECT_EQ(sprite.At(1, 0)[0], 255);
  // Free pixels go through both inverts, 0 to 255 and back to 0. Protected ones take only the
  // second and stop at 255.
  EXPECT_EQ(sprite.At(2, 0)[0], 0);
  EXPECT_EQ(sprite.At(3, 1)[0], 0);
  EXPECT_FALSE(after.areaUsed);
}

// The pixels one command protects are free again for the next, whatever the pictures' sizes:
// a small picture between two large ones does not leave the large one's mask half cleared.
TEST_F(ChainTest, AFreshCommandFindsNoPixelProtectedByAnEarlierOne) {
  FakeSprite& large = MakeSprite(5, 8, 4, 1, false, 0, 0, 0);
  Record(Scratch(), "addmask", 1.0f, "0,0,7,3");
  RunCell(large, 0, 0, 0);
  // Without this the addmask slot would run again and protect the small picture too.
  Scratch().ClearSlots();
  Record(Scratch(), "invert");
  FakeSprite& small = MakeSprite(6, 2, 1, 1, false, 0, 0, 0);
  RunCell(small, 0, 0, 0);
  EXPECT_EQ(small.At(1, 0)[0], 255);
  // A leftover mark from the first run would keep its pixel at 0, so every pixel of the large
  // picture is checked.
  RunCell(large, 0, 0, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(large.At(x, y)[0], 255) << x << "," << y;
}

// Names are matched with their case: if "Invert" were accepted, column 1 would be inverted twice
// and end at 0. Skipped names also leave the area in force, so column 0 stays as it was.
TEST_F(ChainTest, UnknownNamesAreSkippedAndTheChainGoesOn) {
  FakeSprite& sprite = MakeSprite(5, 2, 2, 1, false, 0, 0, 0);
  Record(Scratch(), "area", 1.0f, "1,0,1,1");
  Record(Scratch(), "Invert");
  Record(Scratch(), "nosuch");
  Record(Scratch(), "invert");
  RunCell(sprite, 0, 0, 0);
  EXPECT_EQ(sprite.At(0, 0)[0], 0);
  EXPECT_EQ(sprite.At(1, 0)[0], 255);
}

TEST_F(ChainTest, BlurInsideAnAreaSamplesNoFurtherThanItsRightEdge) {
  FakeSprite& sprite = MakeSprite(5, 4, 1, 1, false, 0, 0, 0);
  sprite.At(1, 0)[0] = 90;
  sprite.At(3, 0)[0] = 90;
  Record(Scratch(), "area", 1.0f, "1,0,2,0");
  Record(Scratch(), "nosuch");
  Record(Scratch(), "blur", 1.0f, "1 and the rest");
  RunCell(sprite, 0, 0, 0);
  EXPECT_EQ(sprite.At(0, 0)[0], 0);
  // Column 0 is outside the area but still sampled: (0 + 90 + 0) / 3 = 30. The limit holds on the
  // right side only.
  EXPECT_EQ(sprite.At(1, 0)[0], 30);
  // (90 + 0) / 2 = 45; with column 3 it would be (90 + 0 + 90) / 3 = 60.
  EXPECT_EQ(sprite.At(2, 0)[0], 45);  // column 3 lies beyond the area
  EXPECT_EQ(sprite.At(3, 0)[0], 90);
}

TEST_F(ChainTest, BadArgumentShowsTheConversionErrorAndTheNextSlotRuns) {
  FakeSprite& sprite = MakeSprite(5, 2, 1, 1, false, 0, 0, 0);
  Record(Scratch(), "gamma", 1.0f, "");
  Record(Scratch(), "areacolor", 1.0f, ",20");
  Record(Scratch(), "invert");
  ::testing::internal::CaptureStderr();
  RunCell(sprite, 0, 0, 0);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  // The message names the conversion that threw. Only that word is looked for, since the rest of
  // the text depends on the standard library.
  EXPECT_NE(shown.find("stoi"), std::string::npos) << shown;
  EXPECT_EQ(sprite.At(0, 0)[0], 255);
}

TEST_F(ChainTest, OnlyTheGivenCellChangesAndMaskColumnsStay) {
  // Three 2-wide cells with masks make 12 columns: 0 and 1 are cell 0, 2 and 3 its mask, 4 and 5
  // cell 1. The masks hold 77, so an invert that strayed into one would show.
  FakeSprite& sprite = MakeSprite(5, 2, 2, 3, true, 0, 0, 0, 77);
  Record(Scratch(), "invert");
  RunCell(sprite, 1, 1, 1);
  for (int32_t x = 0; x < sprite.BitmapWidth(); ++x) {
    const bool colourOfCell1 = x >= 4 && x < 6;
    const bool maskColumn = (x / 2) % 2 == 1;
    EXPECT_EQ(sprite.At(x, 1)[0], colourOfCell1 ? 255 : (maskColumn ? 77 : 0)) << x;
  }
}

TEST_F(ChainTest, SpriteRunRecordsEachSlotInLuaOnceForTheFirstCell) {
  FakeSprite& sprite = MakeSprite(5, 2, 2, 3, false, 0, 0, 0);
  Record(Scratch(), "invert", 0.5f, "x");
  EffectContext carried;
  // One command over three cells, each taking the context of the one before. The log must grow by
  // one line per slot, not one per cell.
  for (int32_t cell = 0; cell < 3; ++cell) carried = RunCell(sprite, cell, 0, 2, true, carried);
  ASSERT_EQ(LuaLog().size(), 1u);
  EXPECT_EQ(LuaLog()[0], AppendAppliedEffectText(5, "invert", 0.5f, "x"));
}

TEST_F(ChainTest, FreshRunSnapshotsForBlendsBeforeTheMacroHeadOnly) {
  FakeSprite& sprite = MakeSprite(5, 1, 1, 2, false, 0, 0, 0);
  Record(Scratch(), "invert");
  Record(Scratch(), "absrevble");
  EffectContext first = RunCell(sprite, 0, 0, 1);
  EXPECT_TRUE(first.snapshotTaken);  // held until the command's last cell
  // Cell 1 is the last of the range 0 to 1, so the snapshot passed in through first is released
  // here.
  EXPECT_FALSE(RunCell(sprite, 1, 0, 1, true, first).snapshotTaken);

  Scratch().ClearSlots();
  // The blend now comes after the macro head, where it no longer counts towards taking a snapshot.
  Record(Scratch(), "macrohead");
  Record(Scratch(), "ble");
  EXPECT_FALSE(RunCell(sprite, 0, 0, 1).snapshotTaken);
}

TEST_F(ChainTest, LaterFlushResumesTheAreaOfTheFirst) {
  FakeSprite& sprite = MakeSprite(5, 4, 2, 1, false, 0, 0, 0);
  Record(Scratch(), "area", 1.0f, "2");
  const EffectContext first = RunCell(sprite, 0, 0, 0);
  Scratch().ClearSlots();
  Record(Scratch(), "invert");
  // With firstRun false and the first context carried in, the invert keeps to the area from column
  // 2 to the right edge, though no area slot is left in the state. A fresh run would invert column
  // 1 as well.
  RunCell(sprite, 0, 0, 0, false, first);
  EXPECT_EQ(sprite.At(1, 0)[0], 0);
  EXPECT_EQ(sprite.At(2, 1)[0], 255);
}

TEST_F(ChainTest, NothingRunsBeforeTheFirstMessage) {
  EffectStateRecord().chainReady = false;
  FakeSprite& sprite = MakeSprite(5, 2, 2, 1, false, 0, 0, 0);
  Record(Scratch(), "invert");
  RunCell(sprite, 0, 0, 0);
  EXPECT_EQ(sprite.At(0, 0)[0], 0);
}

// Adds layer states so that indices 1 to 3 can be used, and a screen filled with 40, which a full
// invert turns into 215.
class LayerChainTest : public ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    AppendEffectState();
    AppendEffectState();
    screen.assign(static_cast<std::size_t>(Bindings().screenStride) * Bindings().screenHeight, 40);
  }
  SpriteEffectState& Layer(int i) { return EffectStateRecord().states[i]; }
  void Draw() {
    DrawArea area{0, 0, 8, 4};
    ApplyEffectChain(screen.data(), &area, nullptr);
  }
  std::vector<uint8_t> screen;
};

TEST_F(LayerChainTest, OnlyTheScratchStateLeavesTheScreenAlone) {
  EffectStateRecord().states.resize(1);
  Record(Scratch(), "invert");
  Draw();
  EXPECT_EQ(screen[0], 40);
}

TEST_F(LayerChainTest, ActiveStatesTakeTurnsAndInactiveOnesAreSkipped) {
  for (int i : {1, 2, 3}) {
    Layer(i).active = i != 2;
    Record(Layer(i), "invert");
    Layer(i).effectText = "invert";
  }
  std::vector<int32_t> handled;
  for (int call = 0; call < 4; ++call) {
    // Read before each draw, so it is the layer that draw is about to handle. After 3 the turn
    // goes back to 1, because state 0 belongs to sprites.
    handled.push_back(EffectStateRecord().layerStateIndex);
    Draw();
  }
  EXPECT_EQ(handled, (std::vector<int32_t>{1, 3, 1, 3}));
}

TEST_F(LayerChainTest, AListThatShrankStartsAgainFromTheFirstLayer) {
  Layer(1).active = true;
  Record(Layer(1), "invert");
  // The index is left pointing past the two remaining states. The draw must check it against the
  // list before use and start again at 1.
  EffectStateRecord().layerStateIndex = 3;
  EffectStateRecord().states.resize(2);
  Draw();
  EXPECT_EQ(screen[0], 215);
}

TEST_F(LayerChainTest, LayerMessageReachesTheScreenThroughDraw) {
  Layer(1).active = true;
  int returnValue = 0;
  // The text after @ gives the area's corners, and the 50 in brackets a strength of one half: 40
  // goes halfway to 215, 127.5, cut to 127.
  EXPECT_EQ(Message("area@0,0,3,3;invert(50)", &returnValue, nullptr), 1);
  Draw();
  EXPECT_EQ(screen[0], 127);  // bottom left: row 3 of the picture, column 0
  // Column 4 is the first one past the area's right edge.
  EXPECT_EQ(screen[kernels::PixelOffset(4, 3, Bindings().screenStride)], 40);
}

TEST_F(LayerChainTest, UnchangedTextAndPixelsGiveTheCachedResult) {
  Layer(1).active = true;
  Record(Layer(1), "invert");
  // Record fills the slots but not this text, which together with the input pixels decides whether
  // the cached result still holds.
  Layer(1).effectText = "invert";
  const std::vector<uint8_t> input = screen;
  Draw();
  EXPECT_EQ(screen[0], 215);
  Layer(1).cachedResult.assign(Layer(1).cachedResult.size(), 9);  // shows where the result came from
  // Each draw writes its result over the screen, so the input has to be restored before the next,
  // or the pixels would count as changed.
  screen = input;
  Draw();
  EXPECT_EQ(screen[0], 9);
  screen = input;
  // A single different byte is enough to drop the cache. Byte 0 is still 40, so a fresh run gives
  // 215 there and not the planted 9.
  screen[5] = 41;  // changed pixels run the chain again
  Draw();
  EXPECT_EQ(screen[0], 215);
}

// One registration for the whole program.
[[maybe_unused]] ::testing::Environment* const kKernelThreads =
    ::testing::AddGlobalTestEnvironment(new zent::kernels::testing::KernelThreadsEnvironment);

}  // namespace
}  // namespace zent::morrow
