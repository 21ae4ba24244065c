// A stand-in host for the effect command tests: a few sprites held by the test, and every Lua
// text the plug-in runs written down in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "layer/effects/chain.h"
#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/effect_state.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/window/window.h"

namespace zent::morrow::testing {

struct FakeSprite {
  int32_t cellWidth = 0;
  int32_t height = 0;
  int32_t cellCount = 1;
  bool mask = false;
  std::vector<uint8_t> bits;

  int32_t BitmapWidth() const { return cellWidth * cellCount * (mask ? 2 : 1); }
  int32_t Stride() const { return kernels::Stride24(BitmapWidth()); }
  // Column x of the whole bitmap, row y counted from the top of the picture.
  uint8_t* At(int32_t x, int32_t y) {
    return bits.data() + kernels::PixelOffset(x, height - 1 - y, Stride());
  }
};

inline std::map<int, FakeSprite>& Sprites() {
  static std::map<int, FakeSprite> sprites;
  return sprites;
}

inline std::vector<std::string>& LuaLog() {
  static std::vector<std::string> log;
  return log;
}

// A sprite whose every colour pixel is (b, g, r) and every mask pixel `maskValue`.
inline FakeSprite& MakeSprite(int number, int32_t cellWidth, int32_t height, int32_t cellCount,
                              bool mask, uint8_t b, uint8_t g, uint8_t r, uint8_t maskValue = 0) {
  FakeSprite& sprite = Sprites()[number];
  sprite = FakeSprite{cellWidth, height, cellCount, mask, {}};
  sprite.bits.assign(static_cast<std::size_t>(sprite.Stride()) * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < sprite.BitmapWidth(); ++x) {
      uint8_t* p = sprite.At(x, y);
      const bool maskColumn = mask && (x / cellWidth) % 2 == 1;
      p[0] = maskColumn ? maskValue : b;
      p[1] = maskColumn ? maskValue : g;
      p[2] = maskColumn ? maskValue : r;
    }
  }
  return sprite;
}

inline int FakeGetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount) {
  auto found = Sprites().find(sprite);
  const bool loaded = found != Sprites().end();
  *cellWidth = loaded ? found->second.cellWidth : 0;
  *height = loaded ? found->second.height : 0;
  *cellCount = loaded ? found->second.cellCount : 0;
  return *cellCount;
}

inline void FakeGetSpriteDIB(int sprite, DibInfo* out) {
  auto found = Sprites().find(sprite);
  if (found == Sprites().end()) {
    out->width = 0;
    return;
  }
  *out = DibInfo{found->second.BitmapWidth(), found->second.height, 0, found->second.bits.data()};
}

// Plays the host's part of a sprite re-creation: a white canvas of the asked size.
inline void RecreateLikeTheHost(const std::string& chunk) {
  static const std::regex load(R"(^ZTSpLoad\((\d+),':([ac])/(\d+);>(\d+),(\d+),#ffffff'\);$)");
  std::smatch fields;
  if (!std::regex_search(chunk, fields, load)) return;
  const bool mask = fields[2].str() == "a";
  const int32_t cells = std::stoi(fields[3].str());
  const int32_t width = std::stoi(fields[4].str()) / cells / (mask ? 2 : 1);
  MakeSprite(std::stoi(fields[1].str()), width, std::stoi(fields[5].str()), cells, mask, 255, 255, 255);
}

inline int CaptureLua(const char* chunk) {
  LuaLog().push_back(chunk);
  RecreateLikeTheHost(chunk);
  return 1;
}

// A bound plug-in on an 8 x 4 screen with the sprite pass's state 0 and layer state 1.
class EffectHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::InitDisplay(true); }

  void SetUp() override {
    PluginBindings& b = Bindings();
    b = PluginBindings{};
    b.getSpriteData = FakeGetSpriteData;
    b.getSpriteDIB = FakeGetSpriteDIB;
    b.doString = CaptureLua;
    b.screenWidth = 8;
    b.screenHeight = 4;
    b.screenStride = kernels::Stride24(8);
    EffectStateRecord() = EffectStates{};
    AppendEffectState();
    AppendEffectState();
    Sprites().clear();
    LuaLog().clear();
    MemorySprites().clear();
    SetStreamWorking(false);
  }

  void TearDown() override {
    Bindings() = PluginBindings{};
    MemorySprites().clear();
    SetStreamWorking(false);
  }

  // Appends an effect slot to state 0, the scratch state of sprite runs.
  static void Record(const std::string& name, const std::string& args = "", float strength = 1.0f) {
    EffectStateRecord().states[0].Append(EffectSlot{name, strength, args, -1});
  }

  // One fresh run of state 0 over one cell of a sprite, as a one-cell command runs it.
  static void Run(FakeSprite& sprite, int32_t cell = 0, int32_t target = 5) {
    const int32_t left = kernels::CellLeft(cell, sprite.cellWidth, sprite.mask);
    DrawArea area{left, 0, left + sprite.cellWidth - 1, sprite.height - 1};
    EffectContext context;
    context.target = target;
    context.maskBeside = sprite.mask;
    context.cellWidth = sprite.cellWidth;
    context.height = sprite.height;
    context.cellCount = sprite.cellCount;
    context.cell = context.firstCell = context.lastCell = cell;
    context.stride = sprite.Stride();
    context.firstRun = true;
    ApplyEffectChain(sprite.bits.data(), &area, &context);
  }
};

}  // namespace zent::morrow::testing
