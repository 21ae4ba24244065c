/*
 * Reads the front of a file in two steps through one open handle: the 12-byte header decides how
 * many bytes to keep, then those bytes are read again from offset 0. Both public readers share
 * this path and differ only in whether a file without the RIFF mark is refused or kept whole.
 */
#include "platform/system/riff_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "platform/system/clock.h"
#include "platform/system/files.h"

namespace platform {
namespace {

constexpr size_t kHeaderBytes = 12;
constexpr uint64_t kSizeFieldEnd = 8;  // the length the header names counts from here

uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

RiffRead Refused(RiffFault fault) { return {{}, fault}; }

// The first `size` bytes of the file into room made for them.
RiffRead ReadFront(const OpenedFile& file, uint64_t size) {
    RiffRead read;
    std::optional<size_t> got;
    try {
        // The string grows to the kept size here, so running out of memory becomes a fault for the
        // caller instead of an exception.
        got = AppendFilled(read.bytes, static_cast<size_t>(size), [&](char* into) {
            return file.ReadAt(0, reinterpret_cast<uint8_t*>(into), static_cast<size_t>(size), EndIfAskedDuringLongWork);
        });
    } catch (const std::bad_alloc&) {
        return Refused(RiffFault::OutOfMemory);
    }
    if (!got) return Refused(RiffFault::Missing);
    return read;
}

RiffRead ReadHeaderFirst(std::string_view name, uint64_t largestFile, bool othersWhole) {
    // Opened without a size limit, because the bound applies to the bytes kept, not to the file's
    // full length.
    const std::optional<OpenedFile> file = OpenFileForReading(name, std::numeric_limits<uint64_t>::max());
    if (!file) return Refused(RiffFault::Missing);
    uint8_t header[kHeaderBytes] = {};
    const std::optional<size_t> got = file->ReadAt(0, header, kHeaderBytes);
    if (!got) return Refused(RiffFault::Missing);
    uint64_t keep = file->Size();
    if (*got == kHeaderBytes && std::memcmp(header, "RIFF", 4) == 0)
        keep = std::min(keep, kSizeFieldEnd + LittleEndian32(header + 4));
    else if (!othersWhole)
        return Refused(RiffFault::NotRiff);
    if (keep > largestFile) return Refused(RiffFault::TooLarge);
    return ReadFront(*file, keep);
}

}  // namespace

RiffRead ReadRiffFile(std::string_view name, uint64_t largestFile) { return ReadHeaderFirst(name, largestFile, false); }

RiffRead ReadRiffOrOtherFile(std::string_view name, uint64_t largestFile) {
    return ReadHeaderFirst(name, largestFile, true);
}

}  // namespace platform
