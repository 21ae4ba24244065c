/*
 * Merges the indexes of the numbered zt2 archives into one map from entry name to archive number,
 * offset and size. ZT2OpenSet fills that map, and ZT2FindEntry finds nothing until it has run.
 * Both the map and its open flag are guarded by zt2Lock.
 */
#include "host/core/engine/fatal_error.h"
#include "host/storage/archives/archive_names.h"
#include "host/storage/archives/archive_state.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"

namespace zent {
namespace {

constexpr int kZt2ArchiveCount = 100;

std::string Zt2ArchiveName(int number) { return Format("%02d.zt2", number); }

// A later archive, and a later entry of one archive, replaces an earlier entry of its name.
void ZT2ReadIndex(const std::string& fileName, uint8_t number, std::map<std::string, Zt2Record>& entries) {
    FILE* file = platform::OpenFile(fileName, "rb");
    // A missing number is skipped rather than ending the scan, so 00.zt2 and 05.zt2 work without
    // those between.
    if (!file) return;
    std::optional<std::vector<Zt2IndexEntry>> index = ReadZt2Index(file);
    std::fclose(file);
    if (!index) ReportBrokenArchive(fileName);
    for (Zt2IndexEntry& entry : *index) {
        entries.insert_or_assign(std::move(entry.name), Zt2Record{number, entry.offset, entry.size});
    }
}

}  // namespace

void ZT2OpenSet() {
    // Built in a local map so that the lock is held only for the swap, not while up to 100 indexes
    // are read.
    std::map<std::string, Zt2Record> entries;
    for (int number = 0; number < kZt2ArchiveCount; ++number) {
        ZT2ReadIndex(Zt2ArchiveName(number), static_cast<uint8_t>(number), entries);
    }
    ArchiveState& state = Archives();
    std::lock_guard lock(state.zt2Lock);
    state.zt2.entries = std::move(entries);
    state.zt2.open = true;
}

bool ZT2SetOpen() {
    ArchiveState& state = Archives();
    std::lock_guard lock(state.zt2Lock);
    return state.zt2.open;
}

std::optional<Zt2Location> ZT2FindEntry(std::string_view name) {
    if (name.size() > kMaxArchiveNameLength) return std::nullopt;
    std::string key = NormalizeArchiveName(name);
    ArchiveState& state = Archives();
    std::lock_guard lock(state.zt2Lock);
    if (!state.zt2.open) return std::nullopt;
    auto found = state.zt2.entries.find(key);
    if (found == state.zt2.entries.end()) return std::nullopt;
    // The record keeps just the number, from which the file name is rebuilt: 7 gives "07.zt2".
    return Zt2Location{Zt2ArchiveName(found->second.archive), found->second.offset, found->second.size};
}

}  // namespace zent
