#include "host/graphics/surfaces/bmp_io.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/files.h"

namespace zent {
namespace {

constexpr uint32_t kCompressionNone = 0;

bool IsKnownInfoHeaderSize(uint32_t size) {
    // The plain header and its V2, V3, V4 and V5 successors, which only add fields behind it.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

template <typename Header>
Header ReadHeader(std::span<const uint8_t> file, size_t offset) {
    Header header;
    std::memcpy(&header, file.data() + offset, sizeof header);
    return header;
}

// Rows are stored bottom-up whatever the file's order; a top-down file is turned over.
void CopyRows(DIBDescriptor& desc, const uint8_t* rows, bool topDown) {
    const size_t stride = static_cast<size_t>(DibStride(desc.infoHeader.bitCount, desc.width));
    uint8_t* bits = WritableBits(desc);
    if (!topDown) {
        std::memcpy(bits, rows, static_cast<size_t>(desc.imageBytes));
        return;
    }
    for (int32_t y = 0; y < desc.height; ++y) std::memcpy(bits + SurfaceRowAddress(desc, y), rows + y * stride, stride);
}

// Where a file's parts lie, from its headers and its size; nothing for a file the reader
// refuses. `head` holds the file's first bytes, at least as far as the palette's end.
struct BmpLayout {
    BitmapFileHeader fileHeader;
    BitmapInfoHeader info;  // with a positive height
    bool topDown = false;
    std::span<const uint8_t> palette;
    size_t rowsStart = 0;
};

// The headers, the largest palette and the largest info header.
constexpr size_t kLargestBmpHead = sizeof(BitmapFileHeader) + 124 + 4 * 256;

std::optional<BmpLayout> ReadLayout(std::span<const uint8_t> head, uint64_t fileSize) {
    constexpr size_t kHeadersEnd = sizeof(BitmapFileHeader) + kBitmapInfoHeaderSize;
    if (head.size() < kHeadersEnd) return std::nullopt;
    BmpLayout layout;
    layout.fileHeader = ReadHeader<BitmapFileHeader>(head, 0);
    BitmapInfoHeader& info = layout.info;
    info = ReadHeader<BitmapInfoHeader>(head, sizeof(BitmapFileHeader));
    if (layout.fileHeader.type != kBitmapType || !IsKnownInfoHeaderSize(info.size) || info.compression != kCompressionNone)
        return std::nullopt;
    layout.topDown = info.height < 0;
    if (info.height == INT32_MIN) return std::nullopt;
    if (layout.topDown) info.height = -info.height;
    if (!IsSupportedBitCount(info.bitCount) || info.width < 1 || info.width > kMaxImageSide || info.height < 1 ||
        info.height > kMaxImageSide) {
        return std::nullopt;
    }

    const size_t paletteStart = sizeof(BitmapFileHeader) + info.size;
    const uint32_t defaultEntries = static_cast<uint32_t>(DefaultPaletteEntries(info.bitCount));
    // A copy: the packed header's field is not aligned for a reference to bind to.
    const uint32_t usedEntries = info.clrUsed;
    const size_t paletteCount = usedEntries && usedEntries < defaultEntries ? usedEntries : defaultEntries;
    const size_t paletteEnd = paletteStart + 4 * paletteCount;
    // Writers that leave the offset 0 put the rows straight behind the palette.
    layout.rowsStart = layout.fileHeader.offBits ? layout.fileHeader.offBits : paletteEnd;
    const size_t imageBytes = static_cast<size_t>(DibStride(info.bitCount, info.width)) * static_cast<size_t>(info.height);
    if (paletteEnd > head.size() || layout.rowsStart < paletteStart || layout.rowsStart > fileSize ||
        fileSize - layout.rowsStart < imageBytes) {
        return std::nullopt;
    }
    layout.palette = head.subspan(paletteStart, 4 * paletteCount);
    return layout;
}

bool CreateFromLayout(DIBDescriptor& desc, const BmpLayout& layout, NewPixels pixels = NewPixels::Zeroed) {
    if (!CreateDIB(desc, layout.info, layout.palette, pixels)) return false;
    desc.fileHeader = layout.fileHeader;
    return true;
}

}  // namespace

bool ReadBMPMemory(DIBDescriptor& desc, std::span<const uint8_t> file) {
    ReleaseDIB(desc);
    const std::optional<BmpLayout> layout = ReadLayout(file, file.size());
    if (!layout || !CreateFromLayout(desc, *layout)) return false;
    CopyRows(desc, file.data() + layout->rowsStart, layout->topDown);
    return true;
}

bool ReadBMPOpenFile(DIBDescriptor& desc, const platform::OpenedFile& file) {
    ReleaseDIB(desc);
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(file.Size(), kLargestBmpHead)));
    const std::optional<size_t> headRead = file.ReadAt(0, head.data(), head.size());
    if (!headRead) return false;
    head.resize(*headRead);
    const std::optional<BmpLayout> layout = ReadLayout(head, file.Size());
    if (!layout) return false;
    if (layout->topDown) {  // turned over row by row from a copy of the whole file
        std::vector<uint8_t> whole(static_cast<size_t>(file.Size()));
        const std::optional<size_t> got = file.ReadAt(0, whole.data(), whole.size());
        return got && ReadBMPMemory(desc, std::span(whole.data(), *got));
    }
    if (!CreateFromLayout(desc, *layout, NewPixels::WrittenWholeNext)) return false;
    const size_t imageBytes = static_cast<size_t>(desc.imageBytes);
    const std::optional<size_t> got = file.ReadAt(layout->rowsStart, WritableBits(desc), imageBytes);
    if (got != imageBytes) {  // the file was cut short meanwhile
        ReleaseDIB(desc);
        return false;
    }
    return true;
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
