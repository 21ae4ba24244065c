#include <climits>

#include "host/core/engine/fatal_error.h"
#include "host/storage/archives/archive_names.h"
#include "host/storage/archives/archive_state.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"

namespace zent {
namespace {

constexpr int kLastCurrentFolderArchive = 9;
constexpr int kLastArchiveNumber = 255;  // archive numbers are kept in one byte
constexpr uint8_t kAddFolderArchive = 10;

struct ZtaArchiveFile {
    uint8_t number;
    std::string path;
};

std::string ZtaArchivePath(const std::string& folder, int number) {
    std::string file = number == 0 ? std::string("arc.zta") : Format("arc%d.zta", number);
    return folder.empty() ? file : folder + "\\" + file;
}

// The archives in lookup order. The numbered ones stop at the first that is missing; the
// extra folder's archive is read whatever the gap, since adding it is its only purpose.
std::vector<ZtaArchiveFile> ListZtaArchives() {
    const ArchiveSettings& settings = Archives().settings;
    bool inFolder = !settings.ztaFolder.empty();
    int last = inFolder ? INT_MAX : kLastCurrentFolderArchive;
    std::vector<ZtaArchiveFile> archives;
    for (int number = 0; number <= last; ++number) {
        std::string path = ZtaArchivePath(settings.ztaFolder, number);
        if (!platform::FileExists(path)) break;
        if (number > kLastArchiveNumber) ReportBrokenArchive(path);
        archives.push_back({static_cast<uint8_t>(number), std::move(path)});
    }
    if (!inFolder && !settings.addZtaFolder.empty()) {
        std::string path = ZtaArchivePath(settings.addZtaFolder, 0);
        if (platform::FileExists(path)) archives.push_back({kAddFolderArchive, std::move(path)});
    }
    return archives;
}

// A damaged index gives the entries read before the damage; nothing, for an archive too short
// to hold its count, ends the scan of the archives there.
std::optional<std::vector<IndexedEntry>> ReadZtaIndex(const std::string& path) {
    FILE* file = platform::OpenFile(path, "rb");
    if (!file) ReportCannotOpen(path);
    std::optional<std::vector<IndexedEntry>> entries = ReadIndexedArchive(file, IndexLayout::Zta, ZtaPrefixBytes());
    std::fclose(file);
    return entries;
}

CachedZtaEntry CacheRecord(uint8_t archive, const IndexedEntry& entry) {
    return {archive, entry.type, entry.dataOffset, entry.storedSize, entry.expandedSize};
}

ZtaLocation LocationOf(const std::string& archivePath, const CachedZtaEntry& entry) {
    return {archivePath, entry.type, ZtaPrefixBytes() + int64_t{entry.dataOffset}, entry.storedSize,
            entry.expandedSize};
}

std::optional<ZtaLocation> FindInCache(const std::string& key) {
    const ZtaCache& cache = Archives().zta;
    auto found = cache.entries.find(key);
    if (found == cache.entries.end()) return std::nullopt;
    return LocationOf(cache.archivePaths[found->second.archive], found->second);
}

// Before the cache exists (the script's first line may come from an archive) the settings
// may still change, so the indexes are read afresh each time.
std::optional<ZtaLocation> FindByReadingIndexes(const std::string& key) {
    for (const ZtaArchiveFile& archive : ListZtaArchives()) {
        std::optional<std::vector<IndexedEntry>> entries = ReadZtaIndex(archive.path);
        if (!entries) break;
        if (const IndexedEntry* entry = FindIndexedEntry(*entries, key)) {
            return LocationOf(archive.path, CacheRecord(archive.number, *entry));
        }
    }
    return std::nullopt;
}

}  // namespace

void EnableZtaArchives(ZtaPrefix prefix) {
    ArchiveSettings& settings = Archives().settings;
    settings.ztaEnabled = true;
    if (prefix == ZtaPrefix::OneByte) settings.oneBytePrefix = true;
    if (prefix == ZtaPrefix::TwoBytes) settings.twoBytePrefix = true;
}

bool ZtaArchivesEnabled() { return Archives().settings.ztaEnabled; }

int ZtaPrefixBytes() {
    const ArchiveSettings& settings = Archives().settings;
    return (settings.oneBytePrefix ? 1 : 0) + (settings.twoBytePrefix ? 2 : 0);
}

void SetZtaFolder(std::string_view folder) { Archives().settings.ztaFolder = folder; }

void SetAddZtaFolder(std::string_view folder) { Archives().settings.addZtaFolder = folder; }

void ZTABuildCache() {
    ZtaCache& cache = Archives().zta;
    if (cache.built) return;
    for (const ZtaArchiveFile& archive : ListZtaArchives()) {
        std::optional<std::vector<IndexedEntry>> entries = ReadZtaIndex(archive.path);
        if (!entries) break;
        cache.archivePaths[archive.number] = archive.path;
        for (IndexedEntry& entry : *entries) cache.entries.try_emplace(std::move(entry.name), CacheRecord(archive.number, entry));
    }
    cache.built = true;
}

std::optional<ZtaLocation> ZTAFindEntry(std::string_view name) {
    if (!ZtaArchivesEnabled() || name.size() > kMaxArchiveNameLength) return std::nullopt;
    std::string key = NormalizeArchiveName(name);
    return Archives().zta.built ? FindInCache(key) : FindByReadingIndexes(key);
}

}  // namespace zent
