#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/graphics/surfaces/bmp_headers.h"
#include "include/zent/dib_info.h"

namespace zent {

// Pictures from files, archives and plug-ins may be at most this wide and high; the mask
// layout of transparency mode 1 doubles the width of the surface that holds one. Plug-ins
// hold their pictures to the same limit.
constexpr int kMaxImageSide = ZENT_LARGEST_PICTURE_SIDE;
constexpr int kMaxSurfaceWidth = 2 * kMaxImageSide;
constexpr size_t kSurfaceNameSize = 512;

// Transparency modes of a surface.
constexpr int32_t kTransTopLeft = 0;      // the top-left pixel's colour is transparent
constexpr int32_t kTransMaskBeside = 1;   // each cell carries its mask to its right
constexpr int32_t kTransColourKey = 2;    // keyRed/keyGreen/keyBlue, or keyIndex with a palette
constexpr int32_t kTransOpaque = 3;
constexpr int32_t kTransTopRight = 4;     // the top-right pixel's colour is transparent

constexpr int32_t kStillCellDelay = 2147483647;
constexpr int32_t kStringSpriteCellDelay = 268435455;
constexpr int32_t kAnimStill = 3;

// Headers, palette and pixels of one device-independent bitmap. Rows are stored bottom-up,
// each padded to a multiple of 4 bytes, 3-byte B, G, R pixels at 24 bits: plug-ins receive
// this memory as it is.
struct DIBDescriptor {
    BitmapFileHeader fileHeader{};
    BitmapInfoHeader infoHeader{};
    std::unique_ptr<uint8_t[]> headerBlock;  // info header then palette; null = no image
    uint8_t* palette = nullptr;              // 4-byte B, G, R, 0 entries inside headerBlock
    // Pictures loaded from the same image share one pixel buffer, so the pixels are read
    // through `bits` and written only through WritableBits, which gives this descriptor a
    // buffer of its own first.
    const uint8_t* bits = nullptr;
    std::shared_ptr<uint8_t[]> bitmap;  // owns the pixel memory `bits` points to
    bool bitmapShareable = false;       // the loader may hand `bitmap` to other descriptors
    bool untouched = false;             // fresh zero pixels that no one has asked to write yet
    // A descriptor can show another's pixels until one of the two is written (the screen shows
    // the new picture a transition ended with): `bits` then points into the lender's buffer,
    // and `bitmap` keeps the memory the viewer's own copy goes into at its first write.
    DIBDescriptor* lender = nullptr;    // whose pixels `bits` shows
    DIBDescriptor* borrower = nullptr;  // who shows this descriptor's pixels
    // Set while this descriptor is redrawn for its borrower to show again at once: a write
    // need not keep the borrower's old view.
    bool borrowerShowsRedraw = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageBytes = 0;
    int32_t paletteEntries = 0;  // 2, 16, 256 for 1, 4, 8 bits; 0 for 24
};

// A picture the host holds: sprite, background, button, cursor or string sprite. Surfaces sit
// in fixed tables for the whole run and are never copied or moved.
struct DIBSurface {
    DIBSurface() = default;
    DIBSurface(const DIBSurface&) = delete;
    DIBSurface& operator=(const DIBSurface&) = delete;

    char name[kSurfaceNameSize] = {};  // the image tag the picture came from
    uint32_t animStart = 0;            // clock when the current cell began
    int32_t animStep = 1;              // +1 or -1
    int32_t keyRed = 0;
    int32_t keyGreen = 0;
    int32_t keyBlue = 0;
    int32_t keyIndex = 0;
    // The handle that stands for the surface's device context where plug-ins trade one: the
    // surface itself once a loader has run on it; null = no surface.
    DIBSurface* dc = nullptr;
    DIBDescriptor desc;
    int32_t isStringSprite = 0;
    int32_t transMode = kTransOpaque;
    int32_t alpha = -1;  // -1 = full strength, else 0..255
    int32_t cell = 0;
    int32_t cellCount = 1;
    int32_t cellDelay = 0;             // -1 = per-cell delays in cellDelays
    std::vector<int32_t> cellDelays;   // one per cell, or empty
    int32_t animMode = 0;              // at the last cell: 0 wrap, 1 stay, 2 reverse, 3 still
};

// Inline: every row address asks for it.
inline int32_t DibStride(int bitCount, int width) {
    return static_cast<int32_t>((static_cast<int64_t>(bitCount) * width + 31) / 32 * 4);
}
int32_t DefaultPaletteEntries(int bitCount);  // 0 for depths without a palette
// 1, 4, 8 and 24 bits are the depths every drawing routine reads: pictures of other depths are
// widened to 24 bits as they are read.
bool IsSupportedBitCount(int bitCount);

// What the pixels of a new image hold: zero, or nothing yet for a caller that writes every
// byte of them next (or lets the image go), which spares clearing them first.
enum class NewPixels { Zeroed, WrittenWholeNext };

// New image in `desc` with the given header (normalised to a 40-byte, bottom-up header) and up
// to the depth's palette size of 4-byte entries. False, with no image, when the size or depth
// is out of range or memory is short.
bool CreateDIB(DIBDescriptor& desc, const BitmapInfoHeader& header, std::span<const uint8_t> paletteBytes,
               NewPixels pixels = NewPixels::Zeroed);
bool CreateDIB24(DIBDescriptor& desc, int width, int height);
void ReleaseDIB(DIBDescriptor& desc);
// `target` takes `source`'s picture whole, its own let go. A descriptor is moved only this way:
// pictures that showed the pixels of either keep what they showed.
void MovePicture(DIBDescriptor& target, DIBDescriptor&& source);

// Byte offset of picture row y, counted from the top.
inline size_t SurfaceRowAddress(const DIBDescriptor& desc, int y) {
    return static_cast<size_t>(DibStride(desc.infoHeader.bitCount, desc.width)) *
           static_cast<size_t>(desc.height - y - 1);
}

// The pixel memory to write into, made the descriptor's own first (a copy of a buffer other
// descriptors hold, or taken out of the loader's sharing); null without pixels. Pointers from
// it stay good until the descriptor gets other pixels.
uint8_t* WritableBits(DIBDescriptor& desc);
// `viewer`'s pixels become `source`'s, shown without a copy until either of them is written:
// the first write to `viewer` takes a copy, and a write to `source` first gives `viewer` a copy
// of what it showed. False, changing nothing, for pictures of different sizes or depths and
// pictures the loader shares or that already lend or borrow elsewhere.
bool ShowPixelsOf(DIBDescriptor& viewer, DIBDescriptor& source);
// Pictures loaded under the same key with the same pixels keep one buffer: the descriptor
// takes the buffer offered under `key` when its own pixels match it byte for byte, and
// otherwise offers its own under the key.
void SharePixelsByKey(DIBDescriptor& desc, std::string_view key);

// Row y (counted from the top) and the 24-bit pixel (x, y) of a surface's pixel memory.
inline const uint8_t* RowPixels(const DIBSurface& surface, int y) {
    return surface.desc.bits + SurfaceRowAddress(surface.desc, y);
}
inline const uint8_t* PixelAt(const DIBSurface& surface, int x, int y) {
    return RowPixels(surface, y) + 3 * static_cast<size_t>(x);
}
inline uint8_t* WritableRow(DIBSurface& surface, int y) {
    return WritableBits(surface.desc) + SurfaceRowAddress(surface.desc, y);
}
inline uint8_t* WritablePixel(DIBSurface& surface, int x, int y) {
    return WritableRow(surface, y) + 3 * static_cast<size_t>(x);
}

inline bool SurfaceIsLoaded(const DIBSurface& surface) { return surface.desc.headerBlock != nullptr; }
inline bool SurfaceHasPalette(const DIBSurface& surface) { return surface.desc.paletteEntries > 0; }
int SurfaceCellWidth(const DIBSurface& surface);  // halved in mode 1: the visible part of a cell

void SurfaceMakeContext(DIBSurface& surface);
void SurfaceReleaseDIB(DIBSurface& surface);
void SurfaceReset(DIBSurface& surface);
bool SurfaceCreateBlank(DIBSurface& surface, int width, int height);

// Fills [left, right) x [top, bottom) of a 24-bit surface; `colorRef` is 0x00BBGGRR.
void SurfaceFillRect(DIBSurface& surface, uint32_t colorRef, int left, int top, int right, int bottom);
inline uint32_t ColorRefFromRgb(uint32_t rrggbb) {
    return (rrggbb & 0xFF) << 16 | (rrggbb & 0xFF00) | (rrggbb >> 16 & 0xFF);
}
// Plain copy of w x h pixels from (sx, sy) of `source` to (x, y) of a 24-bit `target`, both
// clipped; palette sources are expanded through their palette.
void SurfaceBltFrom(DIBSurface& target, int x, int y, int w, int h, const DIBSurface& source, int sx, int sy);

std::string_view SurfaceName(const DIBSurface& surface);
void SetSurfaceName(DIBSurface& surface, std::string_view tag);
// Copies as much of `text` as fits with its terminating NUL, never splitting a two-byte
// character; returns the bytes kept.
size_t CopyTextBounded(std::span<char> buffer, std::string_view text);

}  // namespace zent
