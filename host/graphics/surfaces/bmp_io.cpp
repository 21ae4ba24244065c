#include "host/graphics/surfaces/bmp_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/files.h"

namespace zent {
namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;

// How the file's rows become the picture's.
enum class RowFormat {
    AsStored,  // 1, 4, 8 or 24 bits: the picture keeps the file's rows
    Widened,   // 16 or 32 bits: every drawing routine reads 24 bits, so the colours are widened
    Blank,     // run-length coded: the picture keeps its palette and blank pixels
};

bool IsKnownInfoHeaderSize(uint32_t size) {
    // The plain header and its V2, V3, V4 and V5 successors, which only add fields behind it.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool IsWideBitCount(int bitCount) { return bitCount == 16 || bitCount == 32; }

std::optional<RowFormat> RowFormatOf(uint32_t compression, int bitCount) {
    switch (compression) {
    case kCompressionNone:
        if (IsSupportedBitCount(bitCount)) return RowFormat::AsStored;
        if (IsWideBitCount(bitCount)) return RowFormat::Widened;
        return std::nullopt;
    case kCompressionBitFields: return IsWideBitCount(bitCount) ? std::optional(RowFormat::Widened) : std::nullopt;
    case kCompressionRle8: return bitCount == 8 ? std::optional(RowFormat::Blank) : std::nullopt;
    case kCompressionRle4: return bitCount == 4 ? std::optional(RowFormat::Blank) : std::nullopt;
    default: return std::nullopt;
    }
}

template <typename Header>
Header ReadHeader(std::span<const uint8_t> file, size_t offset) {
    Header header;
    std::memcpy(&header, file.data() + offset, sizeof header);
    return header;
}

// Red, green and blue masks of a 16- or 32-bit pixel.
using ColourMasks = std::array<uint32_t, 3>;

ColourMasks DefaultColourMasks(int bitCount) {
    if (bitCount == 16) return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

// Each mask one run of bits inside the pixel, and no bit in two of them.
bool AreColourMasks(const ColourMasks& masks, int bitCount) {
    const uint64_t pixelBits = (uint64_t{1} << bitCount) - 1;
    uint32_t seen = 0;
    for (uint32_t mask : masks) {
        const uint32_t run = mask ? mask >> std::countr_zero(mask) : 0;
        if (!mask || mask > pixelBits || (run & (run + 1)) != 0 || (mask & seen)) return false;
        seen |= mask;
    }
    return true;
}

// One colour of a 16- or 32-bit pixel, its bits widened to 0..255 so that a full field is 255.
class ColourField {
public:
    explicit ColourField(uint32_t mask) : mask_(mask), shift_(std::countr_zero(mask)), bits_(std::popcount(mask)) {
        if (bits_ >= 8) return;
        const uint32_t top = (1u << bits_) - 1;
        for (uint32_t v = 0; v <= top; ++v) narrow_[v] = static_cast<uint8_t>((v * 255 + top / 2) / top);
    }
    uint8_t Of(uint32_t pixel) const {
        const uint32_t value = (pixel & mask_) >> shift_;
        return bits_ >= 8 ? static_cast<uint8_t>(value >> (bits_ - 8)) : narrow_[value];
    }

private:
    uint32_t mask_;
    int shift_;
    int bits_;
    std::array<uint8_t, 128> narrow_{};  // fields of fewer than 8 bits
};

struct ColourFields {
    explicit ColourFields(const ColourMasks& masks) : red(masks[0]), green(masks[1]), blue(masks[2]) {}
    ColourField red, green, blue;
};

// Writes the whole 24-bit row, its padding too: the picture's memory may not be cleared.
void WidenRow(const ColourFields& fields, int bitCount, const uint8_t* in, uint8_t* out, int width) {
    const size_t pixelBytes = static_cast<size_t>(bitCount / 8);
    for (int x = 0; x < width; ++x, in += pixelBytes, out += 3) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, in, pixelBytes);  // little-endian, as the headers are read
        out[0] = fields.blue.Of(pixel);
        out[1] = fields.green.Of(pixel);
        out[2] = fields.red.Of(pixel);
    }
    std::memset(out, 0, static_cast<size_t>(DibStride(24, width)) - 3 * static_cast<size_t>(width));
}

// Where a file's parts lie, from its headers and its size; nothing for a file the reader
// refuses. `head` holds the file's first bytes, at least as far as the palette's end.
struct BmpLayout {
    BitmapFileHeader fileHeader;
    BitmapInfoHeader info;  // the file's, with a positive height
    bool topDown = false;
    RowFormat format = RowFormat::AsStored;
    ColourMasks masks{};
    std::span<const uint8_t> palette;
    size_t rowsStart = 0;
    size_t storedStride = 0;  // bytes of one row in the file
};

// The headers, the largest palette and the largest info header.
constexpr size_t kLargestBmpHead = sizeof(BitmapFileHeader) + 124 + 4 * 256;
constexpr size_t kInfoHeaderStart = sizeof(BitmapFileHeader);
constexpr size_t kHeadersEnd = kInfoHeaderStart + kBitmapInfoHeaderSize;

bool HasValidSize(const BitmapInfoHeader& info) {
    return info.width >= 1 && info.width <= kMaxImageSide && info.height >= 1 && info.height <= kMaxImageSide;
}

// The masks lie right behind the 40 bytes of the plain header: inside the later headers, and
// ahead of the palette behind a plain one. False when they are cut off or are not three
// separate runs of bits.
bool ReadColourMasks(BmpLayout& layout, std::span<const uint8_t> head, size_t& paletteStart) {
    const int bitCount = layout.info.bitCount;
    if (layout.info.compression != kCompressionBitFields) {
        layout.masks = DefaultColourMasks(bitCount);
        return true;
    }
    const size_t masksEnd = kHeadersEnd + sizeof layout.masks;
    if (head.size() < masksEnd) return false;
    std::memcpy(layout.masks.data(), head.data() + kHeadersEnd, sizeof layout.masks);
    paletteStart = std::max(paletteStart, masksEnd);
    return AreColourMasks(layout.masks, bitCount);
}

// Whether the rows, or for a coded file its coded pixels (the stated size, or at least the
// 2-byte end mark), lie inside the file.
bool RowsFitTheFile(const BmpLayout& layout, uint64_t fileSize) {
    if (layout.rowsStart > fileSize) return false;
    const uint64_t left = fileSize - layout.rowsStart;
    if (layout.format == RowFormat::Blank) {
        const uint32_t codedBytes = layout.info.sizeImage;
        return left >= std::max<uint64_t>(codedBytes, 2);
    }
    return left >= layout.storedStride * static_cast<uint64_t>(layout.info.height);
}

std::optional<BmpLayout> ReadLayout(std::span<const uint8_t> head, uint64_t fileSize) {
    if (head.size() < kHeadersEnd) return std::nullopt;
    BmpLayout layout;
    layout.fileHeader = ReadHeader<BitmapFileHeader>(head, 0);
    BitmapInfoHeader& info = layout.info;
    info = ReadHeader<BitmapInfoHeader>(head, kInfoHeaderStart);
    const std::optional<RowFormat> format = RowFormatOf(info.compression, info.bitCount);
    if (layout.fileHeader.type != kBitmapType || !IsKnownInfoHeaderSize(info.size) || !format) return std::nullopt;
    layout.format = *format;
    layout.topDown = info.height < 0;
    if (info.height == INT32_MIN) return std::nullopt;
    if (layout.topDown) info.height = -info.height;
    // Coded rows run bottom-up only.
    if (!HasValidSize(info) || (layout.topDown && layout.format == RowFormat::Blank)) return std::nullopt;

    size_t paletteStart = kInfoHeaderStart + info.size;
    if (layout.format == RowFormat::Widened && !ReadColourMasks(layout, head, paletteStart)) return std::nullopt;
    const uint32_t defaultEntries = static_cast<uint32_t>(DefaultPaletteEntries(info.bitCount));
    // A copy: the packed header's field is not aligned for a reference to bind to.
    const uint32_t usedEntries = info.clrUsed;
    const size_t paletteCount = usedEntries && usedEntries < defaultEntries ? usedEntries : defaultEntries;
    const size_t paletteEnd = paletteStart + 4 * paletteCount;
    // Writers that leave the offset 0 put the rows straight behind the palette.
    layout.rowsStart = layout.fileHeader.offBits ? layout.fileHeader.offBits : paletteEnd;
    layout.storedStride = static_cast<size_t>(DibStride(info.bitCount, info.width));
    if (paletteEnd > head.size() || layout.rowsStart < paletteStart || !RowsFitTheFile(layout, fileSize))
        return std::nullopt;
    layout.palette = head.subspan(paletteStart, 4 * paletteCount);
    return layout;
}

bool CreateFromLayout(DIBDescriptor& desc, const BmpLayout& layout, NewPixels pixels = NewPixels::Zeroed) {
    BitmapInfoHeader picture = layout.info;
    if (layout.format == RowFormat::Widened) picture.bitCount = 24;
    if (!CreateDIB(desc, picture, layout.palette, pixels)) return false;
    desc.fileHeader = layout.fileHeader;
    return true;
}

// The file's rows `first` to `first + count` - 1 (in the file's order), lying at `rows`, into
// the picture, which stores them bottom-up whatever the file's order.
void StoreRows(DIBDescriptor& desc, const BmpLayout& layout, int first, int count, const uint8_t* rows) {
    uint8_t* bits = WritableBits(desc);
    const size_t stride = layout.storedStride;
    if (layout.format == RowFormat::AsStored && !layout.topDown) {
        std::memcpy(bits + stride * static_cast<size_t>(first), rows, stride * static_cast<size_t>(count));
        return;
    }
    const auto pictureRow = [&](int i) {
        const int y = layout.topDown ? first + i : desc.height - 1 - (first + i);
        return bits + SurfaceRowAddress(desc, y);
    };
    if (layout.format == RowFormat::AsStored) {
        for (int i = 0; i < count; ++i) std::memcpy(pictureRow(i), rows + stride * static_cast<size_t>(i), stride);
        return;
    }
    const ColourFields fields(layout.masks);
    for (int i = 0; i < count; ++i)
        WidenRow(fields, layout.info.bitCount, rows + stride * static_cast<size_t>(i), pictureRow(i), desc.width);
}

// Rows that need turning over or widening, read a slice at a time rather than with a copy of
// the whole file.
bool ReadRowsInSlices(DIBDescriptor& desc, const BmpLayout& layout, const platform::OpenedFile& file) {
    constexpr size_t kSliceBytes = 256 * 1024;
    const size_t stride = layout.storedStride;
    const int height = desc.height;
    const int sliceRows = static_cast<int>(std::clamp<size_t>(kSliceBytes / stride, 1, static_cast<size_t>(height)));
    std::vector<uint8_t> slice(stride * static_cast<size_t>(sliceRows));
    for (int first = 0; first < height; first += sliceRows) {
        const int count = std::min(sliceRows, height - first);
        const size_t bytes = stride * static_cast<size_t>(count);
        if (file.ReadAt(layout.rowsStart + stride * static_cast<size_t>(first), slice.data(), bytes) != bytes)
            return false;
        StoreRows(desc, layout, first, count, slice.data());
    }
    return true;
}

}  // namespace

bool ReadBMPMemory(DIBDescriptor& desc, std::span<const uint8_t> file) {
    ReleaseDIB(desc);
    const std::optional<BmpLayout> layout = ReadLayout(file, file.size());
    if (!layout || !CreateFromLayout(desc, *layout)) return false;
    if (layout->format != RowFormat::Blank) StoreRows(desc, *layout, 0, desc.height, file.data() + layout->rowsStart);
    return true;
}

// A file this small is read whole in one call: a second read costs more than copying its rows.
constexpr uint64_t kReadWholeUpTo = 64 * 1024;

bool ReadBMPOpenFile(DIBDescriptor& desc, const platform::OpenedFile& file) {
    ReleaseDIB(desc);
    if (file.Size() <= kReadWholeUpTo) {
        std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
        const std::optional<size_t> read = file.ReadAt(0, bytes.data(), bytes.size());
        if (!read) return false;
        bytes.resize(*read);
        return ReadBMPMemory(desc, bytes);
    }
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(file.Size(), kLargestBmpHead)));
    const std::optional<size_t> headRead = file.ReadAt(0, head.data(), head.size());
    if (!headRead) return false;
    head.resize(*headRead);
    const std::optional<BmpLayout> layout = ReadLayout(head, file.Size());
    if (!layout) return false;
    if (layout->format == RowFormat::Blank) return CreateFromLayout(desc, *layout);
    if (!CreateFromLayout(desc, *layout, NewPixels::WrittenWholeNext)) return false;
    bool read = false;
    if (layout->format == RowFormat::AsStored && !layout->topDown) {  // straight into the picture
        const size_t imageBytes = static_cast<size_t>(desc.imageBytes);
        read = file.ReadAt(layout->rowsStart, WritableBits(desc), imageBytes) == imageBytes;
    } else {
        read = ReadRowsInSlices(desc, *layout, file);
    }
    if (!read) ReleaseDIB(desc);  // the file was cut short meanwhile
    return read;
}

bool ReadBMPFile(std::string_view fileName, DIBDescriptor& desc) {
    ReleaseDIB(desc);
    const std::optional<platform::OpenedFile> file = platform::OpenFileForReading(fileName, platform::kLargestPictureFile);
    return file && ReadBMPOpenFile(desc, *file);
}

bool WriteBMPFile(const DIBDescriptor& desc, std::string_view fileName) {
    if (!desc.headerBlock) return false;
    const uint32_t paletteCount =
        desc.paletteEntries == 0 ? 0 : desc.infoHeader.clrUsed ? desc.infoHeader.clrUsed : desc.paletteEntries;
    const uint32_t rowsStart = static_cast<uint32_t>(sizeof(BitmapFileHeader) + kBitmapInfoHeaderSize + 4 * paletteCount);

    BitmapFileHeader fileHeader{};
    fileHeader.type = kBitmapType;
    fileHeader.offBits = rowsStart;
    fileHeader.size = rowsStart + static_cast<uint32_t>(desc.imageBytes);
    BitmapInfoHeader info = desc.infoHeader;
    info.size = kBitmapInfoHeaderSize;
    info.width = desc.width;
    info.height = desc.height;
    info.planes = 1;
    info.compression = kCompressionNone;
    info.sizeImage = 0;
    info.clrUsed = paletteCount == static_cast<uint32_t>(desc.paletteEntries) ? 0 : paletteCount;
    info.clrImportant = 0;

    std::string out;
    out.reserve(fileHeader.size);
    out.append(reinterpret_cast<const char*>(&fileHeader), sizeof fileHeader);
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    out.append(reinterpret_cast<const char*>(desc.palette), 4 * paletteCount);
    out.append(reinterpret_cast<const char*>(desc.bits), static_cast<size_t>(desc.imageBytes));
    return platform::WriteFileAtomic(fileName, out);
}

bool SurfaceLoadBMP(DIBSurface& surface, std::span<const uint8_t> file) {
    SurfaceReleaseDIB(surface);
    SurfaceMakeContext(surface);
    return ReadBMPMemory(surface.desc, file);
}

bool SurfaceLoadBMP(DIBSurface& surface, const platform::OpenedFile& file) {
    SurfaceReleaseDIB(surface);
    SurfaceMakeContext(surface);
    return ReadBMPOpenFile(surface.desc, file);
}

bool SurfaceLoadBMPFile(DIBSurface& surface, std::string_view fileName) {
    SurfaceReleaseDIB(surface);
    SurfaceMakeContext(surface);
    return ReadBMPFile(fileName, surface.desc);
}

bool SurfaceSaveBMP(const DIBSurface& surface, std::string_view fileName) { return WriteBMPFile(surface.desc, fileName); }

}  // namespace zent
