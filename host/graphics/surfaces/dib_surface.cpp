/*
 * Creates, shares, fills and copies the pictures behind surfaces. A descriptor is read through
 * `bits`, which points into its own `bitmap` or, while it has a lender, at the lender's pixels.
 * Buffers can also be shared by key, with the copy put off until one of the holders is written to.
 * Drawing therefore takes its pointer from WritableBits, which settles views and sharing first,
 * while reading through `bits` needs no such step.
 */
#include "host/graphics/surfaces/dib_surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/system/codepage.h"

namespace zent {
namespace {

struct Bgr {
    uint8_t blue, green, red;
};

// The colour of pixel x in a row of any supported depth.
Bgr PixelColour(const DIBDescriptor& desc, const uint8_t* row, int x) {
    int index = 0;
    switch (desc.infoHeader.bitCount) {
    case 24: {
        const uint8_t* p = row + 3 * x;
        return {p[0], p[1], p[2]};
    }
    case 8: index = row[x]; break;
    // Two pixels to a byte, the left one in the high half.
    case 4: index = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4; break;
    // Eight pixels to a byte, the leftmost in the top bit: x = 10 reads bit 5 of row[1].
    default: index = row[x / 8] >> (7 - x % 8) & 1; break;
    }
    const uint8_t* entry = desc.palette + 4 * index;
    return {entry[0], entry[1], entry[2]};
}

bool Is24Bit(const DIBSurface& surface) {
    return SurfaceIsLoaded(surface) && surface.desc.infoHeader.bitCount == 24;
}

// Pixel buffers offered to pictures loaded again with the same pixels. The table only watches
// them: a buffer lives as long as some descriptor holds it.
struct OfferedPixels {
    std::weak_ptr<uint8_t[]> bitmap;
    int32_t bitCount = 0, width = 0, height = 0;
};

struct SharedPixels {
    std::unordered_map<std::string, OfferedPixels> offered;
};

SharedPixels& Sharing() {
    static SharedPixels sharing;
    return sharing;
}

// The same buffer when neither owner orders before the other. This needs no lock and gives an
// answer for an expired offer too.
bool IsOfferedBuffer(const OfferedPixels& offer, const std::shared_ptr<uint8_t[]>& bitmap) {
    return !offer.bitmap.owner_before(bitmap) && !bitmap.owner_before(offer.bitmap);
}

// Searches by buffer because a descriptor does not remember its key, and one buffer may stand
// under several keys.
void WithdrawOffer(const std::shared_ptr<uint8_t[]>& bitmap) {
    std::erase_if(Sharing().offered, [&bitmap](const auto& entry) { return IsOfferedBuffer(entry.second, bitmap); });
}

// The format is compared first: equal depth and size mean equal byte counts, so memcmp stays
// inside the offered buffer. Palettes are not compared, as each descriptor keeps its own.
bool HasPixels(const DIBDescriptor& desc, const OfferedPixels& offer, const uint8_t* offeredBits) {
    return desc.infoHeader.bitCount == offer.bitCount && desc.width == offer.width && desc.height == offer.height &&
           std::memcmp(desc.bits, offeredBits, static_cast<size_t>(desc.imageBytes)) == 0;
}

void UseBitmap(DIBDescriptor& desc, std::shared_ptr<uint8_t[]> bitmap) {
    desc.untouched = false;
    desc.bitmap = std::move(bitmap);
    desc.bits = desc.bitmap.get();
}

// Zeroed pixels by calloc, which takes a large buffer straight from the system's zeroed pages
// rather than clearing it again: a screen-sized picture is only touched where it is drawn.
// Pixels written whole next are not cleared at all. Allocated apart from its count, so that
// the sharing table's watch does not keep the pixels alive.
std::shared_ptr<uint8_t[]> NewPixelMemory(size_t bytes, NewPixels kind) {
    // A request for 0 bytes may return null, which would look like a failed allocation.
    bytes = std::max<size_t>(bytes, 1);
    void* memory = kind == NewPixels::Zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    uint8_t* pixels = static_cast<uint8_t*>(memory);
    if (!pixels) return nullptr;
    return std::shared_ptr<uint8_t[]>(pixels, [](uint8_t* p) { std::free(p); });
}

// Clears both ends of the link together. The viewer falls back to whatever its own buffer held
// before; the pixels it showed are not kept.
void StopShowingLender(DIBDescriptor& viewer) {
    viewer.lender->borrower = nullptr;
    viewer.lender = nullptr;
    viewer.bits = viewer.bitmap.get();
}

// The copy comes first, since `bits` leads to the lender only until the link is cut. It fits
// because CanShowWithoutCopy demanded equal image sizes.
void TakeOwnCopy(DIBDescriptor& viewer) {
    std::memcpy(viewer.bitmap.get(), viewer.bits, static_cast<size_t>(viewer.imageBytes));
    StopShowingLender(viewer);
}

// The descriptor lends and borrows no pixels any more; what either side showed stays.
void EndViews(DIBDescriptor& desc) {
    if (desc.lender) TakeOwnCopy(desc);
    if (desc.borrower) TakeOwnCopy(*desc.borrower);
}

// Links never form chains: a viewer may not lend and a source may not borrow, and a source has
// room for one borrower. The viewer needs a buffer of its own, because TakeOwnCopy later writes
// into it. Buffers shared by key are refused on both sides.
bool CanShowWithoutCopy(const DIBDescriptor& viewer, const DIBDescriptor& source) {
    return viewer.bitmap && source.bits && !viewer.bitmapShareable && !source.bitmapShareable && !viewer.borrower &&
           !source.lender && (!source.borrower || source.borrower == &viewer) &&
           viewer.infoHeader.bitCount == source.infoHeader.bitCount && viewer.width == source.width &&
           viewer.height == source.height && viewer.imageBytes == source.imageBytes;
}

// A buffer of the descriptor's own with the same pixels, for a write that must not reach the
// descriptors it shares with.
void CopyBitmap(DIBDescriptor& desc) {
    std::shared_ptr<uint8_t[]> copy(new uint8_t[static_cast<size_t>(desc.imageBytes)]);
    std::memcpy(copy.get(), desc.bits, static_cast<size_t>(desc.imageBytes));
    UseBitmap(desc, std::move(copy));
}

}  // namespace

int32_t DefaultPaletteEntries(int bitCount) {
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool IsSupportedBitCount(int bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24; }

// The old picture goes first, and the new one is entered only after both allocations succeed, so a
// failure leaves no picture.
bool CreateDIB(DIBDescriptor& desc, const BitmapInfoHeader& header, std::span<const uint8_t> paletteBytes,
               NewPixels kind) {
    ReleaseDIB(desc);
    const int bitCount = header.bitCount;
    if (!IsSupportedBitCount(bitCount) || header.width < 1 || header.width > kMaxSurfaceWidth ||
        header.height < 1 || header.height > kMaxImageSide) {
        return false;
    }
    const int32_t entries = DefaultPaletteEntries(bitCount);
    const int32_t imageBytes = DibStride(bitCount, header.width) * header.height;
    // The trailing () zeroes the block, so palette entries the caller does not supply are black.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBitmapInfoHeaderSize + 4 * entries]());
    std::shared_ptr<uint8_t[]> pixels = NewPixelMemory(static_cast<size_t>(imageBytes), kind);
    if (!block || !pixels) return false;

    // Keeps whole 4-byte entries, and no more than the depth can index: 1030 bytes at 8 bits are
    // 257 entries, cut to 256, so 1024 bytes are copied.
    const size_t paletteBytesKept = std::min(paletteBytes.size() / 4, static_cast<size_t>(entries)) * 4;
    desc.infoHeader = header;
    desc.infoHeader.size = kBitmapInfoHeaderSize;
    desc.infoHeader.planes = 1;
    desc.infoHeader.compression = 0;
    desc.infoHeader.sizeImage = static_cast<uint32_t>(imageBytes);
    desc.infoHeader.clrUsed = entries ? static_cast<uint32_t>(paletteBytesKept / 4) : 0;
    std::memcpy(block.get(), &desc.infoHeader, kBitmapInfoHeaderSize);
    if (paletteBytesKept) std::memcpy(block.get() + kBitmapInfoHeaderSize, paletteBytes.data(), paletteBytesKept);

    desc.headerBlock = std::move(block);
    // Points into headerBlock and is valid only as long as that block.
    desc.palette = desc.headerBlock.get() + kBitmapInfoHeaderSize;
    UseBitmap(desc, std::move(pixels));
    // Has to follow UseBitmap, which clears the flag.
    desc.untouched = kind == NewPixels::Zeroed;
    desc.width = header.width;
    desc.height = header.height;
    desc.imageBytes = imageBytes;
    desc.paletteEntries = entries;
    return true;
}

bool CreateDIB24(DIBDescriptor& desc, int width, int height) {
    BitmapInfoHeader header{};
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    return CreateDIB(desc, header, {});
}

// A view held by this descriptor is dropped without a copy, as its pixels are going anyway. A
// borrower gets its copy while the lent buffer still exists, so this must precede the reset of
// `bitmap`.
void ReleaseDIB(DIBDescriptor& desc) {
    if (desc.lender) StopShowingLender(desc);
    if (desc.borrower) TakeOwnCopy(*desc.borrower);
    desc.headerBlock.reset();
    desc.palette = nullptr;
    desc.bitmap.reset();
    desc.bits = nullptr;
    desc.bitmapShareable = false;
    desc.untouched = false;
    desc.width = desc.height = desc.imageBytes = desc.paletteEntries = 0;
}

// Call it again for each drawing step rather than keeping the pointer: SharePixelsByKey may
// replace the buffer in between.
uint8_t* WritableBits(DIBDescriptor& desc) {
    desc.untouched = false;
    // Drawing on a view continues from the pixels it shows, so they are brought into its own
    // buffer first.
    if (desc.lender) TakeOwnCopy(desc);
    // With borrowerShowsRedraw set the link stays, and the borrower shows the new drawing as it
    // happens.
    if (desc.borrower && !desc.borrowerShowsRedraw) TakeOwnCopy(*desc.borrower);
    // use_count leaves out the table's weak watch. A sole holder can keep its buffer, but the
    // offer must go, or a later load could be compared with pixels that are being changed.
    if (desc.bitmapShareable) {
        // The descriptors that share the buffer, and the loads to come, keep the old pixels.
        if (desc.bitmap.use_count() > 1) CopyBitmap(desc);
        else WithdrawOffer(desc.bitmap);
        desc.bitmapShareable = false;
    }
    return desc.bitmap.get();
}

void MovePicture(DIBDescriptor& target, DIBDescriptor&& source) {
    // Without this check the release below would destroy the picture being moved.
    if (&target == &source) return;
    ReleaseDIB(target);
    // Links hold descriptor addresses, so they must end before the contents move elsewhere. The
    // target was released first, which spares a copy when it was merely showing the source.
    EndViews(source);
    target = std::move(source);
}

// On false nothing has changed and the caller has to copy the pixels itself.
bool ShowPixelsOf(DIBDescriptor& viewer, DIBDescriptor& source) {
    if (&viewer == &source || !CanShowWithoutCopy(viewer, source)) return false;
    if (viewer.lender) StopShowingLender(viewer);
    // The pixels shown may be anything, so the shortcut for black fills must not apply here.
    viewer.untouched = false;
    viewer.lender = &source;
    viewer.bits = source.bits;
    source.borrower = &viewer;
    return true;
}

// The first picture under a key offers its buffer; a later one with identical pixels drops its own
// and joins it. A picture with other pixels takes over the offer, and earlier holders keep their
// buffer.
void SharePixelsByKey(DIBDescriptor& desc, std::string_view key) {
    if (!desc.bitmap || desc.lender || desc.borrower) return;
    SharedPixels& sharing = Sharing();
    std::erase_if(sharing.offered, [](const auto& entry) { return entry.second.bitmap.expired(); });
    OfferedPixels& offer = sharing.offered[std::string(key)];
    // Locking keeps the offered buffer alive through the comparison. A new key has an empty offer,
    // which locks to null.
    std::shared_ptr<uint8_t[]> offered = offer.bitmap.lock();
    if (offered && offered != desc.bitmap && HasPixels(desc, offer, offered.get())) {
        UseBitmap(desc, std::move(offered));
    } else {
        offer = {desc.bitmap, desc.infoHeader.bitCount, desc.width, desc.height};
    }
    // Set for the one that offers as well as the one that joins, so that the next write by either
    // passes through the copy or withdrawal in WritableBits.
    desc.bitmapShareable = true;
}

// A width of 400 with 4 cells gives 100, or 50 when half of each cell is its mask. A cell count of
// 0 is treated as 1.
int SurfaceCellWidth(const DIBSurface& surface) {
    int cellWidth = surface.desc.width / std::max(surface.cellCount, 1);
    return surface.transMode == kTransMaskBeside ? cellWidth / 2 : cellWidth;
}

// The context is a mark rather than a resource: the surface points at itself, and
// SurfaceReleaseDIB does nothing while it is null.
void SurfaceMakeContext(DIBSurface& surface) { surface.dc = &surface; }

void SurfaceReleaseDIB(DIBSurface& surface) {
    if (!surface.dc) return;
    ReleaseDIB(surface.desc);
    surface.dc = nullptr;
    surface.isStringSprite = 0;
    surface.name[0] = '\0';
}

namespace {

// Most of the sprite tables are never used; a reset that would write the same values again
// leaves their memory alone.
bool IsAlreadyReset(const DIBSurface& s) {
    // Has to test each value that SurfaceReset writes; a field added there but not here could keep
    // its old value.
    return !s.dc && !s.desc.headerBlock && !s.desc.bitmap && !s.desc.bits && s.desc.width == 0 && s.desc.height == 0 && s.name[0] == '\0' && s.animStep == 1 && s.animStart == 0 &&
           s.isStringSprite == 0 && s.transMode == kTransOpaque && s.alpha == -1 && s.cell == 0 && s.cellCount == 1 &&
           s.cellDelay == 0 && s.animMode == 0 && s.cellDelays.empty();
}

}  // namespace

void SurfaceReset(DIBSurface& surface) {
    if (IsAlreadyReset(surface)) return;
    SurfaceReleaseDIB(surface);
    ReleaseDIB(surface.desc);  // a picture made without a context goes too
    surface.name[0] = '\0';
    surface.animStep = 1;
    surface.animStart = 0;
    surface.isStringSprite = 0;
    surface.transMode = kTransOpaque;
    surface.alpha = -1;
    surface.cell = 0;
    surface.cellCount = 1;
    surface.cellDelay = 0;
    surface.animMode = 0;
    surface.cellDelays.clear();
}

bool SurfaceCreateBlank(DIBSurface& surface, int width, int height) {
    SurfaceReleaseDIB(surface);
    // Comes after the release, which clears the context, and before the creation, so the surface
    // has one even if that fails.
    SurfaceMakeContext(surface);
    return CreateDIB24(surface.desc, width, height);
}

void SurfaceFillRect(DIBSurface& surface, uint32_t colorRef, int left, int top, int right, int bottom) {
    // The name goes even when nothing can be filled.
    surface.name[0] = '\0';
    if (!Is24Bit(surface)) return;
    DIBDescriptor& d = surface.desc;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, d.width);
    bottom = std::min(bottom, d.height);
    // Red is the low byte of colorRef and pixels are stored blue first: 0x0000FF becomes the bytes
    // 0, 0, 255.
    const uint8_t colour[3] = {static_cast<uint8_t>(colorRef >> 16), static_cast<uint8_t>(colorRef >> 8),
                               static_cast<uint8_t>(colorRef)};
    // A new picture is black already: its pages stay untouched until something is drawn.
    if (colorRef == 0 && d.untouched) return;
    uint8_t* bits = WritableBits(d);
    // Black, white and the greys (a game reset's black above all) are one byte repeated.
    const bool grey = colour[0] == colour[1] && colour[1] == colour[2];
    for (int y = top; y < bottom; ++y) {
        uint8_t* p = bits + SurfaceRowAddress(d, y) + 3 * left;
        if (grey) {
            // After clipping, right may lie left of left; the negative width would turn into a
            // huge size_t.
            if (right > left) std::memset(p, colour[0], 3 * static_cast<size_t>(right - left));
            continue;
        }
        for (int x = left; x < right; ++x, p += 3) std::memcpy(p, colour, 3);
    }
}

void SurfaceBltFrom(DIBSurface& target, int x, int y, int w, int h, const DIBSurface& source, int sx, int sy) {
    if (!Is24Bit(target) || !SurfaceIsLoaded(source)) return;
    const DIBDescriptor& s = source.desc;
    DIBDescriptor& t = target.desc;
    // Cut the span where either side runs off its picture; both origins move together.
    const int cutLeft = std::max({0, -x, -sx});
    const int cutTop = std::max({0, -y, -sy});
    // With x = -5, sx = 0 and w = 20 the cut is 5, giving x = 0, sx = 5 and w = 15.
    x += cutLeft, sx += cutLeft, w -= cutLeft;
    y += cutTop, sy += cutTop, h -= cutTop;
    w = std::min({w, t.width - x, s.width - sx});
    h = std::min({h, t.height - y, s.height - sy});
    uint8_t* bits = WritableBits(t);
    for (int row = 0; row < h; ++row) {
        uint8_t* out = bits + SurfaceRowAddress(t, y + row) + 3 * x;
        // s.bits is read after WritableBits(t), since that call can give the source another
        // buffer, as when it was showing the target's pixels.
        const uint8_t* in = s.bits + SurfaceRowAddress(s, sy + row);
        if (s.infoHeader.bitCount == 24) {
            // memmove, because source and target may be one picture and the spans of a row may
            // overlap. w is negative when nothing is left after the cut.
            if (w > 0) std::memmove(out, in + 3 * sx, 3 * static_cast<size_t>(w));
            continue;
        }
        for (int col = 0; col < w; ++col, out += 3) {
            Bgr c = PixelColour(s, in, sx + col);
            out[0] = c.blue, out[1] = c.green, out[2] = c.red;
        }
    }
}

std::string_view SurfaceName(const DIBSurface& surface) { return surface.name; }

void SetSurfaceName(DIBSurface& surface, std::string_view tag) { CopyTextBounded(surface.name, tag); }

size_t CopyTextBounded(std::span<char> buffer, std::string_view text) {
    if (buffer.empty()) return 0;
    // One byte is held back for the terminator, so a buffer of 8 leaves 7 for text.
    const size_t kept = platform::SjisPrefix(text, buffer.size() - 1).size();
    std::copy_n(text.data(), kept, buffer.data());  // text may be an empty view with no data
    buffer[kept] = '\0';
    return kept;
}

}  // namespace zent
