#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

// Index readers for the three archive layouts. Each checks every number against the file
// before it is kept, never reading out of bounds.

enum class ZtaEntryType : uint8_t { Stored = 0, PlaneImage = 1, Lzss = 2 };

// An entry of a ZTA or simple archive (both big-endian: count, base, then named entries).
struct IndexedEntry {
    std::string name;  // normalized (NormalizeArchiveName)
    ZtaEntryType type = ZtaEntryType::Stored;
    int32_t dataOffset = 0;  // base + offset: from the end of the prefix bytes
    int32_t storedSize = 0;
    int32_t expandedSize = 0;
};

enum class IndexLayout {
    Zta,     // entries carry a type byte and an expanded size
    Simple,  // name, offset and size only; a file too short for its count holds no entries
};

// The entries of a ZTA or simple index. An index cut short, or counting more entries than it
// holds (the count then runs into the data), ends at the first entry that cannot be read whole,
// whose name is longer than kMaxArchiveNameLength bytes or whose data lie outside the file: the
// entries before it are kept. Nothing when a ZTA file is too short for its count.
std::optional<std::vector<IndexedEntry>> ReadIndexedArchive(FILE* file, IndexLayout layout, int prefixBytes);

// The first entry of a normalized name, or null.
const IndexedEntry* FindIndexedEntry(const std::vector<IndexedEntry>& entries, std::string_view key);

// An entry of a ZT2 archive (little-endian): its data follow the earlier entries' data.
struct Zt2IndexEntry {
    std::string name;  // normalized
    int32_t offset = 0;
    int32_t size = 0;
};

// Nothing when any part of the index is broken.
std::optional<std::vector<Zt2IndexEntry>> ReadZt2Index(FILE* file);

}  // namespace zent
