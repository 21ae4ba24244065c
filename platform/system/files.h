#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// File names reach this layer as the engine holds them: code page 932 bytes, with '\' or
// '/' between components, relative to the game folder. Every component matches an existing
// one without regard to ASCII case, as the games were written for a case-blind file system.

// Makes `utf8Path` the game folder and the current directory; false when it is not a folder.
bool EnterGameFolder(const std::string& utf8Path);
// The game folder's absolute path as code page 932 text, for messages that name it.
std::string GameFolderPath();

// The on-disk (UTF-8) path of an existing file or folder, or nothing.
std::optional<std::string> FindPath(std::string_view name);
// The on-disk path to create or replace `name`: existing components are matched, the rest kept.
std::string PathForWriting(std::string_view name);

bool FileExists(std::string_view name);  // a regular file
bool FolderExists(std::string_view name);
// Like fopen with a Windows-style name, taking only a regular file: a device, FIFO or socket
// under a game's name is missing (and opening never waits for a FIFO's other end). "r" modes
// find the file case-blind; the others never write through a link at the name.
FILE* OpenFile(std::string_view name, const char* mode);
// For reading, as the engine's own readers do: the file at the on-disk (UTF-8) path the engine
// found and handed to an outside library, or else the file of a name as a script wrote it.
FILE* OpenFileAtPathOrName(const char* path);

// Whose choice the name a writer fills is. A link at a name the engine chose (a save, a log, a
// game's file) was planted there: it is replaced, never followed. A path a person named (the
// command line's outputs) goes where it says, as a shell's ">" and cp go: a link there is
// followed to the file, device or pipe it leads to (a missing one is made), and stays.
enum class NameChosenBy { Engine, Person };

// What a writer finds at the name it is to fill, looked at without following a link (or
// through it, for a name a person chose).
enum class NameHolds {
    Replaceable,  // nothing, a regular file or a link: a new file takes the name by a rename
    Stream,       // a character device or a FIFO: written into where it stands, never replaced
    // A folder, a disk, a socket, a stream that would not open, or a regular file whose
    // permission bits do not let the running user write it (root too): errno says why.
    Refused,
};
struct WritePlace {
    NameHolds holds = NameHolds::Replaceable;
    // A Stream's, opened for writing without making or cutting anything, and non-blocking: its
    // writers wait on it as WriteWhole does (bounded_writes.h). The caller's.
    int fd = -1;
};
// The look every writer of the engine takes before it writes `leaf` in the folder open as
// `folderFd` (with AT_FDCWD any UTF-8 path): a device or a pipe named as an output is written
// into as every tool writes into one, and only what a rename may take the place of is replaced.
// A FIFO is written only while something reads it: one no one reads is refused, not waited on,
// and one whose reader takes nothing for a few seconds fails the write.
WritePlace OpenWritePlace(int folderFd, const std::string& leaf, NameChosenBy chosenBy = NameChosenBy::Engine);

// Bounds of formats that several layers read whole. The largest picture the surfaces take,
// uncompressed, with room for the headers and for chunk overhead of a compressed file:
inline constexpr uint64_t kLargestPictureFile = (uint64_t{1} << 30) + (uint64_t{1} << 26);
// Text of settings (INI files, the registry stand-in, a plug-in's saved state, Lua sources):
// far beyond any a game holds, and still small enough to hold in memory.
inline constexpr uint64_t kLargestTextFile = uint64_t{64} << 20;

enum class FileAppend {
    Appended,
    Missing,   // missing, or not a regular file
    TooLarge,  // a regular file over the bound: damaged rather than missing
};
// Appends the whole of a regular file of at most `maxBytes` to `out`, read at once into room
// sized from the file, with `roomAfter` bytes more kept for what the caller adds behind it. A
// large file is read in pieces, and `betweenPieces` (when given) runs between them, so a long
// load can still be ended.
FileAppend AppendRegularFile(std::string_view name, uint64_t maxBytes, std::string& out, size_t roomAfter = 0,
                             void (*betweenPieces)() = nullptr);

// Grows `out` by `count` bytes that `fill` writes from the pointer it is given, and keeps as
// many as `fill` says it wrote (none when it failed: nothing). An exception from `fill` (the
// program's end, asked for between pieces of a long read) may not leave the string's own fill,
// which would leave the string undefined: it goes on once the string holds what was written.
std::optional<size_t> AppendFilled(std::string& out, size_t count,
                                   const std::function<std::optional<size_t>(char* into)>& fill);

// What ReadRegularFile found.
struct FileRead {
    std::optional<std::string> bytes;  // nothing when missing, not a regular file, or too large
    bool tooLarge = false;
};
FileRead ReadRegularFile(std::string_view name, uint64_t maxBytes);
std::optional<std::string> ReadWholeFile(std::string_view name, uint64_t maxBytes);

// The bytes of a whole regular file for a reader that only looks at them, read into a buffer
// that is never filled before: a picture's bytes cost one copy from the system, no more. (A
// read-only mapping costs more here: its page faults and its undoing outweigh the copy.)
class FileBytes {
public:
    const uint8_t* Data() const { return data_.get(); }
    size_t Size() const { return size_; }

private:
    friend std::optional<FileBytes> ReadFileBytes(std::string_view name, uint64_t maxBytes);

    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};
// Nothing when missing, not a regular file, or over `maxBytes`.
std::optional<FileBytes> ReadFileBytes(std::string_view name, uint64_t maxBytes);
// A regular file held open for reading parts of it where they lie, so that a reader can put
// the bytes it keeps straight into their last place.
class OpenedFile {
public:
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&&) = delete;
    OpenedFile(const OpenedFile&) = delete;
    ~OpenedFile();

    uint64_t Size() const { return size_; }
    // Up to `size` bytes from `offset`: fewer where the file ends sooner, nothing on an error.
    // A large read goes in pieces, with `betweenPieces` (when given) run between them.
    std::optional<size_t> ReadAt(uint64_t offset, uint8_t* into, size_t size, void (*betweenPieces)() = nullptr) const;

private:
    friend std::optional<OpenedFile> OpenFileForReading(std::string_view name, uint64_t maxBytes);
    OpenedFile(int fd, uint64_t size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    uint64_t size_ = 0;
};
// Nothing when missing, not a regular file, or over `maxBytes`, as for ReadFileBytes.
std::optional<OpenedFile> OpenFileForReading(std::string_view name, uint64_t maxBytes);
// Size in bytes, 0 when the file cannot be opened.
long FileSize(std::string_view name);

// The one name of the write file through which this process writes the file at `path` (a leaf,
// or a path whose last component is the leaf) before it takes that name, for every writer:
// ".<leaf>.zent-<pid>.part" beside it. A leaf too long for that form keeps its head and a hash
// of the whole, so the name stays within the file system's 255 bytes whatever the leaf. The
// sweeps below know every name of this form, and remove none this process holds open.
std::string WriteFileNameFor(const std::string& path);

// Writes to the write file of `name` (WriteFileNameFor), flushes it to disk and renames it over
// `name`, so a crash or kill mid-write leaves the previous file whole; then flushes the folder,
// so the new name outlasts a power loss.
bool WriteFileAtomic(std::string_view name, std::string_view bytes);
// The same for an on-disk (UTF-8) path taken as given, such as one from the command line.
bool WriteFileAtomicAtPath(const std::string& utf8Path, std::string_view bytes,
                           NameChosenBy chosenBy = NameChosenBy::Engine);
struct FileOwner {
    uid_t user;
    gid_t group;
};
// The write file (WriteFileNameFor) that takes the place of `leaf` in a folder only once it is
// whole, with the owner, group and permission bits of the file it replaces. It is made afresh:
// whatever stood at its name (a link planted there, the file of a killed run) is removed, never
// followed, and only the regular file written through it is ever renamed into place. Its system
// calls are those of CurrentFileCalls() (file_calls.h).
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { Discard(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // `leaf` in the folder open as `folderFd`; with AT_FDCWD it may be any UTF-8 path. A device
    // or a FIFO at the leaf is written into where it stands instead, and a file the user may not
    // write is refused (OpenWritePlace). A name a person chose takes the place of the file its
    // links lead to, and the write files that ended runs left beside that file, where no
    // start-up sweep looks, are removed first.
    bool Create(int folderFd, std::string leaf, NameChosenBy chosenBy = NameChosenBy::Engine);
    bool IsOpen() const { return fd_ >= 0; }
    bool WritesInPlace() const { return inPlace_; }
    // For a writer that writes with bounds of its own (a pipe whose reader may stall), or goes
    // back to fill in a header: what it writes there is its own to check.
    int Descriptor() const { return fd_; }
    // False once any piece failed to be written.
    bool Write(std::string_view bytes);
    // Where the next Write goes, for a format that fills in a header once what follows it is
    // written; false for a device or a FIFO written where it stands.
    bool MoveTo(uint64_t offset);
    // Flushes to disk when `sync`, then renames over the leaf (and, when `sync`, flushes the
    // folder that holds it); removes the temporary file when anything failed.
    bool Commit(bool sync);
    void Discard();

private:
    bool WriteInPlace(int streamFd);  // -1 (refused) leaves the file closed
    bool CloseInPlace();

    int folderFd_ = -1;
    int fd_ = -1;
    bool inPlace_ = false;  // the leaf is a device or a FIFO, written through fd_
    std::optional<FileOwner> replacedOwner_;  // of the file the leaf held
    bool failed_ = false;
    std::string leaf_;
    std::string temporary_;
};
// Removes from `folder` the write files (WriteFileNameFor) that a killed run left: names of
// exactly that form, owned by this user, of a process that no longer runs, or of this process's
// id where this process holds the file nowhere open (a killed run's whose id came round again).
// Every other name stays, whatever it looks like, and so do this run's files open across a reset.
void RemoveLeftoverWriteFiles(std::string_view folder);
// The same in the folder open as `folderFd`.
void RemoveEndedRunsWriteFiles(int folderFd);
bool RemoveFile(std::string_view name);
// Moves the file `name` out of the way, to "<name>.damaged-<n>" beside it with the first n that
// names nothing (nothing is ever replaced), so that a file the engine could not read is kept for
// the player rather than written over. The new name (code page 932, as found on disk), or nothing
// when the file is missing or could not be moved.
std::optional<std::string> MoveFileAside(std::string_view name);
bool CreateFolders(std::string_view name);

// The file descriptor of the folder `name` (code page 932), its missing folders made, where
// no component below the game folder is a link: links the game folder holds are never
// followed. An absolute name's folders that exist are taken as named. -1 when refused.
int OpenFolderWithoutLinks(std::string_view name);
// The folder `name` (an on-disk UTF-8 leaf) in the folder open as `folderFd`, made when
// missing; -1 when it cannot be made or a link stands at the name.
int OpenOrMakeChildFolder(int folderFd, const std::string& name);
// The names in the folder open as `folderFd` that `wanted` takes, read from the folder itself.
std::vector<std::string> NamesReadFrom(int folderFd, const std::function<bool(const std::string&)>& wanted);
// Appends to `name`, made when missing, or writes into a device or a FIFO there
// (OpenWritePlace); false when its name holds a link.
bool AppendToFile(std::string_view name, std::string_view bytes);

// The engine's temporary folder (code page 932, ends with '/'), created on first use: the
// user's own "$TMPDIR/zent-<uid>" when it is provably that (a real folder of this user that
// no one else may enter), otherwise a fresh one for this run only. Files a run of the same
// user left there when it was killed are removed.
const std::string& TempFolder();
// The engine's folder in the user's own cache folder ($XDG_CACHE_HOME, else ~/.cache), UTF-8
// without the final '/', made when missing; nothing when there is none only the user writes.
std::optional<std::string> CacheFolderOfUser();
// True when TempFolder() is the user's own lasting folder, false when it had to be made fresh
// for this run (another user held the name) or could not be had.
bool TemporaryFolderIsShared();
// A new name in the temporary folder for a file of this run, ending with `name`.
std::string NewTemporaryFileName(std::string_view name);
// Creates the temporary file `name` afresh with `bytes`: never over an existing file and
// never through a link.
bool WriteNewTemporaryFile(std::string_view name, std::string_view bytes);
// Removes this run's temporary files, and the folder when it was made for this run only.
void RemoveOwnTemporaryFiles();

// An unpacking is about to write into the folder open as `folderFd` for the first time in this
// run: the folder is added to this run's record of the folders it unpacks into, kept in the
// temporary folder (or, when another user holds that folder's name, in a lasting folder of the
// user's own), so that the write file a kill would leave there can be found by later runs.
void RecordUnpackFolder(int folderFd);
// Removes, from each folder a run that no longer runs recorded, that run's write files and
// nothing else (no link is followed; a folder that is gone is passed over), then its record.
// The first use of TempFolder() does the same at start-up, and every unpacking before it
// writes, so a killed unpacking's file goes at the next start or the next unpacking anywhere.
void RemoveWriteFilesOfKilledUnpacks();

}  // namespace platform
