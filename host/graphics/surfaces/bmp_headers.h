#pragma once
#include <bit>
#include <cstdint>

namespace zent {

// The two headers of a BMP file, byte for byte as they lie in the file.
#pragma pack(push, 1)
struct BitmapFileHeader {
    uint16_t type;  // "BM"
    uint32_t size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t offBits;  // where the pixel rows start
};

struct BitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;  // positive: rows stored bottom-up
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
#pragma pack(pop)

static_assert(sizeof(BitmapFileHeader) == 14 && sizeof(BitmapInfoHeader) == 40);
static_assert(std::endian::native == std::endian::little, "BMP headers are read in place");

constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr uint32_t kBitmapInfoHeaderSize = 40;

}  // namespace zent
