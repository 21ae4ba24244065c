#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cursor_files {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// Byte offsets of fields a test may spoil.
constexpr size_t kTypeAt = 2;
constexpr size_t kImageSizeAt = 14;
constexpr size_t kImageOffsetAt = 18;
constexpr size_t kImageAt = 22;
constexpr size_t kWidthAt = kImageAt + 4;
constexpr size_t kHeightAt = kImageAt + 8;
constexpr size_t kBitsAt = kImageAt + 14;
constexpr size_t kCompressionAt = kImageAt + 16;
constexpr size_t kColoursUsedAt = kImageAt + 32;

// A 2 x 2 cursor: palette (BGRX words, may be empty), the XOR and AND rows bottom row first.
inline Bytes Cursor(uint16_t bits, uint16_t hotX, uint16_t hotY, const std::vector<uint32_t>& palette,
                    const Bytes& xorRows, const Bytes& andRows) {
    Bytes image;
    Put32(image, 40);
    Put32(image, 2);
    Put32(image, 4);  // twice the height: XOR and AND halves
    Put16(image, 1);
    Put16(image, bits);
    for (int i = 0; i < 6; ++i) Put32(image, 0);
    for (uint32_t colour : palette) Put32(image, colour);
    image.insert(image.end(), xorRows.begin(), xorRows.end());
    image.insert(image.end(), andRows.begin(), andRows.end());
    Bytes file;
    Put16(file, 0);
    Put16(file, 2);
    Put16(file, 1);
    file.insert(file.end(), {2, 2, 0, 0});
    Put16(file, hotX);
    Put16(file, hotY);
    Put32(file, static_cast<uint32_t>(image.size()));
    Put32(file, static_cast<uint32_t>(kImageAt));
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// Top row: white, see-through; bottom row: black, white over a set mask bit.
inline Bytes OneBitCursor() {
    return Cursor(1, 1, 0, {0x000000, 0xFFFFFF}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}, {0x00, 0, 0, 0, 0x40, 0, 0, 0});
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace cursor_files
