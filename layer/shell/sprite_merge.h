// Pasting one 24-bit image over another with their masks: the rule that the merge export, the
// glyph drawing and the `merge` sub-command of Message share.
#pragma once

#include <cstdint>

namespace zent::morrow {

// A 24-bit image in the host's layout: rows bottom first, cells side by side, each cell
// followed by its mask cell when hasMask is set (mask 0 = opaque, first byte only).
struct MergeImage {
    uint8_t* bits = nullptr;
    int32_t stride = 0;
    int32_t cellWidth = 0;
    int32_t height = 0;
    int32_t cellCount = 0;
    bool hasMask = false;
};

// A host sprite as the host hands it out (its own pixels, written in place); false for an empty
// slot.
bool DescribeHostSprite(int sprite, MergeImage& out);

// Buffer column where a cell starts.
inline int32_t CellLeftColumn(const MergeImage& image, int32_t cell) {
    return cell * image.cellWidth * (image.hasMask ? 2 : 1);
}

// One pixel: source colour s (with mask *sourceMask, or none), destination colour d and
// destination mask *destinationMask (none when the destination has no mask), factor f.
void MergePixel(const uint8_t* s, const uint8_t* sourceMask, uint8_t* d, uint8_t* destinationMask, float f);

// Where a width x height block from the top-left of a source cell lands in a destination cell,
// top-down; the parts outside the destination cell are cut off.
struct MergePlacement {
    int32_t destinationCell = 0;
    int32_t sourceCell = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Merges the placed block with factor 1, rows in parallel. Cells outside either image and
// empty images change nothing.
void MergeImages(const MergeImage& destination, const MergeImage& source, const MergePlacement& placement);

}  // namespace zent::morrow
