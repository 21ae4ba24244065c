/*
 * Pastes a block of one sprite cell onto another, writing colours and mask bytes straight into the
 * destination's pixels. The Lua export at the end describes source and destination as images,
 * fills a placement with defaults for missing arguments, and hands all three to the merge.
 * Describing comes first because it refuses images whose cells do not fit their buffer. The merge
 * then checks both cell numbers, clips the block to the destination cell and applies one pixel
 * rule per position, rows in parallel.
 */
#include "layer/shell/sprite_merge.h"

#include <algorithm>
#include <cmath>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/lua_arguments.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"

namespace zent::morrow {
namespace {

bool ValidCell(const MergeImage& image, int32_t cell) {
    return image.bits && image.cellWidth > 0 && image.height > 0 && cell >= 0 && cell < image.cellCount;
}

// Colour and mask of the source with the factor applied; the source's transparency after the
// factor is t, its coverage a.
void MergeMaskedPixel(const uint8_t* s, uint8_t ms, uint8_t* d, uint8_t* md, float f) {
    // The mask is transparency, so 255 - ms is coverage: with f = 1 and ms = 55, t is 55 and a is
    // 200 / 255, about 0.78.
    const float t = 255.0f - f * static_cast<float>(255 - ms);
    const float a = f * static_cast<float>(255 - ms) / 255.0f;
    if (t >= 255.0f) return;
    const uint8_t destinationMask = md ? *md : 0;
    // A fully transparent destination has no colour to mix in, and a fully covering source hides
    // what was there, so both take the source colour unscaled.
    if (destinationMask == 255 || t <= 0.0f) {
        std::copy(s, s + 3, d);
        if (md) *md = kernels::TruncToByte(t);
        return;
    }
    // The old colour counts by its own coverage and by what the source lets through: 200 over an
    // opaque 100 with a = 0.78 gives about 156.9 + 21.6, stored as 178.
    const float kept = static_cast<float>(255 - destinationMask) / 255.0f * (1.0f - a);
    for (int c = 0; c < 3; ++c)
        d[c] = kernels::TruncToByte(static_cast<float>(s[c]) * a + static_cast<float>(d[c]) * kept);
    // A value above 0 proves that md is not null, since a missing mask reads as 0. Transparencies
    // multiply: 102 and 55 give about 22.
    if (destinationMask > 0) *md = kernels::TruncToByte(static_cast<float>(destinationMask) * t / 255.0f);
}

}  // namespace

bool DescribeHostSprite(int sprite, MergeImage& out) {
    int cellWidth = 0, height = 0, cellCount = 0;
    HostGetSpriteData(sprite, &cellWidth, &height, &cellCount);
    DibInfo info{};
    HostGetSpriteDIB(sprite, &info);
    if (info.width <= 0 || !info.bits || cellWidth <= 0 || height <= 0 || height > info.height) return false;
    out.bits = static_cast<uint8_t*>(info.bits);
    out.stride = kernels::Stride24(info.width);
    out.cellWidth = cellWidth;
    out.height = height;
    out.cellCount = cellCount;
    // Mask cells are recognised only by the doubled width: 4 cells of 32 columns are masked at
    // width 256, unmasked at 128.
    out.hasMask = info.width == cellCount * cellWidth * 2;
    // A cell count the buffer cannot hold would lead past the rows.
    return CellLeftColumn(out, cellCount) <= info.width;
}

void MergePixel(const uint8_t* s, const uint8_t* sourceMask, uint8_t* d, uint8_t* destinationMask, float f) {
    if (sourceMask) {
        MergeMaskedPixel(s, *sourceMask, d, destinationMask, f);
        return;
    }
    const float keep = 1.0f - std::fabs(f);
    for (int c = 0; c < 3; ++c)
        d[c] = kernels::TruncToByte(static_cast<float>(d[c]) * keep + static_cast<float>(s[c]) * f);
    if (destinationMask) *destinationMask = kernels::TruncToByte(static_cast<float>(*destinationMask) * keep);
}

void MergeImages(const MergeImage& destination, const MergeImage& source, const MergePlacement& placement) {
    if (!ValidCell(destination, placement.destinationCell) || !ValidCell(source, placement.sourceCell)) return;
    const int32_t width = std::min(placement.width, source.cellWidth);
    const int32_t height = std::min(placement.height, source.height);
    // Block columns and rows (top-down) that land inside the destination cell.
    const int32_t firstColumn = std::max(0, -placement.x);
    // In a 32-wide cell, a 20-wide block at x = 20 keeps columns 0 to 11; at x = -5 it keeps
    // columns 5 to 19.
    const int32_t lastColumn = std::min(width, destination.cellWidth - placement.x) - 1;
    const int32_t firstRow = std::max(0, -placement.y);
    const int32_t lastRow = std::min(height, destination.height - placement.y) - 1;
    if (firstColumn > lastColumn) return;
    const int32_t sourceLeft = CellLeftColumn(source, placement.sourceCell);
    const int32_t destinationLeft = CellLeftColumn(destination, placement.destinationCell) + placement.x;
    const int64_t rowBytes = (int64_t{lastColumn} - firstColumn + 1) * 3;
    kernels::ParallelForWhenWorthIt(firstRow, lastRow, rowBytes, [&](int32_t row) {
        // Placement rows count from the top, stored rows from the bottom: in a 40-row cell, y = 5
        // puts block row 0 in stored row 34.
        const int32_t sourceRow = source.height - 1 - row;
        const int32_t destinationRow = destination.height - 1 - (placement.y + row);
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            const uint8_t* s = source.bits + kernels::PixelOffset(sourceLeft + column, sourceRow, source.stride);
            uint8_t* d = destination.bits +
                         kernels::PixelOffset(destinationLeft + column, destinationRow, destination.stride);
            MergePixel(s, source.hasMask ? s + kernels::MaskOffset(source.cellWidth) : nullptr, d,
                       destination.hasMask ? d + kernels::MaskOffset(destination.cellWidth) : nullptr, 1.0f);
        }
    });
}

namespace {

// The source of a merge: a host sprite number, or the name of a memory sprite.
bool DescribeMergeSource(LuaStateHandle L, MergeImage& out) {
    const PluginBindings& b = Bindings();
    // By the value's own type: the string '5' names the memory sprite "5", not host sprite 5.
    const int type = b.type(L, 2);
    if (type == ZL_TNUMBER) return DescribeHostSprite(b.toInteger(L, 2), out);
    if (type != ZL_TSTRING) return false;
    const auto entry = MemorySprites().find(TextArgument(L, 2));
    if (entry == MemorySprites().end()) return false;
    MemorySprite& sprite = entry->second;
    // Points into the entry's own pixel vector without copying, so the entry must not be resized
    // or removed while the image is in use.
    out = {sprite.pixels.data(), sprite.stride, sprite.cellWidth, sprite.height, sprite.cellCount, sprite.hasMask};
    // Entries come from several writers: the rows must hold every cell.
    return sprite.cellWidth > 0 && sprite.height > 0 && sprite.stride >= sprite.PixelWidth() * 3 &&
           sprite.pixels.size() >= static_cast<std::size_t>(sprite.stride) * sprite.height;
}

}  // namespace
}  // namespace zent::morrow

// Lua arguments are destination sprite, source, x, y, destination cell, source cell, width and
// height; only the last four may be left out.
extern "C" int ZTZTweakmerge(LuaStateHandle L) {
    using namespace zent::morrow;
    if (!EnsureInitialized()) return 0;
    const PluginBindings& b = Bindings();
    MergeImage source, destination;
    if (!DescribeMergeSource(L, source) || !DescribeHostSprite(b.toInteger(L, 1), destination)) return 0;
    MergePlacement placement;
    placement.x = b.toInteger(L, 3);
    placement.y = b.toInteger(L, 4);
    placement.destinationCell = OptionalInteger(L, 5, 0);
    placement.sourceCell = OptionalInteger(L, 6, 0);
    placement.width = OptionalInteger(L, 7, source.cellWidth);
    placement.height = OptionalInteger(L, 8, source.height);
    MergeImages(destination, source, placement);
    return 0;
}
