/*
 * Reads arbitrary bytes as an archive index through an in-memory stream and aborts if an accepted
 * entry reaches outside the input.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/storage/archives/archive_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> file(data, data + size);
    FILE* stream = fmemopen(file.data(), file.size(), "rb");
    if (!stream) return 0;
    std::optional<std::vector<zent::Zt2IndexEntry>> entries = zent::ReadZt2Index(stream);
    std::fclose(stream);
    if (!entries) return 0;
    for (const zent::Zt2IndexEntry& entry : *entries) {
        // The signs are tested first, because a negative value cast to uint64_t wraps to a huge
        // one.
        if (entry.offset < 0 || entry.size < 0 || uint64_t(entry.offset) + uint64_t(entry.size) > size) std::abort();
    }
    return 0;
}
