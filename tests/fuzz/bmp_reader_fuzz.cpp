// Feeds arbitrary bytes to the BMP reader: every input must load a picture whose memory holds
// every row the header promises, or load nothing; never a crash or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "host/graphics/surfaces/bmp_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zent::DIBSurface surface;
    if (!zent::SurfaceLoadBMP(surface, std::span(data, size))) return 0;
    const zent::DIBDescriptor& d = surface.desc;
    // Touch the first and last byte of every row, so a short allocation shows.
    volatile uint8_t sink = 0;
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* row = d.bits + zent::SurfaceRowAddress(d, y);
        sink = sink ^ row[0] ^ row[zent::DibStride(d.infoHeader.bitCount, d.width) - 1];
    }
    for (int i = 0; i < 4 * d.paletteEntries; ++i) sink = sink ^ d.palette[i];
    return 0;
}
