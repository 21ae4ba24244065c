// Text drawn by the glyph renderer into a host sprite, for Lua.
#include <algorithm>
#include <vector>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/glyph_renderer.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "layer/shell/sprite_merge.h"

namespace zent::morrow {
namespace {

// Larger buffers than any sprite the host makes are a script's mistake, not a picture.
constexpr int64_t kLargestBufferPixels = int64_t{16384} * 16384;

// A masked sprite alternates colour and mask cells. With cells 10 wide, columns 0 to 9 are colour,
// 10 to 19 their mask, and 20 to 29 the next colour cell.
bool IsMaskColumn(const MergeImage& image, int32_t column) {
    return image.hasMask && (column / image.cellWidth) % 2 == 1;
}

}  // namespace

// Clips the top-down buffer to the sprite, whose rows are stored bottom-up. If the sprite cannot
// be described, nothing is drawn.
void DrawGlyphBufferIntoSprite(int32_t sprite, int32_t x, int32_t y, const uint8_t* buffer, int32_t width,
                               int32_t height) {
    MergeImage image;
    if (!DescribeHostSprite(sprite, image)) return;
    const int32_t imageWidth = image.cellWidth * image.cellCount * (image.hasMask ? 2 : 1);
    // Work is split by columns. A part writes its colour column and the mask column one cell
    // further right, and mask columns are skipped as targets, so no two parts write the same
    // pixel.
    kernels::ParallelForWhenWorthIt(0, width - 1, int64_t{height} * 3, [&](int32_t column) {
        const int32_t imageX = x + column;
        if (imageX < 0 || imageX >= imageWidth || IsMaskColumn(image, imageX)) return;
        for (int32_t row = 0; row < height; ++row) {
            const int32_t imageY = y + row;
            if (imageY < 0 || imageY >= image.height) continue;
            const uint8_t* source = buffer + (static_cast<std::size_t>(row) * width + column) * 4;
            uint8_t* target = image.bits + kernels::PixelOffset(imageX, image.height - 1 - imageY, image.stride);
            if (!image.hasMask) {
                // Without a mask there is nowhere to keep opacity, so B, G and R are copied
                // whatever the alpha.
                std::copy_n(source, 3, target);
                continue;
            }
            // The sprite's mask counts the other way round from alpha: 255 in the buffer becomes 0
            // here.
            const uint8_t transparency = static_cast<uint8_t>(255 - source[3]);
            MergePixel(source, &transparency, target, target + kernels::MaskOffset(image.cellWidth), 1.0f);
        }
    });
}

}  // namespace zent::morrow

// Returns the two margins from DrawGlyphText to Lua. A size that is not positive or exceeds the
// limit leaves the sprite untouched and returns 0, 0; failed initialization returns no values.
extern "C" int ZTZTdrawfont(LuaStateHandle L) {
    if (!zent::morrow::EnsureInitialized()) return 0;
    const zent::morrow::PluginBindings& b = zent::morrow::Bindings();
    const int32_t sprite = b.toInteger(L, 1), x = b.toInteger(L, 2), y = b.toInteger(L, 3);
    const int32_t width = b.toInteger(L, 4), height = b.toInteger(L, 5);
    const char* params = b.toString(L, 6);
    std::pair<int32_t, int32_t> margins{0, 0};
    // Widening to 64 bits before multiplying keeps a huge width and height from overflowing past
    // the limit.
    if (width > 0 && height > 0 && int64_t{width} * height <= zent::morrow::kLargestBufferPixels) {
        std::vector<uint8_t> buffer(static_cast<std::size_t>(width) * height * 4, 0);
        margins = zent::morrow::DrawGlyphText(buffer.data(), width, height, params);
        zent::morrow::DrawGlyphBufferIntoSprite(sprite, x, y, buffer.data(), width, height);
    }
    b.pushInteger(L, margins.first);
    b.pushInteger(L, margins.second);
    return 2;
}
