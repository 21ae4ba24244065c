// Small Lua-callable questions about host sprites, and the switch that asks the window to stop
// and resume painting.
#include <array>
#include <cstdint>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/lua_arguments.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "layer/shell/redraw_switch.h"

namespace zent::morrow {
namespace {

// The zeroed record matters: a slot for which nothing is filled in keeps width 0 and counts as not
// loaded.
bool SpriteLoaded(int sprite) {
    DibInfo info{};
    HostGetSpriteDIB(sprite, &info);
    return info.width >= 1;
}

// The -1 coordinates lie outside every cell, so a call without arguments gets opacity 0.
struct PixelQuery {
    int sprite = -1;
    int x = -1;
    int y = -1;
    int cell = 0;
};

// 255 - the mask byte of the pixel; 255 for a sprite without mask cells; 0 outside the cell.
int Opacity(const PixelQuery& q) {
    int cellWidth = 0, height = 0, cellCount = 0;
    HostGetSpriteData(q.sprite, &cellWidth, &height, &cellCount);
    const int row = height - q.y - 1;  // stored bottom row first
    if (cellWidth < 1 || q.x < 0 || row < 0 || q.x >= cellWidth || row >= height || q.cell < 0 ||
        q.cell > cellCount - 1)
        return 0;
    DibInfo info{};
    HostGetSpriteDIB(q.sprite, &info);
    if (info.width < 1 || !info.bits || row >= info.height) return 0;
    if (info.width != cellWidth * cellCount * 2) return 255;
    // Each cell is followed by its mask, so the mask of cell k starts at 2k + 1 cell widths: with
    // cell width 32, cell 1 and x = 5, this is column 101.
    const int column = (2 * q.cell + 1) * cellWidth + q.x;
    const auto* bits = static_cast<const uint8_t*>(info.bits);
    return 255 - bits[kernels::PixelOffset(column, row, kernels::Stride24(info.width))];
}

}  // namespace
}  // namespace zent::morrow

using zent::morrow::Bindings;

// Every argument is checked, each a sprite number.
extern "C" int ZTZTspexist(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    bool all = true;
    // Stops at the first sprite that is not loaded. With no arguments the loop body never runs and
    // the answer is true.
    for (int i = 1, count = Bindings().getTop(L); i <= count && all; ++i)
        all = zent::morrow::SpriteLoaded(Bindings().toInteger(L, i));
    Bindings().pushBoolean(L, all);
    return 1;
}

extern "C" int ZTZTgettrans(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    const zent::morrow::PluginBindings& b = Bindings();
    zent::morrow::PixelQuery query;
    const int count = b.getTop(L);
    if (count >= 1) {
        query.sprite = b.toInteger(L, 1);
        query.x = b.toInteger(L, 2);
        query.y = b.toInteger(L, 3);
    }
    if (count > 3) query.cell = b.toInteger(L, 4);
    b.pushInteger(L, zent::morrow::Opacity(query));
    return 1;
}

// The first argument must be a real boolean, otherwise the switch stays as it is. The rectangle is
// read only when all four of its numbers follow; with fewer, the four -1 values stand and the
// whole client area is meant.
extern "C" int ZTZTsetredraw(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    const zent::morrow::PluginBindings& b = Bindings();
    if (!b.isBoolean(L, 1)) return 0;
    std::array<int32_t, 4> rect{-1, -1, -1, -1};
    if (b.getTop(L) >= 5)
        for (int i = 0; i < 4; ++i) rect[static_cast<std::size_t>(i)] = b.toInteger(L, i + 2);
    zent::morrow::SetPainting(b.toBoolean(L, 1) != 0, {rect[0], rect[1], rect[2], rect[3]});
    return 0;
}
