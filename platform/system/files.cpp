#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/system/bounded_writes.h"
#include "platform/system/codepage.h"
#include "platform/system/file_calls.h"
#include "platform/system/folder_listings.h"

namespace platform {

std::vector<std::string> NamesReadFrom(int folderFd, const std::function<bool(const std::string&)>& wanted) {
    std::vector<std::string> names;
    const int listed = ::dup(folderFd);  // the listing closes the descriptor it is given
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return names;
    }
    ::rewinddir(dir);  // the descriptor may have been read before
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (wanted(name)) names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

namespace {

std::vector<std::string> SplitComponents(std::string_view utf8) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : utf8) {
        if (c == '/' || c == '\\') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// The folder part of a path written relative to a folder's descriptor.
std::string FolderPartOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Lookups see at once what the engine made, renamed or removed beside `path`.
void ForgetFolderOf(const std::string& path, int relativeTo = AT_FDCWD) {
    ForgetFolderListing(FolderPartOf(path), relativeTo);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `folder` that matches `component`: itself when it exists, else the first
// case-blind match in sorted order, so the choice does not depend on directory order.
std::optional<std::string> MatchComponent(const std::string& folder, const std::string& component) {
    std::string direct = folder.empty() ? component : folder + "/" + component;
    if (component == "." || component == ".." || Exists(direct)) return component;
    return CaseBlindEntry(folder.empty() ? "." : folder, component);
}

struct Resolved {
    std::string path;
    bool complete;  // every component exists on disk
};

Resolved Resolve(std::string_view name) {
    std::string utf8 = Cp932ToUtf8(name);
    bool absolute = !utf8.empty() && utf8[0] == '/';
    std::vector<std::string> parts = SplitComponents(utf8);
    bool complete = true;
    std::string folder = absolute ? "/" : "";
    for (const std::string& part : parts) {
        std::optional<std::string> match = complete ? MatchComponent(folder, part) : std::nullopt;
        if (!match) complete = false;
        const std::string& use = match ? *match : part;
        if (folder.empty()) folder = use;
        else if (folder == "/") folder += use;
        else folder += "/" + use;
    }
    if (folder.empty()) folder = absolute ? "/" : ".";
    return {folder, complete};
}

// The write files are named ".<leaf>.zent-<pid>.part": hidden, and of a form no player's file
// has, so the sweeps that remove those of killed runs never take a player's.
constexpr std::string_view kWriteFilePrefix = ".";
constexpr std::string_view kWriteFileInfix = ".zent-";
constexpr std::string_view kWriteFileSuffix = ".part";
// A leaf too long to keep whole in that form keeps its head, then this mark and a hash of the
// whole leaf, so two long names that begin alike still have write files of their own.
constexpr std::string_view kShortenedLeafMark = "~";
constexpr size_t kLongestName = NAME_MAX;

uint64_t HashOfLeaf(std::string_view leaf) {
    uint64_t hash = 14695981039346656037u;
    for (char c : leaf) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
}

// The leaf as the write file's name holds it: whole when it fits beside `room` bytes of the
// form, else cut before a UTF-8 character that fits no more, and marked by its hash.
std::string LeafWithin(std::string_view leaf, size_t room) {
    if (leaf.size() <= room) return std::string(leaf);
    constexpr size_t kHashDigits = 16;
    size_t kept = room - kShortenedLeafMark.size() - kHashDigits;
    while (kept > 0 && (static_cast<unsigned char>(leaf[kept]) & 0xC0) == 0x80) --kept;
    char hash[kHashDigits + 1];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashOfLeaf(leaf)));
    return std::string(leaf.substr(0, kept)) + std::string(kShortenedLeafMark) + hash;
}

// The write file of `path` (a leaf, or a path whose last component is the leaf) for process `pid`.
std::string WriteFileName(const std::string& path, pid_t pid) {
    const size_t slash = path.rfind('/');
    const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    const std::string tail = std::string(kWriteFileInfix) + std::to_string(pid) + std::string(kWriteFileSuffix);
    const size_t room = kLongestName - kWriteFilePrefix.size() - tail.size();
    return path.substr(0, leaf) + std::string(kWriteFilePrefix) + LeafWithin(std::string_view(path).substr(leaf), room) +
           tail;
}

// A file moved out of the way takes the first of these names that names nothing.
constexpr std::string_view kAsideInfix = ".damaged-";
constexpr int kMostNamesAside = 1000;

// Decimal digits only, as a process id is written into a file name.
std::optional<pid_t> ParsePid(std::string_view digits) {
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

using NameFilter = std::function<bool(const std::string&)>;

// Whether `name` in the folder open as `folderFd` is a regular file this user owns; a link is
// not followed.
bool IsOwnFile(int folderFd, const std::string& name) {
    struct stat st;
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::getuid();
}

// Each regular file of `folder` that this user owns and whose name is `wanted`: a game folder
// of thousands of files is looked at by name alone.
void ForEachOwnFile(const std::string& folder, const NameFilter& wanted,
                    const std::function<void(const std::string&, const std::string&)>& visit) {
    const int fd = ::open(folder.c_str(), kFolderFlags);
    if (fd < 0) return;
    for (const std::string& name : NamesReadFrom(fd, wanted))
        if (IsOwnFile(fd, name)) visit(name, folder + "/" + name);
    ::close(fd);
}

// Whether a file named by this process's id is a gone run's: before this run has made any it
// is a killed run's whose id came round again; once it writes, it may be this run's own.
enum class OwnId { OfAGoneRun, OfThisRun };

using OwnerOf = std::optional<pid_t> (*)(std::string_view);

// Names that give a process that is no longer running (or this one, as `ownId` says).
NameFilter NamesOfGoneRuns(OwnerOf ownerOf, OwnId ownId) {
    return [ownerOf, ownId, self = ::getpid()](const std::string& name) {
        const std::optional<pid_t> owner = ownerOf(name);
        return owner && (*owner == self ? ownId == OwnId::OfAGoneRun : !ProcessRuns(*owner));
    };
}

void RemoveOwnFiles(int folderFd, const std::vector<std::string>& names) {
    bool removed = false;
    for (const std::string& name : names)
        if (IsOwnFile(folderFd, name)) removed |= CurrentFileCalls().unlinkAt(folderFd, name.c_str(), 0) == 0;
    if (removed) ForgetFolderListing(".", folderFd);
}

// The files a gone run left in `folder`, found among the names its lookups' listing holds.
void RemoveFilesOfGoneRuns(const std::string& folder, OwnerOf ownerOf) {
    const int fd = ::open(folder.c_str(), kFolderFlags);
    if (fd < 0) return;
    RemoveOwnFiles(fd, ListedNames(folder, NamesOfGoneRuns(ownerOf, OwnId::OfAGoneRun)));
    ::close(fd);
}

// The process a name of WriteFileName's form gives; nothing for any other name.
std::optional<pid_t> WriteFileOwner(std::string_view name) {
    if (!name.starts_with(kWriteFilePrefix) || !name.ends_with(kWriteFileSuffix)) return std::nullopt;
    name.remove_suffix(kWriteFileSuffix.size());
    const size_t infix = name.rfind(kWriteFileInfix);
    if (infix == std::string_view::npos || infix <= kWriteFilePrefix.size()) return std::nullopt;
    return ParsePid(name.substr(infix + kWriteFileInfix.size()));
}

// A write file named by this process's id is this run's own while the process holds it open:
// a writer at work on it, or one open across a reset (the data file, a capture). One it holds
// nowhere was left by a killed run whose id came round again. Writers make their write file and
// rename it into place under this lock, and a sweep decides and removes under it, so a sweep
// never comes between a write file's making and its opening, or its closing and its rename.
std::mutex& WriteFileLock() {
    static std::mutex lock;
    return lock;
}

using FileIdentity = std::pair<dev_t, ino_t>;

// The files this process holds open; nothing when the system does not tell.
std::optional<std::set<FileIdentity>> FilesHeldOpen() {
    const int folder = ::open("/proc/self/fd", kFolderFlags);
    if (folder < 0) return std::nullopt;
    std::set<FileIdentity> held;
    for (const std::string& name : NamesReadFrom(folder, [](const std::string& n) { return ParsePid(n).has_value(); })) {
        struct stat st;
        if (::fstat(*ParsePid(name), &st) == 0) held.emplace(st.st_dev, st.st_ino);
    }
    ::close(folder);
    return held;
}

// Write files of ended runs, and of this process's id (for RemoveWriteFilesNoRunHolds to tell).
NameFilter WriteFilesOfGoneRunsOrOurs() { return NamesOfGoneRuns(WriteFileOwner, OwnId::OfAGoneRun); }

// Whether `name` in the folder open as `folderFd` is one of the `held` files; every file is,
// when the system did not tell which are.
bool IsHeld(int folderFd, const std::string& name, const std::optional<std::set<FileIdentity>>& held) {
    struct stat st;
    return !held ||
           (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && held->contains({st.st_dev, st.st_ino}));
}

// Removes, among such `names` in the folder open as `folderFd`, those no running process holds.
void RemoveWriteFilesNoRunHolds(int folderFd, const std::vector<std::string>& names) {
    const pid_t self = ::getpid();
    const auto ours = [self](const std::string& name) { return WriteFileOwner(name) == self; };
    std::lock_guard guard(WriteFileLock());
    const std::optional<std::set<FileIdentity>> held =
        std::any_of(names.begin(), names.end(), ours) ? FilesHeldOpen() : std::set<FileIdentity>{};
    std::vector<std::string> gone;
    for (const std::string& name : names)
        if (!ours(name) || !IsHeld(folderFd, name, held)) gone.push_back(name);
    RemoveOwnFiles(folderFd, gone);
}

// The same for the folder at `folder` (UTF-8), found among the names its lookups' listing holds.
void RemoveWriteFilesNoRunHoldsIn(const std::string& folder) {
    const int fd = ::open(folder.c_str(), kFolderFlags);
    if (fd < 0) return;
    RemoveWriteFilesNoRunHolds(fd, ListedNames(folder, WriteFilesOfGoneRunsOrOurs()));
    ::close(fd);
}

// Temporary files are named "<pid>_<count>_<name>".
std::optional<pid_t> TemporaryFileOwner(std::string_view name) {
    const size_t underscore = name.find('_');
    return underscore == std::string_view::npos ? std::nullopt : ParsePid(name.substr(0, underscore));
}

// An unpacking killed half-way leaves its entry's write file in a folder that may be anywhere:
// each run keeps in the temporary folder a record, "<pid>_unpacks", of the folders it unpacks
// into (absolute paths, each ended by a NUL, as no path holds one), where the runs after it
// find where to look.
constexpr std::string_view kUnpackRecordSuffix = "_unpacks";

std::optional<pid_t> UnpackRecordOwner(std::string_view name) {
    if (!name.ends_with(kUnpackRecordSuffix)) return std::nullopt;
    name.remove_suffix(kUnpackRecordSuffix.size());
    return ParsePid(name);
}

struct TemporaryFolder {
    std::string path;  // UTF-8, without the final '/'; empty until first use
    std::string cp932;
    bool madeForThisRun = false;
    bool usable = false;  // neither our own folder nor a fresh one could be had
    unsigned filesMade = 0;
    std::string records;        // UTF-8, where the records of unpackings live; empty: none are kept
    std::mutex recordLock;      // unpackings may run on several threads
    std::string unpackFolders;  // this run's record, as written
};

TemporaryFolder& Temporary() {
    static TemporaryFolder folder;
    return folder;
}

// Another local user may have made the name first, as a folder or a link of theirs; a folder
// of ours is no better while its mode gives others the `forbidden` rights.
bool IsFolderOfOurs(const std::string& path, mode_t forbidden) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & forbidden) == 0;
}

void ChooseTemporaryFolder(const std::string& base, TemporaryFolder& t) {
    const std::string shared = base + "/zent-" + std::to_string(::getuid());
    t.path = shared;
    t.usable = CurrentFileCalls().mkdirAt(AT_FDCWD, shared.c_str(), 0700) == 0 || IsFolderOfOurs(shared, 077);
    if (t.usable) return;
    std::string pattern = shared + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    t.path = pattern;
    t.madeForThisRun = t.usable = true;
}

// The engine's folder in `base`, made when missing; nothing when others may write into it.
std::optional<std::string> EngineFolderIn(const std::string& base) {
    const std::string folder = base + "/zent";
    ::mkdir(folder.c_str(), 0700);
    return IsFolderOfOurs(folder, 022) ? std::optional<std::string>(folder) : std::nullopt;
}

// The records of unpackings must outlast a killed run, for the next run to find: in the
// temporary folder when it is the user's lasting one; when another user holds its name, in a
// folder of the user's own, that of the session's runtime folder or else of its cache folder.
std::string RecordFolderOf(const TemporaryFolder& t) {
    if (t.usable && !t.madeForThisRun) return t.path;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> folder =
        runtime && *runtime == '/' ? EngineFolderIn(runtime) : CacheFolderOfUser();
    return folder.value_or("");
}

std::string OwnRecordPath(const TemporaryFolder& t) {
    return t.records + "/" + std::to_string(::getpid()) + std::string(kUnpackRecordSuffix);
}

// A regular file only: opening does not wait for a FIFO's other end (O_NONBLOCK changes
// nothing for a regular file), and what is not a regular file is closed again at once. A file
// opened to be written is opened through the writers' calls.
int OpenRegularPath(const char* path, struct stat* status, int flags = O_RDONLY) {
    const FileCalls& calls = (flags & O_ACCMODE) == O_RDONLY ? SystemFileCalls() : CurrentFileCalls();
    const int fd = calls.openAt(AT_FDCWD, path, flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        calls.close(fd);
        return -1;
    }
    if (status) *status = st;
    return fd;
}

// The path the case-blind lookup gives a name whose every part exists as written: the same
// parts, a leading '/' alone making it absolute. Most names a game gives are exact, and such a
// name opened at once spares a look at each of its folders first.
std::string ExactPath(std::string_view name) {
    const std::string utf8 = Cp932ToUtf8(name);
    std::string path = !utf8.empty() && utf8[0] == '/' ? "/" : "";
    for (const std::string& part : SplitComponents(utf8)) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += part;
    }
    return path.empty() ? "." : path;
}

int OpenRegularFile(std::string_view name, struct stat* status, int access = O_RDONLY) {
    if (name.empty()) return -1;
    errno = 0;
    const int fd = OpenRegularPath(ExactPath(name).c_str(), status, access);
    // Only a name missing as written may stand in another letter case; anything else the exact
    // name met (a refusal, not a regular file) the lookup would meet again.
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
    const std::optional<std::string> path = FindPath(name);
    return path ? OpenRegularPath(path->c_str(), status, access) : -1;
}

// A write mode makes the file when it is missing, and never follows a link at its name.
int WriteModeFlags(const char* mode) {
    const int access = std::strchr(mode, '+') ? O_RDWR : O_WRONLY;
    return access | O_CREAT | O_NOFOLLOW | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
}

FILE* OpenedAsStream(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file) ::close(fd);
    return file;
}

// Pieces of a large read, between which a long load may be ended.
constexpr size_t kReadPiece = size_t{64} << 20;

// Up to `size` bytes from `offset` into `into`; a file cut short meanwhile gives what it still holds.
std::optional<size_t> ReadOpenFile(int fd, uint64_t offset, void* into, size_t size, void (*betweenPieces)()) {
    char* bytes = static_cast<char*>(into);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, std::min(size - done, kReadPiece), static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        done += static_cast<size_t>(got);
        if (betweenPieces && done < size) betweenPieces();
    }
    return done;
}

// The temporary name still holds the very file written through `fd`, not a link or another
// file put there meanwhile.
bool StillNamedBy(int fd, int folderFd, const std::string& name) {
    struct stat written, named;
    return ::fstat(fd, &written) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(named.st_mode) && named.st_dev == written.st_dev && named.st_ino == written.st_ino;
}

// The folders of an absolute path that exist, opened as named; `next` is left at the first
// component that does not exist.
int OpenExistingFolders(const std::vector<std::string>& parts, size_t& next) {
    std::string prefix = "/";
    for (next = 0; next < parts.size(); ++next) {
        const std::string longer = prefix + (prefix == "/" ? "" : "/") + parts[next];
        struct stat st;
        if (::stat(longer.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) break;
        prefix = longer;
    }
    return ::open(prefix.c_str(), kFolderFlags);
}

// The folder at an absolute path, opened one component at a time without following a link;
// -1 when it is gone or a link stands on its way.
int OpenFolderFollowingNoLink(const std::string& absolute) {
    int fd = ::open("/", kFolderFlags);
    for (const std::string& part : SplitComponents(absolute)) {
        if (fd < 0) break;
        const int child = ::openat(fd, part.c_str(), kFolderFlags | O_NOFOLLOW);
        ::close(fd);
        fd = child;
    }
    return fd;
}

// Removes from each folder the record `name` lists the write files of the run that wrote it,
// and nothing else, then the record.
void SweepUnpackRecord(const TemporaryFolder& t, const std::string& name, pid_t owner) {
    const std::optional<std::string> record = ReadWholeFile(Utf8ToCp932(t.records + "/" + name), kLargestTextFile);
    const auto ofOwner = [owner](const std::string& entry) { return WriteFileOwner(entry) == owner; };
    for (size_t start = 0, end; record && (end = record->find('\0', start)) != std::string::npos; start = end + 1) {
        const int fd = OpenFolderFollowingNoLink(record->substr(start, end - start));
        if (fd < 0) continue;
        RemoveWriteFilesNoRunHolds(fd, NamesReadFrom(fd, ofOwner));
        ::close(fd);
    }
    CurrentFileCalls().unlinkAt(AT_FDCWD, (t.records + "/" + name).c_str(), 0);
    ForgetFolderListing(t.records);
}

void SweepUnpackRecordsOfGoneRuns(OwnId ownId) {
    const TemporaryFolder& t = Temporary();
    if (t.records.empty()) return;
    for (const std::string& name : ListedNames(t.records, NamesOfGoneRuns(UnpackRecordOwner, ownId)))
        SweepUnpackRecord(t, name, *UnpackRecordOwner(name));
}

// A rename reaches the disk only with the folder that holds the name: until the folder is
// synced, a power loss may bring back the previous file, or none. A failure here is not the
// write's: the new file is already in place and read by everyone, so reporting the save as
// failed would be the lie (its old bytes are gone), and some file systems refuse to sync a
// folder at all.
void SyncFolderOf(int folderFd, const std::string& path) {
    const FileCalls& calls = CurrentFileCalls();
    const int fd = calls.openAt(folderFd, FolderPartOf(path).c_str(), kFolderFlags, 0);
    if (fd < 0) return;
    calls.fsync(fd);
    calls.close(fd);
}

bool IsOneOfOurGroups(gid_t group) {
    if (group == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(std::max(count, 0)));
    return count > 0 && ::getgroups(count, groups.data()) == count &&
           std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether the running user may write a file of this mode, decided by its permission bits alone
// so that the answer is the same for root, whose access checks pass on anything: a file the
// player made read-only is refused, not replaced. Root stands for any owner.
bool ModeLetsUsWrite(const struct stat& st) {
    const uid_t user = ::geteuid();
    if (user == 0 || user == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
    if (IsOneOfOurGroups(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// The regular file at `leaf` in the folder open as `folderFd`, not following a link.
std::optional<struct stat> RegularFileAt(int folderFd, const std::string& leaf) {
    struct stat st;
    if (::fstatat(folderFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st;
}

// A rewrite is the same file to its readers: the owner and group of the file it replaces, where
// this process may set them (a save kept in a shared group stays there).
void TakeOwner(int fd, const FileOwner& owner) {
    if (::fchown(fd, owner.user, owner.group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), owner.group) != 0) {
        // Without the right to give the file away or to keep its group, it stays this user's.
    }
}

// The system's own bound on the links one name may go through.
constexpr int kMostLinksFollowed = 40;

std::optional<std::string> LinkTarget(int folderFd, const std::string& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t size = ::readlinkat(folderFd, path.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<size_t>(size) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(size));
    return target;
}

bool IsLink(int folderFd, const std::string& path) {
    struct stat st;
    return ::fstatat(folderFd, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Follows the links at the last component of a person's `path` to the name they lead to: a
// regular file, or the missing name a dangling link gives. A link that leads to a file of no
// name (a deleted file a process holds open, as /dev/stdout may) is refused: no new file can
// take its place.
bool FollowLinksAtName(int folderFd, std::string& path) {
    struct stat reached;
    const bool exists = ::fstatat(folderFd, path.c_str(), &reached, 0) == 0;
    for (int followed = 0; IsLink(folderFd, path); ++followed) {
        const std::optional<std::string> target = followed < kMostLinksFollowed ? LinkTarget(folderFd, path)
                                                                                : std::nullopt;
        if (!target || target->empty()) {
            errno = ELOOP;
            return false;
        }
        path = (*target)[0] == '/' ? *target : FolderPartOf(path) + "/" + *target;
    }
    struct stat named;
    if (exists && (::fstatat(folderFd, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                   named.st_dev != reached.st_dev || named.st_ino != reached.st_ino)) {
        errno = ENOENT;
        return false;
    }
    return true;
}

void RemoveEndedRunsWriteFilesBeside(int folderFd, const std::string& path) {
    const int fd = ::openat(folderFd, FolderPartOf(path).c_str(), kFolderFlags);
    if (fd < 0) return;
    RemoveEndedRunsWriteFiles(fd);
    ::close(fd);
}

}  // namespace

bool EnterGameFolder(const std::string& utf8Path) {
    struct stat st;
    if (::stat(utf8Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return ::chdir(utf8Path.c_str()) == 0;
}

std::string GameFolderPath() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : Utf8ToCp932(folder.string());
}

std::optional<std::string> FindPath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    Resolved r = Resolve(name);
    if (!r.complete) return std::nullopt;
    return r.path;
}

std::string PathForWriting(std::string_view name) { return Resolve(name).path; }

bool FileExists(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    struct stat st;
    return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    struct stat st;
    return path && ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* OpenFile(std::string_view name, const char* mode) {
    if (mode[0] == 'r')
        return OpenedAsStream(OpenRegularFile(name, nullptr, std::strchr(mode, '+') ? O_RDWR : O_RDONLY), mode);
    const std::string path = PathForWriting(name);
    const bool made = !Exists(path);
    FILE* file = OpenedAsStream(OpenRegularPath(path.c_str(), nullptr, WriteModeFlags(mode)), mode);
    if (file && made) ForgetFolderOf(path);
    return file;
}

FILE* OpenFileAtPathOrName(const char* path) {
    if (FILE* file = OpenedAsStream(OpenRegularPath(path, nullptr), "rb")) return file;
    const std::optional<std::string> found = FindPath(path);
    return found ? OpenedAsStream(OpenRegularPath(found->c_str(), nullptr), "rb") : nullptr;
}

WritePlace OpenWritePlace(int folderFd, const std::string& leaf, NameChosenBy chosenBy) {
    const bool throughLinks = chosenBy == NameChosenBy::Person;
    struct stat named;
    if (::fstatat(folderFd, leaf.c_str(), &named, throughLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISLNK(named.st_mode))
        return {};
    if (S_ISREG(named.st_mode)) {
        if (ModeLetsUsWrite(named)) return {};
        errno = EACCES;
        return {NameHolds::Refused};
    }
    if (S_ISDIR(named.st_mode) || S_ISBLK(named.st_mode)) {  // a game never writes over a disk
        errno = S_ISDIR(named.st_mode) ? EISDIR : EPERM;
        return {NameHolds::Refused};
    }
    // A FIFO no one reads is refused (ENXIO) rather than waited on for ever, as one a stranger
    // put in a game folder would be; a socket does not open as a file (ENXIO either).
    const FileCalls& calls = CurrentFileCalls();
    const int fd = calls.openAt(folderFd, leaf.c_str(),
                                O_WRONLY | O_NONBLOCK | (throughLinks ? 0 : O_NOFOLLOW) | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return {NameHolds::Refused};
    struct stat opened;
    const bool stream = ::fstat(fd, &opened) == 0 && (S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode));
    // A stream stays non-blocking: its writers wait on a reader that takes nothing only so long
    // (WriteWhole). A pipe whose reader left fails the write (the engine ignores SIGPIPE).
    if (stream) return {NameHolds::Stream, fd};
    calls.close(fd);  // a regular file put there meanwhile is replaced, never written over uncut
    return {NameHolds::Replaceable};
}

FileAppend AppendRegularFile(std::string_view name, uint64_t maxBytes, std::string& out, size_t roomAfter,
                             void (*betweenPieces)()) {
    struct stat st;
    const int fd = OpenRegularFile(name, &st);
    if (fd < 0) return FileAppend::Missing;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > maxBytes) {
        ::close(fd);
        return FileAppend::TooLarge;
    }
    out.reserve(out.size() + static_cast<size_t>(size) + roomAfter);
    std::optional<size_t> got;
    try {
        got = AppendFilled(out, static_cast<size_t>(size), [&](char* into) {
            return ReadOpenFile(fd, 0, into, static_cast<size_t>(size), betweenPieces);
        });
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return got ? FileAppend::Appended : FileAppend::Missing;
}

std::optional<size_t> AppendFilled(std::string& out, size_t count,
                                   const std::function<std::optional<size_t>(char* into)>& fill) {
    const size_t before = out.size();
    std::optional<size_t> got;
    std::exception_ptr end;
    out.resize_and_overwrite(before + count, [&](char* text, size_t) {
        try {
            got = fill(text + before);
        } catch (...) {
            end = std::current_exception();
        }
        return before + got.value_or(0);
    });
    if (end) std::rethrow_exception(end);
    return got;
}

FileRead ReadRegularFile(std::string_view name, uint64_t maxBytes) {
    FileRead result;
    std::string bytes;
    const FileAppend read = AppendRegularFile(name, maxBytes, bytes);
    result.tooLarge = read == FileAppend::TooLarge;
    if (read == FileAppend::Appended) result.bytes = std::move(bytes);
    return result;
}

std::optional<FileBytes> ReadFileBytes(std::string_view name, uint64_t maxBytes) {
    const std::optional<OpenedFile> file = OpenFileForReading(name, maxBytes);
    if (!file) return std::nullopt;
    FileBytes bytes;
    bytes.data_.reset(new uint8_t[std::max<uint64_t>(file->Size(), 1)]);
    const std::optional<size_t> got = file->ReadAt(0, bytes.data_.get(), static_cast<size_t>(file->Size()));
    if (!got) return std::nullopt;
    bytes.size_ = *got;
    return bytes;
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<size_t> OpenedFile::ReadAt(uint64_t offset, uint8_t* into, size_t size, void (*betweenPieces)()) const {
    return ReadOpenFile(fd_, offset, into, size, betweenPieces);
}

std::optional<OpenedFile> OpenFileForReading(std::string_view name, uint64_t maxBytes) {
    struct stat st;
    const int fd = OpenRegularFile(name, &st);
    if (fd < 0) return std::nullopt;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    return OpenedFile(fd, size);
}

std::optional<std::string> ReadWholeFile(std::string_view name, uint64_t maxBytes) {
    return ReadRegularFile(name, maxBytes).bytes;
}

long FileSize(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<long>(st.st_size);
}

std::string WriteFileNameFor(const std::string& path) { return WriteFileName(path, ::getpid()); }

bool WriteFileAtomic(std::string_view name, std::string_view bytes) {
    return WriteFileAtomicAtPath(PathForWriting(name), bytes);
}

bool WriteFileAtomicAtPath(const std::string& utf8Path, std::string_view bytes, NameChosenBy chosenBy) {
    ReplacementFile file;
    return file.Create(AT_FDCWD, utf8Path, chosenBy) && file.Write(bytes) && file.Commit(true);
}

bool ReplacementFile::Create(int folderFd, std::string leaf, NameChosenBy chosenBy) {
    Discard();
    const WritePlace place = OpenWritePlace(folderFd, leaf, chosenBy);
    if (place.holds != NameHolds::Replaceable) return WriteInPlace(place.fd);
    if (chosenBy == NameChosenBy::Person) {
        if (!FollowLinksAtName(folderFd, leaf)) return false;
        RemoveEndedRunsWriteFilesBeside(folderFd, leaf);
    }
    folderFd_ = folderFd;
    leaf_ = std::move(leaf);
    temporary_ = WriteFileNameFor(leaf_);
    const std::optional<struct stat> replaced = RegularFileAt(folderFd_, leaf_);
    const FileCalls& calls = CurrentFileCalls();
    {
        std::lock_guard guard(WriteFileLock());
        calls.unlinkAt(folderFd_, temporary_.c_str(), 0);
        // Made private, and given the permission bits of the file it replaces before anything
        // is written into it: a save kept at 0600 never becomes readable by every user.
        fd_ = calls.openAt(folderFd_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           replaced ? 0600 : 0644);
    }
    if (fd_ >= 0 && replaced) ::fchmod(fd_, replaced->st_mode & 0777);
    // The owner is given only just before the rename: a write file a kill leaves stays this
    // user's, for the sweeps to remove.
    replacedOwner_ = replaced ? std::optional<FileOwner>({replaced->st_uid, replaced->st_gid}) : std::nullopt;
    ForgetFolderOf(temporary_, folderFd_);
    failed_ = false;
    return fd_ >= 0;
}

bool ReplacementFile::Write(std::string_view bytes) {
    if (fd_ < 0) return false;
    if (!failed_ && !WriteWhole(fd_, bytes, CurrentFileCalls().write)) failed_ = true;
    return !failed_;
}

bool ReplacementFile::MoveTo(uint64_t offset) {
    return fd_ >= 0 && !inPlace_ && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool ReplacementFile::Commit(bool sync) {
    if (fd_ < 0) return false;
    if (inPlace_) return CloseInPlace();
    const FileCalls& calls = CurrentFileCalls();
    if (replacedOwner_) TakeOwner(fd_, *replacedOwner_);
    bool ok = !failed_ && (!sync || calls.fsync(fd_) == 0) && StillNamedBy(fd_, folderFd_, temporary_);
    {
        std::lock_guard guard(WriteFileLock());
        ok = calls.close(fd_) == 0 && ok;
        fd_ = -1;
        ok = ok && calls.renameAt(folderFd_, temporary_.c_str(), folderFd_, leaf_.c_str()) == 0;
    }
    if (!ok) calls.unlinkAt(folderFd_, temporary_.c_str(), 0);
    ForgetFolderOf(leaf_, folderFd_);
    if (ok && sync) SyncFolderOf(folderFd_, leaf_);
    return ok;
}

bool ReplacementFile::WriteInPlace(int streamFd) {
    fd_ = streamFd;
    inPlace_ = fd_ >= 0;
    failed_ = false;
    return inPlace_;
}

// A stream holds what it was given: there is nothing to flush to a disk, rename or take back.
bool ReplacementFile::CloseInPlace() {
    const bool ok = CurrentFileCalls().close(fd_) == 0 && !failed_;
    fd_ = -1;
    inPlace_ = false;
    return ok;
}

void ReplacementFile::Discard() {
    if (fd_ < 0) return;
    if (inPlace_) {
        CloseInPlace();
        return;
    }
    const FileCalls& calls = CurrentFileCalls();
    calls.close(fd_);
    fd_ = -1;
    calls.unlinkAt(folderFd_, temporary_.c_str(), 0);
    ForgetFolderOf(temporary_, folderFd_);
}

void RemoveLeftoverWriteFiles(std::string_view folder) {
    RemoveWriteFilesNoRunHoldsIn(folder.empty() ? std::string(".") : Resolve(folder).path);
}

void RemoveEndedRunsWriteFiles(int folderFd) {
    RemoveWriteFilesNoRunHolds(folderFd, NamesReadFrom(folderFd, WriteFilesOfGoneRunsOrOurs()));
}

bool RemoveFile(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    if (!path || CurrentFileCalls().unlinkAt(AT_FDCWD, path->c_str(), 0) != 0) return false;
    ForgetFolderOf(*path);
    return true;
}

std::optional<std::string> MoveFileAside(std::string_view name) {
    const std::optional<std::string> path = FindPath(name);
    if (!path) return std::nullopt;
    for (int n = 1; n <= kMostNamesAside; ++n) {
        const std::string aside = *path + std::string(kAsideInfix) + std::to_string(n);
        if (::renameat2(AT_FDCWD, path->c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            ForgetFolderOf(aside);
            return Utf8ToCp932(aside);
        }
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

// A link at the name is refused: O_NOFOLLOW fails on it, and mkdirat never replaces it.
int OpenOrMakeChildFolder(int folderFd, const std::string& name) {
    const int flags = kFolderFlags | O_NOFOLLOW;
    const int fd = ::openat(folderFd, name.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) return fd;
    if (CurrentFileCalls().mkdirAt(folderFd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    ForgetFolderListing(".", folderFd);
    return ::openat(folderFd, name.c_str(), flags);
}

int OpenFolderWithoutLinks(std::string_view name) {
    const std::string path = PathForWriting(name);
    const std::vector<std::string> parts = SplitComponents(path);
    size_t next = 0;
    int fd = path[0] == '/' ? OpenExistingFolders(parts, next) : ::open(".", kFolderFlags);
    for (; fd >= 0 && next < parts.size(); ++next) {
        const int child = OpenOrMakeChildFolder(fd, parts[next]);
        ::close(fd);
        fd = child;
    }
    return fd;
}

bool AppendToFile(std::string_view name, std::string_view bytes) {
    const std::string path = PathForWriting(name);
    const WritePlace place = OpenWritePlace(AT_FDCWD, path);
    if (place.holds == NameHolds::Refused) return false;
    const bool made = !Exists(path);  // a log appended line by line keeps the folder's listing
    const FileCalls& calls = CurrentFileCalls();
    const int fd =
        place.holds == NameHolds::Stream
            ? place.fd
            : calls.openAt(AT_FDCWD, path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (made) ForgetFolderOf(path);
    const bool ok = WriteWhole(fd, bytes, calls.write);
    return calls.close(fd) == 0 && ok;
}

bool CreateFolders(std::string_view name) {
    std::string path = PathForWriting(name);
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (Exists(prefix)) continue;
            if (CurrentFileCalls().mkdirAt(AT_FDCWD, prefix.c_str(), 0755) != 0) return false;
            ForgetFolderOf(prefix);
        }
    }
    return true;
}

std::optional<std::string> CacheFolderOfUser() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (cache && *cache == '/') base = cache;
    else if (home && *home == '/') base = std::string(home) + "/.cache";
    else return std::nullopt;
    ::mkdir(base.c_str(), 0700);
    return EngineFolderIn(base);
}

bool TemporaryFolderIsShared() {
    TempFolder();
    return Temporary().usable && !Temporary().madeForThisRun;
}

const std::string& TempFolder() {
    TemporaryFolder& t = Temporary();
    if (t.path.empty()) {
        const char* base = std::getenv("TMPDIR");
        ChooseTemporaryFolder((base && *base) ? base : "/tmp", t);
        t.cp932 = Utf8ToCp932(t.path) + "/";
        t.records = RecordFolderOf(t);
        // The records of killed runs are read before the files of gone runs, records among
        // them, are removed, with the write file a run killed while it wrote its record left.
        SweepUnpackRecordsOfGoneRuns(OwnId::OfAGoneRun);
        if (t.usable) {
            RemoveFilesOfGoneRuns(t.path, TemporaryFileOwner);
            RemoveWriteFilesNoRunHoldsIn(t.path);
        }
        if (!t.records.empty() && t.records != t.path) RemoveWriteFilesNoRunHoldsIn(t.records);
    }
    return t.cp932;
}

std::string NewTemporaryFileName(std::string_view name) {
    return TempFolder() + std::to_string(::getpid()) + "_" + std::to_string(++Temporary().filesMade) + "_" +
           std::string(name);
}

bool WriteNewTemporaryFile(std::string_view name, std::string_view bytes) {
    TempFolder();
    if (!Temporary().usable) return false;
    const std::string path = PathForWriting(name);
    const FileCalls& calls = CurrentFileCalls();
    const int fd = calls.openAt(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteWhole(fd, bytes, calls.write);
    ok = calls.close(fd) == 0 && ok;
    if (!ok) calls.unlinkAt(AT_FDCWD, path.c_str(), 0);
    ForgetFolderOf(path);
    return ok;
}

void RemoveOwnTemporaryFiles() {
    TemporaryFolder& t = Temporary();
    if (!t.records.empty() && t.records != t.path && CurrentFileCalls().unlinkAt(AT_FDCWD, OwnRecordPath(t).c_str(), 0) == 0)
        ForgetFolderListing(t.records);
    if (!t.usable) return;
    const pid_t self = ::getpid();
    const auto ours = [&](const std::string& entry) { return t.madeForThisRun || TemporaryFileOwner(entry) == self; };
    const FileCalls& calls = CurrentFileCalls();
    ForEachOwnFile(t.path, ours,
                   [&](const std::string&, const std::string& full) { calls.unlinkAt(AT_FDCWD, full.c_str(), 0); });
    ForgetFolderListing(t.path);
    if (t.madeForThisRun && calls.unlinkAt(AT_FDCWD, t.path.c_str(), AT_REMOVEDIR) == 0) ForgetFolderOf(t.path);
}

void RecordUnpackFolder(int folderFd) {
    TempFolder();
    TemporaryFolder& t = Temporary();
    char path[PATH_MAX];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(folderFd)).c_str(), path, sizeof path);
    if (t.records.empty() || size <= 0 || static_cast<size_t>(size) >= sizeof path || path[0] != '/') return;
    std::lock_guard guard(t.recordLock);
    t.unpackFolders.append(path, static_cast<size_t>(size)).push_back('\0');
    WriteFileAtomicAtPath(OwnRecordPath(t), t.unpackFolders);
}

void RemoveWriteFilesOfKilledUnpacks() {
    TempFolder();
    SweepUnpackRecordsOfGoneRuns(OwnId::OfThisRun);
}

}  // namespace platform
