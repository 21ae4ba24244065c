/*
 * Parses the archive indexes into lists of entries with normalized names and checked 32-bit
 * positions and sizes. The ZTA and simple layouts share one reader, which stores offsets counted
 * from the end of the prefix and keeps what it read before a bad entry. The ZT2 reader works out
 * offsets from the start of the file by adding up sizes, so one bad entry voids the whole list.
 */
#include "host/storage/archives/archive_index.h"

#include <climits>

#include "host/storage/archives/archive_names.h"
#include "host/storage/archives/lzss.h"

namespace zent {
namespace {

constexpr int kZt2Quote = '"';
constexpr int kZt2EndMark = 'e';

// Leaves the file at its start, which ReadZt2Index relies on for its first read.
std::optional<uint64_t> SizeOfOpenFile(FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
    off_t size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) return std::nullopt;
    return static_cast<uint64_t>(size);
}

bool ReadBytes(FILE* file, uint8_t* out, size_t count) { return std::fread(out, 1, count, file) == count; }

// `bytes` is 1 to 4, the room in `raw`. The two bytes 01 2C give 1 * 256 + 44 = 300.
std::optional<uint32_t> ReadBigEndian(FILE* file, int bytes) {
    uint8_t raw[4];
    if (!ReadBytes(file, raw, static_cast<size_t>(bytes))) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | raw[i];
    return value;
}

std::optional<uint32_t> ReadLittleEndian32(FILE* file) {
    uint8_t raw[4];
    if (!ReadBytes(file, raw, 4)) return std::nullopt;
    return uint32_t{raw[0]} | uint32_t{raw[1]} << 8 | uint32_t{raw[2]} << 16 | uint32_t{raw[3]} << 24;
}

// Name bytes up to `terminator`; nothing at the end of the file or past the longest name.
std::optional<std::string> ReadName(FILE* file, int terminator) {
    std::string name;
    for (;;) {
        int c = std::getc(file);
        if (c == EOF) return std::nullopt;
        // Tested before the length, so a name of exactly 255 bytes passes and a 256th byte fails.
        // Normalizing here lets lookups compare plain bytes.
        if (c == terminator) return NormalizeArchiveName(name);
        if (name.size() == kMaxArchiveNameLength) return std::nullopt;
        name.push_back(static_cast<char>(c));
    }
}

// Data at `position` of `size` bytes lies inside the file, and both fit the 32-bit fields.
bool DataInsideFile(uint64_t position, uint64_t size, uint64_t fileSize) {
    // The first two tests also keep the 64-bit sum from wrapping. An empty entry may sit right at
    // the end of the file.
    return position <= INT32_MAX && size <= INT32_MAX && position + size <= fileSize;
}

std::optional<IndexedEntry> ReadIndexedEntry(FILE* file, IndexLayout layout, uint64_t prefixBytes, uint64_t base,
                                             uint64_t fileSize) {
    IndexedEntry entry;
    std::optional<std::string> name = ReadName(file, '\0');
    if (!name) return std::nullopt;
    entry.name = std::move(*name);
    if (layout == IndexLayout::Zta) {
        int type = std::getc(file);
        // A negative type is EOF from getc; values above 2 have no decoder.
        if (type < 0 || type > static_cast<int>(ZtaEntryType::Lzss)) return std::nullopt;
        entry.type = static_cast<ZtaEntryType>(type);
    }
    std::optional<uint32_t> offset = ReadBigEndian(file, 4);
    std::optional<uint32_t> stored = ReadBigEndian(file, 4);
    // Simple entries have no expanded size, so the stored size stands for both.
    std::optional<uint32_t> expanded = layout == IndexLayout::Zta ? ReadBigEndian(file, 4) : stored;
    if (!offset || !stored || !expanded) return std::nullopt;
    uint64_t dataOffset = base + *offset;
    // The offset excludes the prefix, so the prefix comes off the file size too. In a 1000-byte
    // file with prefix 2, data at 900 may be 98 bytes long but not 99. The caller has checked that
    // this subtraction cannot go below zero.
    if (!DataInsideFile(dataOffset, *stored, fileSize - prefixBytes)) return std::nullopt;
    if (*expanded > INT32_MAX) return std::nullopt;
    // Refuses a size the stream could not produce: 13 stored bytes hold at most 8 copy tokens of
    // 17 bytes, and the bound is 8 * 17 + 1 = 137.
    if (entry.type == ZtaEntryType::Lzss && *expanded > MaxLzssOutput(*stored)) return std::nullopt;
    entry.dataOffset = static_cast<int32_t>(dataOffset);
    entry.storedSize = static_cast<int32_t>(*stored);
    entry.expandedSize = static_cast<int32_t>(*expanded);
    return entry;
}

}  // namespace

std::optional<std::vector<IndexedEntry>> ReadIndexedArchive(FILE* file, IndexLayout layout, int prefixBytes) {
    std::optional<uint64_t> fileSize = SizeOfOpenFile(file);
    if (!fileSize || *fileSize < static_cast<uint64_t>(prefixBytes)) return std::nullopt;
    if (fseeko(file, prefixBytes, SEEK_SET) != 0) return std::nullopt;
    std::optional<uint32_t> count = ReadBigEndian(file, 2);
    if (!count) return layout == IndexLayout::Simple ? std::optional(std::vector<IndexedEntry>{}) : std::nullopt;
    std::vector<IndexedEntry> entries;
    std::optional<uint32_t> base = ReadBigEndian(file, 4);
    // With a count but no whole base, the index is taken as empty, for ZTA files too.
    if (!base) return entries;
    for (uint32_t i = 0; i < *count; ++i) {
        std::optional<IndexedEntry> entry =
            ReadIndexedEntry(file, layout, static_cast<uint64_t>(prefixBytes), *base, *fileSize);
        if (!entry) break;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// `key` must already be normalized. The pointer refers into `entries` and lasts only while that
// vector is unchanged.
const IndexedEntry* FindIndexedEntry(const std::vector<IndexedEntry>& entries, std::string_view key) {
    for (const IndexedEntry& entry : entries) {
        if (entry.name == key) return &entry;
    }
    return nullptr;
}

std::optional<std::vector<Zt2IndexEntry>> ReadZt2Index(FILE* file) {
    std::optional<uint64_t> fileSize = SizeOfOpenFile(file);
    std::optional<uint32_t> dataStart = fileSize ? ReadLittleEndian32(file) : std::nullopt;
    if (!dataStart) return std::nullopt;
    std::vector<Zt2IndexEntry> entries;
    uint64_t offset = *dataStart;
    for (;;) {
        int mark = std::getc(file);
        if (mark == kZt2EndMark) return entries;
        // The end of the file lands here as well, so an index without its end mark is refused.
        if (mark != kZt2Quote) return std::nullopt;
        std::optional<std::string> name = ReadName(file, kZt2Quote);
        std::optional<uint32_t> size = name ? ReadLittleEndian32(file) : std::nullopt;
        if (!size || !DataInsideFile(offset, *size, *fileSize)) return std::nullopt;
        entries.push_back({std::move(*name), static_cast<int32_t>(offset), static_cast<int32_t>(*size)});
        // Only sizes are stored. With data starting at 100 and sizes 40 and 25, the entries lie at
        // 100 and 140.
        offset += *size;
    }
}

}  // namespace zent
