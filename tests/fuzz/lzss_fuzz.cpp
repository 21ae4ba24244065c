// The first four bytes give the claimed expanded size, the rest is the stored stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/storage/archives/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t expanded;
    std::memcpy(&expanded, data, 4);
    std::span<const uint8_t> stored(data + 4, size - 4);
    std::vector<uint8_t> out = zent::LZSSDecode(stored, expanded);
    if (out.size() > expanded || out.size() > zent::MaxLzssOutput(stored.size())) std::abort();
    return 0;
}
