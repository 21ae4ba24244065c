/*
 * Looks a file up in the registered outside archives and copies it to a temporary file.
 * AddOutsideArchive appends paths to the shared settings, and ExtractFromOutsideArchives tries
 * them in that order. A path naming the DLL is served by the DLL's own functions; any other is
 * read here through its index. The first archive that delivers ends the search.
 */
#include "host/core/dispatch/dll_cache.h"
#include "host/storage/archives/archive_names.h"
#include "host/storage/archives/archive_state.h"
#include "host/storage/archives/archives.h"
#include "host/storage/archives/outside_archive_dll.h"
#include "platform/system/files.h"

namespace zent {
namespace {

bool IsOutsideArchiveDll(std::string_view path) {
    return NormalizeArchiveName(LastPathComponent(path)) == "arcspool.dll";
}

// GetFileInfo is asked first, so GetFile runs only for a name the DLL reports as held; a function
// that was not found or a nonzero result counts as not extracted.
bool ExtractWithDll(const std::string& dllPath, const std::string& name, const std::string& outputPath) {
    auto getFileInfo = reinterpret_cast<OutsideArchiveGetFileInfo>(GetDllProc(dllPath, "GetFileInfo"));
    auto getFile = reinterpret_cast<OutsideArchiveGetFile>(GetDllProc(dllPath, "GetFile"));
    return getFileInfo && getFile && getFileInfo(name.c_str()) == 0 &&
           getFile(name.c_str(), outputPath.c_str()) == 0;
}

std::optional<IndexedEntry> FindInSimpleArchive(FILE* file, std::string_view name) {
    if (name.size() > kMaxArchiveNameLength) return std::nullopt;
    std::optional<std::vector<IndexedEntry>> entries = ReadIndexedArchive(file, IndexLayout::Simple, 0);
    if (!entries) return std::nullopt;
    const IndexedEntry* entry = FindIndexedEntry(*entries, NormalizeArchiveName(name));
    if (!entry) return std::nullopt;
    // Returned by value, since the index it was found in is gone once this function ends.
    return *entry;
}

}  // namespace

void AddOutsideArchive(std::string_view path) { Archives().settings.outsideArchives.emplace_back(path); }

bool ReadSimpleArchive(std::string_view archivePath, std::string_view name, const std::string& outputPath) {
    FILE* file = platform::OpenFile(archivePath, "rb");
    if (!file) return false;
    std::optional<IndexedEntry> entry = FindInSimpleArchive(file, name);
    std::fclose(file);
    if (!entry) return false;
    std::optional<std::vector<uint8_t>> bytes =
        ReadFileRegion(archivePath, entry->dataOffset, static_cast<size_t>(entry->storedSize));
    return bytes && WriteNewTempFile(outputPath, *bytes);
}

bool ExtractFromOutsideArchives(std::string& name) {
    for (const std::string& archive : Archives().settings.outsideArchives) {
        std::string outputPath = NewTempFilePath(name);
        bool extracted = IsOutsideArchiveDll(archive) ? ExtractWithDll(archive, name, outputPath)
                                                      : ReadSimpleArchive(archive, name, outputPath);
        if (extracted) {
            // The name changes only on success; when every archive fails, the caller still has the
            // one it passed.
            name = outputPath;
            return true;
        }
    }
    return false;
}

}  // namespace zent
