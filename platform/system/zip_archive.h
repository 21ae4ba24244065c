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

struct FolderNames;

// The folder one unpacking writes into, and the folders it makes below it. Each folder is
// read for its names once, and its names kept as the unpacking adds to them: a name found
// without regard to ASCII case costs a lookup, not a walk through a folder of thousands that
// the unpacking itself fills.
class UnpackFolder {
public:
    // `folder` (code page 932), found case-blind and made where missing, with no link on its
    // way below the game folder (OpenFolderWithoutLinks).
    explicit UnpackFolder(std::string_view folder);
    ~UnpackFolder();
    UnpackFolder(const UnpackFolder&) = delete;
    UnpackFolder& operator=(const UnpackFolder&) = delete;
    bool IsOpen() const { return fd_ >= 0; }

    // Where a file of `path` (relative to the folder, code page 932, '/' or '\' between its
    // components) goes: the folder that holds it, open (the caller's to close; -1 when one of
    // its folders is a link or cannot be made, or the whole is too long), and its leaf on disk
    // (UTF-8): a name the folder holds in another letter case, else the path's own. A path that
    // ends with a separator names a folder, made with the others, and has no leaf.
    struct Spot {
        int folderFd = -1;
        std::string leaf;
        FolderNames* names = nullptr;  // of the folder that holds it
    };
    Spot SpotOf(std::string_view path);
    // The unpacking wrote the spot's file.
    static void Wrote(const Spot& spot);

private:
    struct Listings;
    FolderNames* NamesOf(int folderFd);
    int OpenChild(int folderFd, std::string_view cp932Name);

    int fd_;
    size_t nameBytes_;  // of the folder's name, for the bound on a whole path
    std::unique_ptr<Listings> listings_;
};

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
    // A reader's entry, its name matched regardless of ASCII case, written at `path` in
    // `target` with the folders it needs (a file there in another letter case is replaced).
    // False (nothing written) for a name that would leave the target's folder (as ExtractAll
    // passes over), and when the file's name or a folder on its way inside the game folder is
    // a link. A folder entry makes only its folders. The temporary files that a killed
    // unpacking left in a folder it writes into go the first time it does, and those of killed
    // runs' unpackings anywhere before it writes (RecordUnpackFolder).
    bool ExtractEntry(std::string_view entryName, UnpackFolder& target, std::string_view path);

private:
    ZipArchive(zip* archive, int level, int streamFd, std::string spool)
        : archive_(archive), level_(level), streamFd_(streamFd), spool_(std::move(spool)) {}
    static std::unique_ptr<ZipArchive> Opened(zip* archive, int level);
    bool ExtractIndex(long long index, const UnpackFolder::Spot& spot);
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

// Where '/' and '\' stand in code page 932 text; a trail byte that looks like '\' is no
// separator.
std::vector<size_t> SeparatorPositions(std::string_view cp932);
// The last separator, or npos.
size_t LastSeparator(std::string_view cp932);

// The entry name as stored: '\' turned into '/'.
std::string EntryNameOf(std::string_view name);

}  // namespace platform
