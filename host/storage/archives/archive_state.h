#pragma once
// The archive module's own record and the helpers its files share; not for other modules.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/storage/archives/archive_index.h"

namespace zent {

struct ArchiveSettings {
    bool ztaEnabled = false;
    bool oneBytePrefix = false;
    bool twoBytePrefix = false;
    std::string ztaFolder;
    std::string addZtaFolder;
    std::vector<std::string> outsideArchives;  // in declaration order
};

struct CachedZtaEntry {
    uint8_t archive = 0;
    ZtaEntryType type = ZtaEntryType::Stored;
    int32_t dataOffset = 0;
    int32_t storedSize = 0;
    int32_t expandedSize = 0;
};

struct ZtaCache {
    bool built = false;
    std::array<std::string, 256> archivePaths;  // by archive number
    std::unordered_map<std::string, CachedZtaEntry> entries;  // the first archive's entry of a name
};

struct Zt2Record {
    uint8_t archive = 0;
    int32_t offset = 0;
    int32_t size = 0;
};

struct Zt2Set {
    bool open = false;
    std::map<std::string, Zt2Record> entries;  // the latest archive's entry of a name
};

struct ArchiveState {
    ArchiveSettings settings;
    ZtaCache zta;
    Zt2Set zt2;
    std::mutex zt2Lock;  // ZT2GetFile may be called from a plug-in's own thread
};

ArchiveState& Archives();

[[noreturn]] void ReportBrokenArchive(std::string_view archiveName);
[[noreturn]] void ReportCannotOpen(std::string_view fileName);

// `size` bytes at `position`; nothing when the file cannot be opened or is shorter.
std::optional<std::vector<uint8_t>> ReadFileRegion(std::string_view path, int64_t position, size_t size);
// A new temporary file (see NewTempFilePath) with `bytes`; false when it cannot be made.
bool WriteNewTempFile(const std::string& path, std::span<const uint8_t> bytes);
// A fresh path in the temporary folder that keeps the file name of `name`, so players still
// see its extension; numbered by process and call, so two entries of one name, or two games
// sharing the folder, never write into a file another still plays from.
std::string NewTempFilePath(std::string_view name);

bool ExtractFromOutsideArchives(std::string& name);

}  // namespace zent
