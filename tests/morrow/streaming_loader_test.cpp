#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "layer/shell/direct_effects.h"
#include "layer/shell/message_command.h"
#include "layer/shell/streaming_loader.h"
#include "tests/morrow/effect_test_host.h"
#include "tests/morrow/morrow_fixture.h"

namespace zent::morrow {
namespace {

using testing::LuaLog;
using testing::MakeSprite;

// Images the stand-in host loads, by file name: 24-bit rows whose pixel (x, row) holds the
// column in B and G and the row in R, so every byte tells where it came from.
struct FakeImages {
  std::map<std::string, std::pair<int32_t, int32_t>> sizes;
  int freed = 0;
  std::set<std::thread::id> hostThreads;  // the threads that called the host or ran Lua
  std::mutex lock;
};

FakeImages& Images() {
  static FakeImages images;
  return images;
}

void NoteHostThread() {
  std::lock_guard<std::mutex> hold(Images().lock);
  Images().hostThreads.insert(std::this_thread::get_id());
}

void FakeAllocDIB(DibInfo* out, const char* spec) {
  NoteHostThread();
  *out = DibInfo{};
  const auto found = Images().sizes.find(spec);
  if (found == Images().sizes.end()) return;
  const auto [width, height] = found->second;
  const int32_t stride = kernels::Stride24(width);
  auto* bits = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(stride) * height, 1));
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = bits + row * stride + 3 * x;
      p[0] = static_cast<uint8_t>(x & 0xFF);
      p[1] = static_cast<uint8_t>(x >> 8);
      p[2] = static_cast<uint8_t>(row);
    }
  }
  *out = DibInfo{width, height, 0, bits};
}

void FakeFreeDIB(DibInfo* info) {
  NoteHostThread();
  std::free(info->bits);
  ++Images().freed;
}

int CaptureLuaOnThread(const char* chunk) {
  NoteHostThread();
  return testing::CaptureLua(chunk);
}

class StreamTest : public testing::EffectHostTest {
 protected:
  void SetUp() override {
    EffectHostTest::SetUp();
    Bindings().allocDIB = FakeAllocDIB;
    Bindings().freeDIB = FakeFreeDIB;
    Bindings().doString = CaptureLuaOnThread;
    Images().sizes.clear();
    Images().freed = 0;
    Images().hostThreads.clear();
  }

  void TearDown() override {
    EndStreaming();
    RunDeferredLua();  // texts left over without a worker must not leak into the next test
    EffectHostTest::TearDown();
  }

  // What a script does while a batch runs: polls until working mode ends (bounded, so a
  // fault fails the test instead of hanging it).
  static void PollUntilIdle() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (PollStreamWorking()) {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the batch never finished";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static std::string LoadText(int sprite, const std::string& file) {
    return "ZTSpLoad(" + std::to_string(sprite) + ",[========[" + file + "]========]);";
  }

  static int Count(const std::string& text) {
    return static_cast<int>(std::count(LuaLog().begin(), LuaLog().end(), text));
  }
};

TEST_F(StreamTest, BatchRunsOnMainThreadStepsAndHoldsLuaBackUntilTheEnd) {
  // The Lua texts of the command when run directly, for comparison.
  MakeSprite(5, 2, 2, 1, false, 10, 20, 30);
  int returnValue = 0;
  RunMessage("[5]invert", &returnValue);
  const std::vector<std::string> directTexts = LuaLog();
  ASSERT_FALSE(directTexts.empty());
  MakeSprite(5, 2, 2, 1, false, 10, 20, 30);
  LuaLog().clear();
  Images().hostThreads.clear();

  StartStreaming(true);
  QueueStreamLoad(kStreamLoadKind, {12, "bg\\a.png", 1});
  EXPECT_FALSE(RunBoundCommand("[5]invert"));  // queued, not run
  PollUntilIdle();

  // The load ran at once; the command changed the pixels but its texts wait.
  EXPECT_EQ(LuaLog(), std::vector<std::string>{LoadText(12, "bg\\a.png")});
  EXPECT_EQ(testing::Sprites()[5].At(0, 0)[0], 245);
  EXPECT_EQ(testing::Sprites()[5].At(1, 1)[2], 225);
  EXPECT_TRUE(StreamWorkerRunning());

  EndStreaming();
  std::vector<std::string> expected{LoadText(12, "bg\\a.png")};
  expected.insert(expected.end(), directTexts.begin(), directTexts.end());
  EXPECT_EQ(LuaLog(), expected);
  EXPECT_FALSE(StreamWorkerRunning());
  EXPECT_EQ(Images().hostThreads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(StreamTest, MemoryLoadPairsEachColourCellWithItsMask) {
  Images().sizes["three.png"] = {600, 2};  // colour 300 | mask 300
  StartStreaming(true);
  QueueStreamLoad(kStreamLoadMemoryKind, {12, "three.png", 3});
  PollUntilIdle();

  ASSERT_EQ(MemorySprites().count("sp12"), 1u);
  const MemorySprite& sprite = MemorySprites().at("sp12");
  EXPECT_EQ(sprite.cellWidth, 100);
  EXPECT_EQ(sprite.height, 2);
  EXPECT_EQ(sprite.cellCount, 3);
  EXPECT_EQ(sprite.alpha, 255);
  EXPECT_TRUE(sprite.hasMask);
  EXPECT_EQ(sprite.stride, kernels::Stride24(600));
  ASSERT_EQ(sprite.pixels.size(), static_cast<std::size_t>(sprite.stride) * 2 + 1);
  EXPECT_EQ(Images().freed, 1);

  const struct {
    int to, from;
  } columns[] = {{0, 0},     {99, 99},   {100, 300}, {199, 399},  // cell 0 colour, mask
                 {200, 100}, {299, 199}, {300, 400}, {399, 499},  // cell 1
                 {400, 200}, {500, 500}, {599, 599}};             // cell 2
  for (int row = 0; row < 2; ++row) {
    for (const auto& c : columns) {
      const uint8_t* p = sprite.pixels.data() + row * sprite.stride + 3 * c.to;
      EXPECT_EQ(p[0] | p[1] << 8, c.from) << "column " << c.to << " row " << row;
      EXPECT_EQ(p[2], row);
    }
  }
}

TEST_F(StreamTest, MemoryLoadOfOneCellKeepsTheRowsAndBadLoadsLeaveTheEntry) {
  Images().sizes["one.png"] = {5, 3};
  MemorySprites()["sp4"].cellWidth = 77;  // what a failed load must leave alone
  StartStreaming(true);
  QueueStreamLoad(kStreamLoadMemoryKind, {3, "one.png", 0});  // no cells reads as one
  QueueStreamLoad(kStreamLoadMemoryKind, {4, "missing.png", 1});
  QueueStreamLoad(kStreamLoadMemoryKind, {4, "one.png", 3});  // cells narrower than a pixel
  PollUntilIdle();

  const MemorySprite& one = MemorySprites().at("sp3");
  EXPECT_EQ(one.cellWidth, 2);
  EXPECT_EQ(one.cellCount, 1);
  const uint8_t* lastRow = one.pixels.data() + 2 * one.stride;
  EXPECT_EQ(lastRow[3 * 4], 4);  // column 4, stored row 2, where the file had it
  EXPECT_EQ(lastRow[3 * 4 + 2], 2);
  EXPECT_EQ(MemorySprites().at("sp4").cellWidth, 77);
  EXPECT_EQ(Images().freed, 2);  // every image that loaded goes back
}

TEST_F(StreamTest, RequestsWaitForTheWorkerAndWorkingModeFollowsTheCalls) {
  QueueStreamLoad(kStreamLoadKind, {1, "early.png", 1});
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_FALSE(PollStreamWorking());
  EXPECT_EQ(Count(LoadText(1, "early.png")), 0);

  StartStreaming(true);
  // The worker cannot finish the request before this thread runs its step, which a poll
  // would do: the flag is read without one.
  EXPECT_TRUE(IsStreamWorking());
  PollUntilIdle();  // falls back to idle after the last request, before the end
  EXPECT_EQ(Count(LoadText(1, "early.png")), 1);

  StartStreaming(true);  // a second start keeps the one worker and only sets the flag
  EXPECT_TRUE(PollStreamWorking());
  StartStreaming(std::nullopt);
  EXPECT_TRUE(PollStreamWorking());
  StartStreaming(false);
  EXPECT_FALSE(PollStreamWorking());
}

TEST_F(StreamTest, EndDropsWhatIsStillQueuedButRunsTheHeldBackTexts) {
  SetStreamWorking(true);
  RunLuaDeferrable("first");
  RunLuaDeferrable("second");
  StartStreaming(true);
  // Without polling, at most the request the worker has taken runs, at the end.
  for (int sprite = 1; sprite <= 5; ++sprite) QueueStreamLoad(kStreamLoadKind, {sprite, "x.png", 1});
  EndStreaming();
  EXPECT_FALSE(PollStreamWorking());
  int loads = 0;
  for (int sprite = 1; sprite <= 5; ++sprite) loads += Count(LoadText(sprite, "x.png"));
  EXPECT_LE(loads, 1);
  EXPECT_EQ(Count(LoadText(5, "x.png")), 0);
  const auto first = std::find(LuaLog().begin(), LuaLog().end(), "first");
  ASSERT_NE(first, LuaLog().end());
  EXPECT_EQ(*std::next(first), "second");

  // A new batch starts with an empty queue.
  LuaLog().clear();
  StartStreaming(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_FALSE(PollStreamWorking() && !LuaLog().empty());
  EXPECT_TRUE(LuaLog().empty());
}

TEST_F(StreamTest, EndWithoutWorkerLeavesHeldBackTextsQueued) {
  SetStreamWorking(true);
  RunLuaDeferrable("held");
  EndStreaming();
  EXPECT_TRUE(LuaLog().empty());
  EXPECT_TRUE(IsStreamWorking());
}

TEST_F(StreamTest, FileNameThatClosesTheLongBracketIsNotLoaded) {
  StartStreaming(true);
  QueueStreamLoad(kStreamLoadKind, {2, "a]========]os.exit()--", 1});
  QueueStreamLoad(kStreamLoadKind, {3, "b.png", 1});
  PollUntilIdle();
  EXPECT_EQ(LuaLog(), std::vector<std::string>{LoadText(3, "b.png")});
}

}  // namespace
}  // namespace zent::morrow

namespace zent::test {
namespace {

// The exports as a game script uses them, on the real host and Lua bridge.
class StreamExportsTest : public MorrowTest {
protected:
    void SetUp() override {
        MorrowTest::SetUp();
        const struct {
            const char* name;
            LuaHostFunction function;
        } exports[] = {{"ZTZTmorrow_stream", ZTZTmorrow_stream},
                       {"ZTZTmorrow_stream_spload", ZTZTmorrow_stream_spload},
                       {"ZTZTmorrow_stream_spload_b", ZTZTmorrow_stream_spload_b},
                       {"ZTZTmorrow_stream_isworking", ZTZTmorrow_stream_isworking},
                       {"ZTZTmorrow_stream_end", ZTZTmorrow_stream_end},
                       {"ZTZTmorrow_bind", ZTZTmorrow_bind}};
        for (const auto& e : exports) LuaEntries().registerFunction(e.name, e.function);
        folder_ = std::string("stream-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
    }
    void TearDown() override {
        morrow::EndStreaming();
        std::filesystem::remove_all(folder_);
        morrow::MemorySprites().clear();
        MorrowTest::TearDown();
    }
    std::string folder_;
};

TEST_F(StreamExportsTest, ScriptBatchLoadsSpritesAndRunsItsCommandAtTheEnd) {
    // Two cells of 1 x 1: colour, colour, mask, mask.
    const std::vector<uint8_t> rgb{1, 2, 3, 4, 5, 6, 7, 7, 7, 9, 9, 9};
    const std::string path = folder_ + "/two.png";
    ASSERT_NE(stbi_write_png(path.c_str(), 4, 1, 3, rgb.data(), 12), 0);
    Lua("ZTZTsprite = {[3] = {effect = ''}}"
        "ZTZTmorrow_stream(1)"
        "ZTZTmorrow_stream_spload_b(7, '" + path + "', 2)"
        "ZTZTmorrow_stream_spload(3, '" + path + "')"
        "zt_bound = ZTZTmorrow_bind('[3]invert', 'ignored')"
        "while ZTZTmorrow_stream_isworking() do end "
        "zt_effect_before_end = ZTZTsprite[3].effect "
        "ZTZTmorrow_stream_end()");
    EXPECT_EQ(LuaValue("zt_bound"), "false");
    EXPECT_EQ(LuaValue("zt_effect_before_end"), "");
    EXPECT_NE(LuaValue("ZTZTsprite[3].effect").find("invert"), std::string::npos);

    const morrow::MemorySprite& sprite = morrow::MemorySprites().at("sp7");
    EXPECT_EQ((std::array{sprite.cellWidth, sprite.cellCount}), (std::array{1, 2}));
    const uint8_t* row = sprite.pixels.data();
    // B, G, R of stored columns: cell 0 colour, cell 0 mask, cell 1 colour, cell 1 mask.
    EXPECT_EQ((std::array<int, 4>{row[2], row[5], row[8], row[11]}), (std::array<int, 4>{1, 7, 4, 9}));

    int cellWidth = 0, height = 0, cells = 0;
    GetSpriteData(3, &cellWidth, &height, &cells);
    EXPECT_EQ((std::array{cellWidth, height}), (std::array{4, 1}));
    EXPECT_EQ(Pixel(Sprites().surfaces[3], 0, 0), 0xFEFDFCu);  // 1, 2, 3 inverted by the command
}

}  // namespace
}  // namespace zent::test
