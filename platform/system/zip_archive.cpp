#include "platform/system/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/system/ascii_text.h"
#include "platform/system/bounded_writes.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/zip_file_source.h"

namespace platform {
namespace {

constexpr int kLevelMask = 0xF;
constexpr int kHighestLevel = 10;
constexpr size_t kLongestFolder = 1024;
constexpr size_t kCopyChunk = 8192;
constexpr zip_uint8_t kUnixCreator = 3;
constexpr zip_uint8_t kMacCreator = 19;
constexpr zip_uint32_t kSymbolicLinkBit = 0x20000000;
constexpr zip_uint32_t kReadOnlyBit = 1;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;

struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// An archive read is a regular file: a device or a pipe holds none.
zip_t* OpenReader(std::string_view archiveName) {
    const std::optional<std::string> path = platform::FindPath(archiveName);
    struct stat status {};
    if (!path || ::stat(path->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    int error = 0;
    return zip_open(path->c_str(), 0, &error);
}

// The finished spool of an archive named by a device or a pipe, poured into it.
void PourSpool(int streamFd, const std::string& spool) {
    const OwnedFile from(std::fopen(spool.c_str(), "rb"));
    char buffer[kCopyChunk];
    size_t got = 0;
    while (from && (got = std::fread(buffer, 1, sizeof buffer, from.get())) > 0)
        if (!WriteWhole(streamFd, {buffer, got}, ::write)) break;
    ::close(streamFd);
    ::unlink(spool.c_str());
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// "C:x" names a place on a drive of the system the archive was made for, not under the target.
bool StartsWithDrive(std::string_view name) {
    return name.size() >= 2 && zent::IsAsciiLetter(name[0]) && name[1] == ':';
}

// An archive made elsewhere, or a script, may name "../x", "/x" or "C:/x": unpacking must stay
// inside the target.
bool StaysInsideFolder(std::string_view name) {
    std::vector<size_t> ends = SeparatorPositions(name);
    if (name.empty() || StartsWithDrive(name) || (!ends.empty() && ends.front() == 0)) return false;
    ends.push_back(name.size());
    size_t start = 0;
    for (size_t end : ends) {
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool IsSymbolicLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t creator = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &creator, &attributes) != 0) return false;
    return (creator == kUnixCreator || creator == kMacCreator) && (attributes & kSymbolicLinkBit) != 0;
}

bool CopyEntryToFile(zip_file_t* entry, ReplacementFile& out) {
    char buffer[kCopyChunk];
    for (;;) {
        const zip_int64_t got = zip_fread(entry, buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) return true;
        if (!out.Write(std::string_view(buffer, static_cast<size_t>(got)))) return false;
    }
}

struct FolderCloser {
    int fd;
    ~FolderCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Nothing is written through a link: not one at the file's name, nor one in its folders.
bool IsLinkOrFolder(int folderFd, const std::string& leaf) {
    struct stat st;
    return ::fstatat(folderFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode));
}

// An unpacking or an archive's writing killed half-way leaves its write file, as large as the
// entry or the archive, for ever: each folder they write into is recorded for the runs after
// this one, and rid of those of ended runs, once a run.
struct SweptFolders {
    std::mutex lock;
    std::set<std::pair<uint64_t, uint64_t>> folders;  // device and inode of each
};

void RemoveLeftoversOnce(int folderFd) {
    static SweptFolders swept;
    struct stat st;
    if (::fstat(folderFd, &st) != 0) return;
    {
        std::lock_guard guard(swept.lock);
        if (!swept.folders.emplace(st.st_dev, st.st_ino).second) return;
    }
    RecordUnpackFolder(folderFd);
    RemoveEndedRunsWriteFiles(folderFd);
}

// The archive a game adds to, read from where it stands: -1 when the name is free, so that a
// new archive is made; nothing when something stands there that is no archive's file (a
// folder, a device, a pipe, a file that cannot be read), which is then left alone.
std::optional<int> OpenArchiveToAddTo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::optional<int>(-1) : std::nullopt;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
    ::close(fd);
    return std::nullopt;
}

// A writer on a regular file or a free name, written through the engine's write file beside it
// and renamed into place once whole. A file at the name that does not open as an archive is
// left as it was: adding never starts it afresh.
zip_t* OpenWriterOnDisk(const std::string& path, int flags, std::optional<int> readFd = -1) {
    if (!readFd) return nullptr;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        if (*readFd >= 0) ::close(*readFd);
        return nullptr;
    }
    RemoveLeftoversOnce(folderFd);
    zip_source_t* source = NewArchiveFileSource(folderFd, path.substr(slash + 1), *readFd);
    if (!source) return nullptr;
    zip_t* archive = zip_open_from_source(source, flags, nullptr);
    if (!archive) zip_source_free(source);
    return archive;
}

}  // namespace

std::vector<size_t> SeparatorPositions(std::string_view cp932) {
    std::vector<size_t> positions;
    for (size_t i = 0; i < cp932.size(); ++i) {
        if (platform::IsSjisLeadByte(static_cast<unsigned char>(cp932[i]))) ++i;
        else if (IsSeparator(cp932[i])) positions.push_back(i);
    }
    return positions;
}

size_t LastSeparator(std::string_view cp932) {
    const std::vector<size_t> positions = SeparatorPositions(cp932);
    return positions.empty() ? std::string_view::npos : positions.back();
}

std::string EntryNameOf(std::string_view name) {
    std::string entry(name);
    for (size_t at : SeparatorPositions(name)) entry[at] = '/';
    return entry;
}

// The names of one folder as an unpacking sees them: read once, then kept as it adds to them.
struct FolderNames {
    std::unordered_set<std::string> held;
    std::unordered_map<std::string, std::string> firstByFolded;  // ASCII lower case -> first in byte order

    void Add(const std::string& name) {
        held.insert(name);
        auto [at, added] = firstByFolded.try_emplace(zent::AsciiLower(name), name);
        if (!added && name < at->second) at->second = name;
    }
    // The name itself when the folder holds it, else the one it holds in another letter case
    // (the first in byte order, as every lookup of the engine takes), else the name as given.
    std::string Match(const std::string& name) const {
        if (held.contains(name)) return name;
        const auto found = firstByFolded.find(zent::AsciiLower(name));
        return found == firstByFolded.end() ? name : found->second;
    }
};

// Keyed by device and inode: one folder reached by two spellings is read once.
struct UnpackFolder::Listings {
    std::map<std::pair<uint64_t, uint64_t>, FolderNames> byFolder;
};

UnpackFolder::UnpackFolder(std::string_view folder)
    : fd_(OpenFolderWithoutLinks(folder)), nameBytes_(folder.size()), listings_(std::make_unique<Listings>()) {}

UnpackFolder::~UnpackFolder() {
    if (fd_ >= 0) ::close(fd_);
}

FolderNames* UnpackFolder::NamesOf(int folderFd) {
    struct stat st;
    if (::fstat(folderFd, &st) != 0) return nullptr;
    const auto [at, added] = listings_->byFolder.try_emplace({st.st_dev, st.st_ino});
    if (added)
        for (const std::string& name : NamesReadFrom(folderFd, [](const std::string&) { return true; })) at->second.Add(name);
    return &at->second;
}

int UnpackFolder::OpenChild(int folderFd, std::string_view cp932Name) {
    FolderNames* names = NamesOf(folderFd);
    if (!names) return -1;
    const std::string child = names->Match(Cp932ToUtf8(cp932Name));
    const int fd = OpenOrMakeChildFolder(folderFd, child);
    if (fd >= 0) names->Add(child);
    return fd;
}

UnpackFolder::Spot UnpackFolder::SpotOf(std::string_view path) {
    Spot spot;
    if (fd_ < 0 || nameBytes_ + 1 + path.size() > kLongestFolder) return spot;
    int folder = ::dup(fd_);
    std::vector<size_t> ends = SeparatorPositions(path);
    ends.push_back(path.size());
    size_t start = 0;
    for (size_t i = 0; i + 1 < ends.size() && folder >= 0; start = ends[i++] + 1) {
        if (ends[i] == start) continue;  // "a//b" is "a/b"
        const int child = OpenChild(folder, path.substr(start, ends[i] - start));
        ::close(folder);
        folder = child;
    }
    spot.names = folder >= 0 ? NamesOf(folder) : nullptr;
    if (!spot.names) {
        if (folder >= 0) ::close(folder);
        return spot;
    }
    spot.folderFd = folder;
    if (start < path.size()) spot.leaf = spot.names->Match(Cp932ToUtf8(path.substr(start)));
    return spot;
}

void UnpackFolder::Wrote(const Spot& spot) {
    if (spot.names) spot.names->Add(spot.leaf);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(std::string_view archiveName, int level, ZipMode mode) {
    if (archiveName.empty() || (level & kLevelMask) > kHighestLevel) return nullptr;
    level &= kLevelMask;
    if (mode == ZipMode::Read) return Opened(OpenReader(archiveName), level);
    const std::string path = PathForWriting(archiveName);
    if (mode == ZipMode::Append) return Opened(OpenWriterOnDisk(path, ZIP_CREATE, OpenArchiveToAddTo(path)), level);
    const WritePlace place = OpenWritePlace(AT_FDCWD, path);
    if (place.holds == NameHolds::Refused) return nullptr;
    if (place.holds == NameHolds::Replaceable) return Opened(OpenWriterOnDisk(path, ZIP_CREATE | ZIP_TRUNCATE), level);
    // An archive is finished by writing back where its entries begin, which a device or a pipe
    // cannot take: it is made in the temporary folder and poured into the stream once closed.
    std::string spool = PathForWriting(NewTemporaryFileName("archive.zip"));
    int error = 0;
    zip_t* archive = zip_open(spool.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        ::close(place.fd);
        return nullptr;
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive, level, place.fd, std::move(spool)));
}

std::unique_ptr<ZipArchive> ZipArchive::Opened(zip_t* archive, int level) {
    return archive ? std::unique_ptr<ZipArchive>(new ZipArchive(archive, level, -1, "")) : nullptr;
}

ZipArchive::~ZipArchive() {
    if (zip_close(archive_) != 0) zip_discard(archive_);
    if (streamFd_ >= 0) PourSpool(streamFd_, spool_);
}

bool ZipArchive::AddFile(std::string_view entryName, std::string_view fileName) {
    const std::optional<std::string> path = platform::FindPath(fileName);
    struct stat status {};
    if (!path || ::stat(path->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // The archive reads its files only when it is closed: an unreadable one is refused now,
    // rather than spoiling every entry then.
    if (!OwnedFile(std::fopen(path->c_str(), "rb"))) return false;
    zip_source_t* source = zip_source_file(archive_, path->c_str(), 0, -1);
    if (!source) return false;
    // Names are kept as the script's bytes, without claiming UTF-8.
    const zip_int64_t index =
        zip_file_add(archive_, EntryNameOf(entryName).c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    const zip_uint32_t attributes = static_cast<zip_uint32_t>(status.st_mode) << 16 |
                                    (::access(path->c_str(), W_OK) == 0 ? 0 : kReadOnlyBit);
    zip_set_file_compression(archive_, at, level_ == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level_));
    zip_file_set_mtime(archive_, at, status.st_mtime, 0);
    zip_file_set_external_attributes(archive_, at, 0, kUnixCreator, attributes);
    return true;
}

bool ZipArchive::ExtractEntry(std::string_view entryName, UnpackFolder& target, std::string_view path) {
    if (!StaysInsideFolder(entryName) || !target.IsOpen()) return false;
    const zip_int64_t index = zip_name_locate(archive_, EntryNameOf(entryName).c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index < 0) return false;
    RemoveWriteFilesOfKilledUnpacks();
    const UnpackFolder::Spot spot = target.SpotOf(path);
    const FolderCloser folder{spot.folderFd};
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    if (name && std::string_view(name).ends_with('/')) return true;  // a folder holds no bytes
    return ExtractIndex(index, spot);
}

bool ZipArchive::ExtractIndex(long long index, const UnpackFolder::Spot& spot) {
    if (spot.folderFd < 0 || spot.leaf.empty()) return false;
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!entry) return false;
    RemoveLeftoversOnce(spot.folderFd);
    if (IsLinkOrFolder(spot.folderFd, spot.leaf)) return false;
    // Written beside its name and renamed over it once whole: an entry that does not fit on the
    // disk leaves no part of itself behind, and the file it would have replaced stays.
    ReplacementFile out;
    if (!out.Create(spot.folderFd, spot.leaf) || !CopyEntryToFile(entry.get(), out) || !out.Commit(false)) return false;
    UnpackFolder::Wrote(spot);
    return true;
}

bool ExtractAll(std::string_view archiveName, std::string_view targetFolder) {
    if (targetFolder.size() >= kLongestFolder) return false;
    std::unique_ptr<ZipArchive> archive = ZipArchive::Open(archiveName, 0, ZipMode::Read);
    if (!archive) return false;
    UnpackFolder target(targetFolder);
    if (!target.IsOpen()) return false;
    RemoveWriteFilesOfKilledUnpacks();  // once for the archive, not for each of its entries
    const zip_int64_t count = zip_get_num_entries(archive->archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const zip_uint64_t at = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive->archive_, at, ZIP_FL_ENC_RAW);
        if (!name) return false;
        if (!StaysInsideFolder(name)) continue;
        const UnpackFolder::Spot spot = target.SpotOf(name);
        const FolderCloser folder{spot.folderFd};
        if (spot.folderFd < 0) return false;
        if (spot.leaf.empty() || IsSymbolicLink(archive->archive_, at)) continue;
        if (!archive->ExtractIndex(i, spot)) return false;
    }
    return true;
}

}  // namespace platform
