#include "host/graphics/surfaces/bmp_io.h"

#include <cstring>
#include <optional>
#include <string>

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

}  // namespace

bool ReadBMPMemory(DIBDescriptor& desc, std::span<const uint8_t> file) {
    ReleaseDIB(desc);
    constexpr size_t kHeadersEnd = sizeof(BitmapFileHeader) + kBitmapInfoHeaderSize;
    if (file.size() < kHeadersEnd) return false;
    const auto fileHeader = ReadHeader<BitmapFileHeader>(file, 0);
    BitmapInfoHeader info = ReadHeader<BitmapInfoHeader>(file, sizeof(BitmapFileHeader));
    if (fileHeader.type != kBitmapType || !IsKnownInfoHeaderSize(info.size) || info.compression != kCompressionNone)
        return false;
    const bool topDown = info.height < 0;
    if (info.height == INT32_MIN) return false;
    if (topDown) info.height = -info.height;
    if (!IsSupportedBitCount(info.bitCount) || info.width < 1 || info.width > kMaxImageSide || info.height < 1 ||
        info.height > kMaxImageSide) {
        return false;
    }

    const size_t paletteStart = sizeof(BitmapFileHeader) + info.size;
    const uint32_t defaultEntries = static_cast<uint32_t>(DefaultPaletteEntries(info.bitCount));
    const size_t paletteCount = info.clrUsed && info.clrUsed < defaultEntries ? info.clrUsed : defaultEntries;
    const size_t paletteEnd = paletteStart + 4 * paletteCount;
    // Writers that leave the offset 0 put the rows straight behind the palette.
    const size_t rowsStart = fileHeader.offBits ? fileHeader.offBits : paletteEnd;
    const size_t imageBytes = static_cast<size_t>(DibStride(info.bitCount, info.width)) * static_cast<size_t>(info.height);
    if (paletteEnd > file.size() || rowsStart < paletteStart || rowsStart > file.size() ||
        file.size() - rowsStart < imageBytes) {
        return false;
    }

    if (!CreateDIB(desc, info, file.subspan(paletteStart, 4 * paletteCount))) return false;
    desc.fileHeader = fileHeader;
    CopyRows(desc, file.data() + rowsStart, topDown);
    return true;
}

bool ReadBMPFile(std::string_view fileName, DIBDescriptor& desc) {
    ReleaseDIB(desc);
    std::optional<std::string> bytes = platform::ReadWholeFile(fileName, platform::kLargestPictureFile);
    if (!bytes) return false;
    return ReadBMPMemory(desc, std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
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

bool SurfaceLoadBMPFile(DIBSurface& surface, std::string_view fileName) {
    SurfaceReleaseDIB(surface);
    SurfaceMakeContext(surface);
    return ReadBMPFile(fileName, surface.desc);
}

bool SurfaceSaveBMP(const DIBSurface& surface, std::string_view fileName) { return WriteBMPFile(surface.desc, fileName); }

}  // namespace zent
