// The first byte picks the prefix length and the layout; the rest is the archive file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/storage/archives/archive_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Bits 0 and 1 give a prefix of 0 to 3 and bit 2 the layout: a first byte of 6 means prefix 2
    // with Simple.
    int prefix = data[0] & 3;
    zent::IndexLayout layout = data[0] & 4 ? zent::IndexLayout::Simple : zent::IndexLayout::Zta;
    std::vector<uint8_t> file(data + 1, data + size);
    FILE* stream = fmemopen(file.data(), file.size(), "rb");
    if (!stream) return 0;
    std::optional<std::vector<zent::IndexedEntry>> entries = zent::ReadIndexedArchive(stream, layout, prefix);
    std::fclose(stream);
    if (!entries) return 0;
    for (const zent::IndexedEntry& entry : *entries) {
        // Offsets count from behind the prefix: prefix 2, offset 10 and size 5 end at 17, so the
        // file needs 17 bytes.
        uint64_t end = uint64_t(prefix) + uint64_t(entry.dataOffset) + uint64_t(entry.storedSize);
        if (entry.dataOffset < 0 || entry.storedSize < 0 || end > file.size()) std::abort();
        // Only a null fails here, so duplicate names may find one another.
        if (zent::FindIndexedEntry(*entries, entry.name) == nullptr) std::abort();
    }
    return 0;
}
