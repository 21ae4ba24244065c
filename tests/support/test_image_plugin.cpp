// An image-decoder plug-in for the loader tests. Its format: "PAL8", width, height (one byte
// each), then one palette index (0..3) per pixel, top row first. The picture comes back as an
// 8-bit DIB with a four-entry palette: black, red, green, blue.
#include <cstdlib>
#include <cstring>

#include "host/graphics/surfaces/bmp_headers.h"
#include "include/zent/image_plugin.h"

extern "C" int GetPicture(const char* buffer, int32_t length, uint32_t flags, void** info, void** bits, void*, int32_t) {
    const auto* in = reinterpret_cast<const uint8_t*>(buffer);
    if (flags != 1 || length < 6 || std::memcmp(in, "PAL8", 4) != 0) return 1;
    const int width = in[4], height = in[5];
    if (length < 6 + width * height) return 1;
    const int stride = (width + 3) / 4 * 4;

    zent::BitmapInfoHeader header{};
    header.size = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = 8;
    header.clrUsed = 4;
    const uint8_t palette[16] = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    auto* infoBlock = static_cast<uint8_t*>(std::malloc(sizeof header + sizeof palette));
    std::memcpy(infoBlock, &header, sizeof header);
    std::memcpy(infoBlock + sizeof header, palette, sizeof palette);
    auto* rows = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(stride * height), 1));
    for (int y = 0; y < height; ++y) std::memcpy(rows + (height - 1 - y) * stride, in + 6 + y * width, width);
    *info = infoBlock;
    *bits = rows;
    return 0;
}
