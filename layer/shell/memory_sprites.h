// Images the effects plug-in keeps for itself under names beginning with "@" (blend sources,
// patterns, masks, saved sprites, streamed loads), the colour palettes of the `pallet` effect,
// and the resampling copy every image copy of the plug-in goes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zent::morrow {

// 32-bit FNV-1a over the bytes of a name.
struct NameHash {
    std::size_t operator()(std::string_view name) const;
};

struct MemorySprite {
    int32_t cellWidth = 0;  // colour part of one cell
    int32_t height = 0;
    int32_t cellCount = 0;
    int32_t x = 0;  // where `load` puts the host sprite again
    int32_t y = 0;
    int32_t alpha = 0;
    // 24-bit rows, bottom row first: stride x height bytes and one spare byte.
    std::vector<uint8_t> pixels;
    bool hasMask = false;  // each cell followed by its mask cell
    int32_t stride = 0;

    int32_t PixelWidth() const { return cellWidth * cellCount * (hasMask ? 2 : 1); }
};

struct Palette {
    int32_t count = 0;
    int32_t red[256] = {};
    int32_t green[256] = {};
    int32_t blue[256] = {};
};

// Replacing an entry drops its old pixels with it.
using MemorySpriteMap = std::unordered_map<std::string, MemorySprite, NameHash>;
using PaletteMap = std::unordered_map<std::string, Palette, NameHash>;

MemorySpriteMap& MemorySprites();
PaletteMap& Palettes();

// The pictures the plug-in makes at a script's asking (memory copies, written pictures, host
// sprites it has the host make afresh, the text buffer of `font`) are no wider and no higher
// than the host's largest picture: beyond that a command fails as one with a malformed size
// does, before it takes the memory or asks the host for it. Throws std::length_error for a
// picture with a longer side; `width` leaves out the mask columns, except for a blank picture
// the host makes from an image tag, whose whole width the host holds to that limit.
void CheckPictureSize(int64_t width, int64_t height);

// Allocates the pixel block of stride x height + 1 bytes for the sprite's size; throws as
// CheckPictureSize does for a sprite larger than the largest picture.
void AllocateMemorySpritePixels(MemorySprite& sprite);

// The entries of one folder (no recursion) as full paths in code page 932, in the order the
// file system lists them; empty when the folder is missing or not a folder.
struct FolderListing {
    bool ok = false;
    std::vector<std::string> paths;
};
FolderListing ScanPngFolder(const std::string& cp932Folder);

// Copies a pixel block of 3 or 4 bytes a pixel between two buffers whose rows are padded to 4
// bytes and stored in the same order; different sizes are resampled bilinearly.
void ResizePixels(uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, const uint8_t* source,
                  int32_t sourceWidth, int32_t sourceHeight, int32_t bytesPerPixel);

}  // namespace zent::morrow
