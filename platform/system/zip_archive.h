#pragma once
// A thin handle over one zip archive: entries written from files, found by name and extracted,
// and whole archives unpacked into a folder. Names are code page 932 bytes as scripts give them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;

namespace platform {

enum class ZipMode { Write, Append, Read };

class ZipArchive {
public:
    // Null for an empty name, a level above 10 (in its low four bits), or a file that cannot
    // be opened or created. Level 0 stores the entries, any other deflates them at that level.
    // Append makes a missing archive, and refuses (leaving it as it was) a file at the name that
    // does not open as one. An archive is written beside its name and renamed into place when
    // the handle closes; a device or a FIFO named as a new archive is written into
    // (OpenWritePlace), never replaced. A new archive that gets no entry is written empty.
    static std::unique_ptr<ZipArchive> Open(std::string_view archiveName, int level, ZipMode mode);
    ~ZipArchive();  // a writer gets its central directory here
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // A writer's new entry from a file, keeping its time and mode; '\' in the name becomes '/'.
    bool AddFile(std::string_view entryName, std::string_view fileName);
    // A reader's entry, its name matched regardless of ASCII case, written to `targetFile`
    // with the folders it needs (a file there in another letter case is replaced). False (nothing written) for a name that would leave the
    // target's folder (as ExtractAll passes over), and when the file's name or a folder on its
    // way inside the game folder is a link. Folders are not extracted. The temporary files
    // that a killed unpacking left in a folder it writes into go the first time it does, and
    // those of killed runs' unpackings anywhere before it writes (RecordUnpackFolder).
    bool ExtractEntry(std::string_view entryName, std::string_view targetFile);

private:
    ZipArchive(zip* archive, int level, int streamFd, std::string spool)
        : archive_(archive), level_(level), streamFd_(streamFd), spool_(std::move(spool)) {}
    static std::unique_ptr<ZipArchive> Opened(zip* archive, int level);
    bool ExtractIndex(long long index, std::string_view targetFile);
    friend bool ExtractAll(std::string_view archiveName, std::string_view targetFolder);

    zip* archive_;
    int level_;
    int streamFd_;       // a device or a FIFO named as the archive, or -1
    std::string spool_;  // where the archive is made for it (UTF-8)
};

// Every entry under the folder, its folders recreated. Folders, symbolic links and names that
// would leave the folder ("..", an absolute path, a drive letter) are passed over; the first
// failing entry ends it with false.
bool ExtractAll(std::string_view archiveName, std::string_view targetFolder);

// Creates every folder named before the path's last separator; false when one cannot be made
// or is a link.
bool CreateFolderChain(std::string_view path);

// Where '/' and '\' stand in code page 932 text; a trail byte that looks like '\' is no
// separator.
std::vector<size_t> SeparatorPositions(std::string_view cp932);
// The last separator, or npos.
size_t LastSeparator(std::string_view cp932);

// The entry name as stored: '\' turned into '/'.
std::string EntryNameOf(std::string_view name);

}  // namespace platform
