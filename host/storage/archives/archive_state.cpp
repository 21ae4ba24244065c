/*
 * Holds the archive module's single shared state and the file and error helpers used around it.
 * The state is created on first use and lives until the program ends; resetting it replaces its
 * contents in place.
 */
#include "host/storage/archives/archive_state.h"

#include <cstdio>

#include "host/core/engine/fatal_error.h"
#include "host/storage/archives/archive_names.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {

ArchiveState& Archives() {
    static ArchiveState state;
    return state;
}

void ResetArchiveState() {
    ArchiveState& state = Archives();
    // The fields are replaced one by one because the mutex cannot be assigned, and it is held
    // throughout so that a ZT2 lookup taking the same lock never meets a half-cleared set.
    std::lock_guard lock(state.zt2Lock);
    state.settings = ArchiveSettings{};
    state.zta = ZtaCache{};
    state.zt2 = Zt2Set{};
}

void ReportBrokenArchive(std::string_view archiveName) {
    FatalScriptError(SJ("エラー"), Format(SJ("アーカイブ\"%s\"が壊れています！").c_str(), std::string(archiveName).c_str()));
}

void ReportCannotOpen(std::string_view fileName) {
    FatalScriptError(SJ("エラー"), Format(SJ("%sが開けませんでした。").c_str(), std::string(fileName).c_str()));
}

std::optional<std::vector<uint8_t>> ReadFileRegion(std::string_view path, int64_t position, size_t size) {
    FILE* file = platform::OpenFile(path, "rb");
    if (!file) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    // All or nothing: a partial read counts as failure, while a size of 0 succeeds with no bytes.
    bool complete = fseeko(file, position, SEEK_SET) == 0 && std::fread(bytes.data(), 1, size, file) == size;
    std::fclose(file);
    if (!complete) return std::nullopt;
    return bytes;
}

bool WriteNewTempFile(const std::string& path, std::span<const uint8_t> bytes) {
    return platform::WriteNewTemporaryFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string NewTempFilePath(std::string_view name) {
    std::string_view fileName = LastPathComponent(name);
    // These names cannot serve as a file name, so "folder\" becomes "entry".
    if (fileName.empty() || fileName == "." || fileName == "..") fileName = "entry";
    return platform::NewTemporaryFileName(fileName);
}

}  // namespace zent
