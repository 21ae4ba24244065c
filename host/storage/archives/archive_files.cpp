/*
 * Turns archive entries into file bytes, or into temporary files for callers that need a path. A
 * name is tried in the ZT2 set, then the ZTA archives, then the outside archives, and the location
 * found leads to a file region that is decoded by its entry type. A name found nowhere gives an
 * empty result, but an entry that was found and cannot be read ends the script.
 */
#include "host/core/engine/fatal_error.h"
#include "host/storage/archives/archive_state.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// An outside archive counts its entries' sizes in 32 bits.
constexpr uint64_t kLargestArchiveEntry = uint64_t{1} << 32;

// The report does not return, so the dereference is reached only with bytes in hand. A file
// shorter than the region is reported the same way as one that cannot be opened.
std::vector<uint8_t> ReadRegionOrReport(std::string_view archivePath, int64_t position, int32_t size) {
    std::optional<std::vector<uint8_t>> bytes = ReadFileRegion(archivePath, position, static_cast<size_t>(size));
    if (!bytes) ReportCannotOpen(archivePath);
    return std::move(*bytes);
}

std::vector<uint8_t> ToBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::vector<uint8_t> ReadZtaEntry(const ZtaLocation& entry) {
    std::vector<uint8_t> stored = ReadRegionOrReport(entry.archivePath, entry.dataPosition, entry.storedSize);
    switch (entry.type) {
        case ZtaEntryType::Stored: return stored;
        // An LZSS stream that runs out early gives fewer bytes than the expanded size, without an
        // error.
        case ZtaEntryType::Lzss: return LZSSDecode(stored, static_cast<size_t>(entry.expandedSize));
        case ZtaEntryType::PlaneImage: break;
    }
    std::optional<PlaneImage> image = DecodePlaneImage(stored);
    if (!image) ReportBrokenArchive(entry.archivePath);
    return PlaneImageToBmp(*image);
}

void ReadArchiveIndexes() {
    if (ZtaArchivesEnabled()) ZTABuildCache();
    if (platform::FileExists("00.zt2")) ZT2OpenSet();
}

std::vector<uint8_t> ReadZt2Entry(const Zt2Location& entry) {
    return ReadRegionOrReport(entry.archiveName, entry.offset, entry.size);
}

std::optional<std::vector<uint8_t>> ReadArchivedFile(std::string_view name) {
    if (std::optional<Zt2Location> entry = ZT2FindEntry(name)) return ReadZt2Entry(*entry);
    if (std::optional<ZtaLocation> entry = ZTAFindEntry(name)) return ReadZtaEntry(*entry);
    return ReadFromOutsideArchives(name);
}

std::optional<std::vector<uint8_t>> ReadFromOutsideArchives(std::string_view name) {
    std::string path(name);
    // The call replaces `path`, the archive name, with the path of the extracted file.
    if (!ExtractFromOutsideArchives(path)) return std::nullopt;
    std::optional<std::string> bytes = platform::ReadWholeFile(path, kLargestArchiveEntry);
    // Removed before the read result is checked, so a failed read leaves no temporary file behind
    // either.
    platform::RemoveFile(path);
    if (!bytes) return std::nullopt;
    return ToBytes(*bytes);
}

bool ExtractToTempFile(std::string& name) {
    if (ZT2SetOpen()) {
        FatalScriptError(SJ("エラー"), SJ("ZT2はテンポラリファイルへの展開に対応していません。（とりあえず）"));
    }
    std::optional<ZtaLocation> entry = ZTAFindEntry(name);
    if (!entry) return ExtractFromOutsideArchives(name);
    // Plane images are not extracted to a file; the script ends with the name that was asked for.
    if (entry->type == ZtaEntryType::PlaneImage) ReportCannotOpen(name);
    std::string outputPath = NewTempFilePath(name);
    if (!WriteNewTempFile(outputPath, ReadZtaEntry(*entry))) ReportCannotOpen(outputPath);
    // Replaced only once the file is written, since the messages above still need the requested
    // name.
    name = outputPath;
    return true;
}

std::optional<PlaneImage> LoadPlaneCodedFile(std::string_view fileName) {
    std::optional<std::string> bytes = platform::ReadWholeFile(fileName, platform::kLargestPictureFile);
    if (!bytes) return std::nullopt;
    return DecodePlaneImage(ToBytes(*bytes));
}

}  // namespace zent
