#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "layer/shell/direct_effects.h"
#include "layer/shell/streaming_loader.h"
#include "tests/morrow/effect_test_host.h"

namespace zent::morrow {
namespace {

using testing::LuaLog;
using testing::MakeSprite;

class DirectEffectsTest : public testing::EffectHostTest {
 protected:
  void TearDown() override {
    EndStreaming();
    EffectHostTest::TearDown();
  }
  static const std::string kWholeScreen;
};

const std::string DirectEffectsTest::kWholeScreen = "ZTInvalidate(0,0,8,4)";

TEST_F(DirectEffectsTest, BindRedrawsTheScreenOnlyWhenTheCommandAsksForIt) {
  EXPECT_TRUE(RunBoundCommand("blur"));  // a layer command: the host should redraw
  ASSERT_FALSE(LuaLog().empty());
  EXPECT_EQ(LuaLog().back(), kWholeScreen);

  LuaLog().clear();
  MakeSprite(5, 2, 2, 1, false, 10, 20, 30);
  EXPECT_FALSE(RunBoundCommand("[5]invert"));  // a sprite command redraws the sprite itself
  EXPECT_EQ(std::count(LuaLog().begin(), LuaLog().end(), kWholeScreen), 0);
  EXPECT_EQ(testing::Sprites()[5].At(0, 0)[0], 245);

  EXPECT_FALSE(RunBoundCommand(std::nullopt));  // no argument: the last command again
  EXPECT_EQ(testing::Sprites()[5].At(0, 0)[0], 10);
}

TEST_F(DirectEffectsTest, BindInWorkingModeWaitsForTheWorker) {
  MakeSprite(5, 2, 2, 1, false, 10, 20, 30);
  SetStreamWorking(true);
  EXPECT_FALSE(RunBoundCommand("[5]invert"));
  EXPECT_EQ(testing::Sprites()[5].At(0, 0)[0], 10);
  EXPECT_TRUE(LuaLog().empty());

  StartStreaming(std::nullopt);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PollStreamWorking()) ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
  EXPECT_EQ(testing::Sprites()[5].At(0, 0)[0], 245);
  EXPECT_TRUE(LuaLog().empty());  // its texts wait for the end of the batch
  EndStreaming();
  EXPECT_FALSE(LuaLog().empty());
}

// The caller's image, B, G, R, A per pixel, top row first.
using Image = std::vector<uint8_t>;

TEST_F(DirectEffectsTest, EmptyCommandHandsTheImageBackUnchanged) {
  Image pixels{10, 20, 30, 255};
  RunDirectCall(pixels.data(), 1, 1, "");
  EXPECT_EQ(pixels, (Image{10, 20, 30, 255}));
  const DirectCallBuffer& work = EffectStateRecord().directCall;
  EXPECT_EQ(work.cellWidth, 1);
  EXPECT_EQ(work.height, 1);
  EXPECT_EQ(work.bits[3], 0);  // opaque: mask 0 beside the colour
  for (const std::string& text : LuaLog()) {  // the caller's buffer is no sprite to redraw
    EXPECT_EQ(text.find("ZTInvalidate"), std::string::npos) << text;
  }
}

TEST_F(DirectEffectsTest, WorkImageIsBottomUpWithTheMaskBeside) {
  // Two rows: top pixel (1, 2, 3) transparent, bottom pixel (4, 5, 6) half transparent.
  Image pixels{1, 2, 3, 0, 4, 5, 6, 128};
  RunDirectCall(pixels.data(), 1, 2, "");
  const uint8_t* work = EffectStateRecord().directCall.bits;
  const int stride = 8;  // 6 bytes made up to 8
  EXPECT_EQ((std::array<int, 4>{work[0], work[1], work[2], work[3]}), (std::array<int, 4>{4, 5, 6, 127}));
  EXPECT_EQ((std::array<int, 4>{work[stride], work[stride + 1], work[stride + 2], work[stride + 3]}),
            (std::array<int, 4>{1, 2, 3, 255}));
  EXPECT_EQ(pixels, (Image{1, 2, 3, 0, 4, 5, 6, 128}));
}

TEST_F(DirectEffectsTest, EffectChangesTheCallersPixelsInPlace) {
  // invert turns every colour byte v into 255 - v and leaves the alpha alone.
  Image pixels{0, 100, 255, 255, 7, 8, 9, 40,  //
               50, 60, 70, 0, 200, 201, 202, 255};
  RunDirectCall(pixels.data(), 2, 2, "invert");
  EXPECT_EQ(pixels, (Image{255, 155, 0, 255, 248, 247, 246, 40,  //
                           205, 195, 185, 0, 55, 54, 53, 255}));
}

TEST_F(DirectEffectsTest, SizesBelowOneLeaveThePixelsAlone) {
  Image pixels{1, 2, 3, 4};
  for (const auto& size : {std::array<int, 2>{0, 1}, {1, 0}, {-3, 1}, {1 << 30, 1}}) {
    RunDirectCall(pixels.data(), size[0], size[1], "invert");
    EXPECT_EQ(pixels, (Image{1, 2, 3, 4})) << size[0] << " x " << size[1];
  }
}

}  // namespace
}  // namespace zent::morrow
