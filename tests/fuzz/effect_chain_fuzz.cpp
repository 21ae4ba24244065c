// The effects plug-in's command strings: a message as the host's layermessage hands it on
// (layer effects recorded, then run over the screen; "[n]" commands run at once on host
// sprites), or a direct call on a program's own image. The first byte picks the entry, the
// rest is the command text. Every input must run, be refused or end in the plug-in's error
// box; never a crash, a read out of bounds or undefined arithmetic.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "layer/effects/chain.h"
#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/direct_effects.h"
#include "layer/shell/effect_state.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/message_command.h"
#include "layer/shell/plugin_bindings.h"
#include "platform/window/window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int32_t kScreenWidth = 12, kScreenHeight = 9;

// A host sprite as the plug-in reads it: 24-bit rows, bottom row first.
struct HostSprite {
    int32_t cellWidth = 0, height = 0, cellCount = 0;
    bool maskBeside = false;
    std::vector<uint8_t> bits;

    int32_t BitmapWidth() const { return cellWidth * cellCount * (maskBeside ? 2 : 1); }
};

std::map<int, HostSprite>& HostSprites() {
    static std::map<int, HostSprite> sprites;
    return sprites;
}

// Sprite 1: two cells with their masks beside them; sprite 2: one plain cell. Both filled
// with a pattern so that effects have edges and levels to work on.
void PaintHostSprites() {
    HostSprites().clear();
    for (const HostSprite& shape : {HostSprite{5, 4, 2, true, {}}, HostSprite{7, 6, 1, false, {}}}) {
        HostSprite sprite = shape;
        sprite.bits.resize(static_cast<size_t>(zent::kernels::Stride24(sprite.BitmapWidth())) * sprite.height);
        for (size_t i = 0; i < sprite.bits.size(); ++i) sprite.bits[i] = static_cast<uint8_t>(i * 37 + i / 7);
        HostSprites()[static_cast<int>(HostSprites().size()) + 1] = std::move(sprite);
    }
}

int GetSpriteData(int sprite, int* cellWidth, int* height, int* cellCount) {
    const auto found = HostSprites().find(sprite);
    const bool loaded = found != HostSprites().end();
    *cellWidth = loaded ? found->second.cellWidth : 0;
    *height = loaded ? found->second.height : 0;
    *cellCount = loaded ? found->second.cellCount : 0;
    return *cellCount;
}

void GetSpriteDIB(int sprite, DibInfo* out) {
    const auto found = HostSprites().find(sprite);
    if (found == HostSprites().end()) {
        *out = DibInfo{};
        return;
    }
    *out = DibInfo{found->second.BitmapWidth(), found->second.height, 0, found->second.bits.data()};
}

// The game folder holds no pictures: every load finds nothing, as a missing file does.
void AllocDIB(DibInfo* out, const char*) { *out = DibInfo{}; }
void FreeDIB(DibInfo*) {}
void GetWindowSize(int* width, int* height) {
    *width = kScreenWidth;
    *height = kScreenHeight;
}
void* GetWindow() { return nullptr; }
int IgnoreLua(const char*) { return 1; }

void BindFakeHost() {
    zent::morrow::PluginBindings& b = zent::morrow::Bindings();
    b = zent::morrow::PluginBindings{};
    b.getSpriteData = GetSpriteData;
    b.getSpriteDIB = GetSpriteDIB;
    b.allocDIB = AllocDIB;
    b.freeDIB = FreeDIB;
    b.zentGetWindowSize = GetWindowSize;
    b.zentGetWindow = GetWindow;
    b.doString = IgnoreLua;
    b.screenWidth = kScreenWidth;
    b.screenHeight = kScreenHeight;
    b.screenStride = zent::kernels::Stride24(kScreenWidth);
    b.initialized = true;
}

// What the layer hook does each frame: the recorded effects over the composed screen.
void DrawScreen() {
    std::vector<uint8_t> screen(static_cast<size_t>(zent::morrow::Bindings().screenStride) * kScreenHeight);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 11);
    DrawArea area{0, 0, kScreenWidth - 1, kScreenHeight - 1};
    zent::morrow::ApplyEffectChain(screen.data(), &area, nullptr);
}

void DirectCall(const std::string& command) {
    constexpr int32_t width = 6, height = 5;
    std::array<uint8_t, 4 * width * height> pixels;
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 29);
    zent::morrow::RunDirectCall(pixels.data(), width, height, command.c_str());
}

// Numbers of four to nine digits ask for pictures, margins and radii whose cost is the work
// asked for, not a fault; shorter numbers and those too long for an int32 still reach every
// parser. A slash or backslash could make `output` write outside the scratch folder.
bool LeftOut(const std::string& command) {
    if (command.find_first_of("/\\") != std::string::npos) return true;
    size_t run = 0;
    for (size_t i = 0; i <= command.size(); ++i) {
        if (i < command.size() && command[i] >= '0' && command[i] <= '9') {
            ++run;
            continue;
        }
        if (run >= 4 && run <= 9) return true;
        run = 0;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::EnterScratchFolder();
    platform::InitDisplay(true);
    zent::kernels::FillGaussianNoiseField(kScreenWidth, kScreenHeight, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string command(reinterpret_cast<const char*>(data + 1), size - 1);
    if (LeftOut(command)) return 0;
    BindFakeHost();
    zent::morrow::EffectStateRecord() = zent::morrow::EffectStates{};
    zent::morrow::AppendEffectState();
    zent::morrow::AppendEffectState();
    zent::morrow::MemorySprites().clear();
    zent::morrow::Palettes().clear();
    PaintHostSprites();
    if (data[0] & 1) {
        DirectCall(command);
    } else {
        int returnValue = 0;
        zent::morrow::RunMessage(command.c_str(), &returnValue);
        DrawScreen();
        DrawScreen();  // the second pass may take the first one's cached result
    }
    return 0;
}
