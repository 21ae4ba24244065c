#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zent {

// A decoded plane-coded picture laid out as a 24-bit bottom-up DIB: rows of blue, green,
// red bytes, the bottom picture row first, each row padded to a multiple of four bytes.
struct PlaneImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> bits;
};

// Decodes a plane-coded picture: 16-bit width and height, then the blue, green and red
// planes, each visited in serpentine order from the top row. Nothing when the size is zero
// or the bytes end before the last pixel.
std::optional<PlaneImage> DecodePlaneImage(std::span<const uint8_t> stored);

// The picture as the bytes of an uncompressed 24-bit BMP file.
std::vector<uint8_t> PlaneImageToBmp(const PlaneImage& image);

}  // namespace zent
