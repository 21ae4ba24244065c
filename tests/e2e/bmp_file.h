#pragma once
// BMP files for the games the tests make.
#include <cstdint>
#include <functional>
#include <string>

#include "host/graphics/surfaces/bmp_headers.h"

namespace e2e {

// A bottom-up 24-bit BMP file; `pixel(x, y)` gives 0xRRGGBB with y from the top.
inline std::string Bmp24(int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t rowsStart = sizeof(zent::BitmapFileHeader) + sizeof(zent::BitmapInfoHeader);
    const uint32_t rowBytes = static_cast<uint32_t>(stride * height);
    zent::BitmapFileHeader file{zent::kBitmapType, rowsStart + rowBytes, 0, 0, rowsStart};
    zent::BitmapInfoHeader info{};
    info.size = zent::kBitmapInfoHeaderSize;
    info.width = width;
    info.height = height;
    info.planes = 1;
    info.bitCount = 24;
    std::string out(reinterpret_cast<const char*>(&file), sizeof file);
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    for (int y = height - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(stride), '\0');
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            row[3 * x] = static_cast<char>(c & 0xFF);
            row[3 * x + 1] = static_cast<char>(c >> 8 & 0xFF);
            row[3 * x + 2] = static_cast<char>(c >> 16 & 0xFF);
        }
        out += row;
    }
    return out;
}

}  // namespace e2e
