/*
 * Hands plug-ins a C view of the archive lookups, turning optional results into 1 or 0 and filling
 * the output pointers only on success. One lookup goes through the host's ZT2 set, while the other
 * opens the named ZTA file and reads its index afresh on each call.
 */
#include "host/storage/archives/archive_exports.h"

#include <climits>
#include <cstring>

#include "host/storage/archives/archive_names.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"

extern "C" int ZT2GetFile(const char* name, char* archiveName, int* offset, int* size) {
    if (!name || !archiveName || !offset || !size) return 0;
    std::optional<zent::Zt2Location> entry = zent::ZT2FindEntry(name);
    if (!entry) return 0;
    // The extra byte is the terminator, so the caller's buffer must hold the name plus one.
    std::memcpy(archiveName, entry->archiveName.c_str(), entry->archiveName.size() + 1);
    *offset = entry->offset;
    *size = entry->size;
    return 1;
}

extern "C" int32_t ZTAGetFile(const char* name, const char* archiveFile, int32_t* offset, int32_t* size) {
    if (!name || !archiveFile || !offset || !size || std::strlen(name) > zent::kMaxArchiveNameLength) return 0;
    FILE* file = platform::OpenFile(archiveFile, "rb");
    if (!file) return 0;
    int prefixBytes = zent::ZtaPrefixBytes();
    std::optional<std::vector<zent::IndexedEntry>> entries =
        zent::ReadIndexedArchive(file, zent::IndexLayout::Zta, prefixBytes);
    std::fclose(file);
    if (!entries) return 0;
    const zent::IndexedEntry* entry = zent::FindIndexedEntry(*entries, zent::NormalizeArchiveName(name));
    if (!entry) return 0;
    // Index offsets start after the prefix: prefix 2 and data offset 150 give file position 152.
    // The sum is made in 64 bits because the prefix can push it past INT32_MAX.
    int64_t position = int64_t{prefixBytes} + entry->dataOffset;
    if (position > INT32_MAX) return 0;
    *offset = static_cast<int32_t>(position);
    *size = entry->storedSize;
    return 1;
}
