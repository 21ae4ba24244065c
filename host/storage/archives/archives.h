#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/storage/archives/archive_index.h"
#include "host/storage/archives/lzss.h"
#include "host/storage/archives/plane_image.h"

// The game's archives: the ZTA set ("arc.zta", "arc1.zta", ... and the extra folders), the
// ZT2 set ("00.zt2" to "99.zt2") and the outside archives a script declares (an extraction
// DLL or plain indexed archive files). Names are code page 932 bytes and are found whatever
// their ASCII case, with '/' and '\' alike. A damaged ZTA index keeps the entries read before
// the damage; a broken ZT2 index or a damaged entry ends the script with the engine's message.
// Main thread only, except where an export says otherwise.

namespace zent {

// --- Settings given by the definition block ---------------------------------------------
enum class ZtaPrefix : uint8_t { None = 0, OneByte = 1, TwoBytes = 2 };
// `zta`, `zt2` (one-byte prefix), `zt3` (two-byte prefix); prefixes add up when both given.
void EnableZtaArchives(ZtaPrefix prefix = ZtaPrefix::None);
bool ZtaArchivesEnabled();
int ZtaPrefixBytes();
// `ztadir`: "<folder>\arc.zta", "<folder>\arc1.zta", ... in place of the current folder.
void SetZtaFolder(std::string_view folder);
// `addztadir`: "<folder>\arc.zta" is read after the numbered archives of the current folder.
void SetAddZtaFolder(std::string_view folder);
// An outside archive: a path whose last component is "arcspool.dll" is the extraction DLL
// (see outside_archive_dll.h); any other path is a simple indexed archive file.
void AddOutsideArchive(std::string_view path);

// --- Game reset -----------------------------------------------------------------------
// Builds the ZTA name cache when the archives are enabled (once per run) and opens the ZT2
// set when "00.zt2" exists (again at every reset).
void ReadArchiveIndexes();
void ZTABuildCache();
void ZT2OpenSet();
bool ZT2SetOpen();

// --- Lookup -----------------------------------------------------------------------------
struct ZtaLocation {
    std::string archivePath;
    ZtaEntryType type = ZtaEntryType::Stored;
    int64_t dataPosition = 0;  // file position of the entry's data, archive prefix included
    int32_t storedSize = 0;
    int32_t expandedSize = 0;
};
// The first archive that holds the name (earlier archive numbers shadow later ones); nothing
// while the archives are not enabled. Before the cache is built the indexes are read directly.
std::optional<ZtaLocation> ZTAFindEntry(std::string_view name);

struct Zt2Location {
    std::string archiveName;  // "07.zt2"
    int32_t offset = 0;
    int32_t size = 0;
};
// The latest archive of the set that holds the name; nothing while the set is not open.
std::optional<Zt2Location> ZT2FindEntry(std::string_view name);

// --- Reading ----------------------------------------------------------------------------
// A file's bytes from the ZT2 set, then the ZTA archives, then the outside archives. A
// plane-coded ZTA entry comes back as an uncompressed 24-bit BMP file; LZSS entries expanded.
std::optional<std::vector<uint8_t>> ReadArchivedFile(std::string_view name);
// The three sources one by one, for callers that check what each source may serve.
std::vector<uint8_t> ReadZt2Entry(const Zt2Location& entry);
std::vector<uint8_t> ReadZtaEntry(const ZtaLocation& entry);
std::optional<std::vector<uint8_t>> ReadFromOutsideArchives(std::string_view name);

// Copies an archived file into the temporary folder for players that need a real file; on
// success `name` becomes the temporary file's path (the caller deletes it). Refused while the
// ZT2 set is open, as that set only serves images and plug-ins.
bool ExtractToTempFile(std::string& name);

// A plain indexed archive's entry copied to `outputPath`; false when it is not there.
bool ReadSimpleArchive(std::string_view archivePath, std::string_view name, const std::string& outputPath);

// A plane-coded ("spb") picture file on disk; nothing when missing or broken.
std::optional<PlaneImage> LoadPlaneCodedFile(std::string_view fileName);

// Forgets every setting, index and cache, as at the start of a run.
void ResetArchiveState();

}  // namespace zent
