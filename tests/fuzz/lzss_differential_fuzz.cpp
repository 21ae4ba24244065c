// Every build of the fast LZSS decoder against the plain ring loop: the same bytes for any
// stream and any claimed size. The first two bytes give the claimed expanded size (small, so
// the end of the output is met often), the rest is the stored stream.
#include <cstdint>
#include <cstdlib>

#include "host/storage/archives/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t expanded = static_cast<size_t>(data[0] | data[1] << 8) * 4;
    std::span<const uint8_t> stored(data + 2, size - 2);
    const std::vector<uint8_t> expected = zent::reference::LZSSDecode(stored, expanded);
    if (zent::LZSSDecode(stored, expanded) != expected || zent::baseline::LZSSDecode(stored, expanded) != expected) std::abort();
    if (zent::bitextract::Supported() && zent::bitextract::LZSSDecode(stored, expanded) != expected) std::abort();
    return 0;
}
