/*
 * Answers libzip's source commands for one archive: reads come by pread from the file now on disk,
 * writes go to a ReplacementFile made in the same folder and put in place only at commit. Serve is
 * the callback and hands each command to a helper, with one ArchiveFile as the state they share. A
 * write session runs through BeginWrite, any number of Write and SeekWrite calls, then a commit or
 * a rollback. A helper that fails records the cause in the state's error and returns -1, and the
 * library fetches it with ZIP_SOURCE_ERROR.
 */
#include "platform/system/zip_file_source.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/system/files.h"

namespace platform {
namespace {

constexpr size_t kCopyChunk = 8192;
// An archive without entries: its end record alone.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

// Owns both descriptors from construction on; copying is deleted because a second destructor would
// close them again.
struct ArchiveFile {
    ArchiveFile(int folder, std::string name, int reading) : folderFd(folder), leaf(std::move(name)), readFd(reading) {
        zip_error_init(&error);
    }
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile() {
        if (readFd >= 0) ::close(readFd);
        ::close(folderFd);
        zip_error_fini(&error);
    }

    int folderFd;
    std::string leaf;
    int readFd;
    // Stays 0 until Stat has run, and is the upper limit for seeks while reading.
    uint64_t readSize = 0;
    // The read position lives here, since pread does not move the descriptor's own.
    uint64_t readAt = 0;
    ReplacementFile out;
    uint64_t writeAt = 0;
    // The furthest byte written; writeAt can lie before it after a seek back.
    uint64_t writeEnd = 0;
    zip_error_t error;
};

// Takes the system cause from errno, so it must run before another call can change that.
zip_int64_t Fail(ArchiveFile& file, int zipError) {
    zip_error_set(&file.error, zipError, errno);
    return -1;
}

zip_int64_t Stat(ArchiveFile& file, void* data, zip_uint64_t length) {
    // The library takes a missing file, and only that, for one to make.
    if (file.readFd < 0) {
        zip_error_set(&file.error, ZIP_ER_READ, ENOENT);
        return -1;
    }
    // Gives null and records the error when the library's buffer is too small for a zip_stat_t.
    zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &file.error);
    if (!st) return -1;
    struct stat status;
    if (::fstat(file.readFd, &status) != 0) return Fail(file, ZIP_ER_READ);
    // Clears the valid bits, so it has to come before the fields are filled in.
    zip_stat_init(st);
    st->size = file.readSize = static_cast<uint64_t>(status.st_size);
    st->mtime = status.st_mtime;
    st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(zip_stat_t);
}

zip_int64_t Read(ArchiveFile& file, void* data, zip_uint64_t length) {
    ssize_t got;
    // A read broken off by a signal is tried again. A short count is a normal result, and 0 means
    // the end of the file.
    do got = ::pread(file.readFd, data, length, static_cast<off_t>(file.readAt));
    while (got < 0 && errno == EINTR);
    if (got < 0) return Fail(file, ZIP_ER_READ);
    file.readAt += static_cast<uint64_t>(got);
    return got;
}

// Serves both positions: the target must lie within 0 to `size`, and `at` keeps its old value when
// it does not.
zip_int64_t Seek(zip_uint64_t& at, zip_uint64_t size, ArchiveFile& file, void* data, zip_uint64_t length) {
    const zip_int64_t to = zip_source_seek_compute_offset(at, size, data, length, &file.error);
    if (to < 0) return -1;
    at = static_cast<zip_uint64_t>(to);
    return 0;
}

// Adding keeps the archive's bytes up to where the new entries begin as they are, whatever
// stands before its first entry (a self-extracting program) included, and copies no entry
// through the library again.
zip_int64_t BeginWrite(ArchiveFile& file, uint64_t keptBytes) {
    if (!file.out.Create(file.folderFd, file.leaf)) return Fail(file, ZIP_ER_TMPOPEN);
    char buffer[kCopyChunk];
    // Copies in chunks: 20000 kept bytes go over as 8192, 8192 and 3616. With 0 kept bytes nothing
    // is read, so a new archive needs no readFd.
    for (file.writeAt = 0; file.writeAt < keptBytes;) {
        file.readAt = file.writeAt;
        const zip_int64_t got = Read(file, buffer, std::min<uint64_t>(sizeof buffer, keptBytes - file.writeAt));
        // A count of 0 here means the old archive ended before keptBytes, which fails the whole
        // copy.
        if (got <= 0 || !file.out.Write(std::string_view(buffer, static_cast<size_t>(got)))) {
            file.out.Discard();
            return got < 0 ? -1 : Fail(file, ZIP_ER_WRITE);
        }
        file.writeAt += static_cast<uint64_t>(got);
    }
    file.writeEnd = file.writeAt;
    return 0;
}

zip_int64_t Write(ArchiveFile& file, const void* data, zip_uint64_t length) {
    if (!file.out.Write(std::string_view(static_cast<const char*>(data), length))) return Fail(file, ZIP_ER_WRITE);
    file.writeAt += length;
    // Writing over earlier bytes must not shorten the file: with 5000 written, a seek to 100 and a
    // write of 50 leave writeAt at 150 and writeEnd at 5000.
    file.writeEnd = std::max(file.writeEnd, file.writeAt);
    return static_cast<zip_int64_t>(length);
}

zip_int64_t SeekWrite(ArchiveFile& file, void* data, zip_uint64_t length) {
    if (Seek(file.writeAt, file.writeEnd, file, data, length) < 0) return -1;
    return file.out.MoveTo(file.writeAt) ? 0 : Fail(file, ZIP_ER_SEEK);
}

// The library removes an archive it would leave without entries; a game's "make" of files that
// are all missing gets an empty archive, and the file that stood at its name is not lost
// without one in its place.
zip_int64_t WriteEmptyArchive(ArchiveFile& file) {
    ReplacementFile empty;
    const bool written = empty.Create(file.folderFd, file.leaf) &&
                         empty.Write(std::string_view(kEmptyArchive, sizeof kEmptyArchive)) && empty.Commit(true);
    return written ? 0 : Fail(file, ZIP_ER_WRITE);
}

zip_int64_t Supported() {
    // The library's writable set does not include cloning, so that command is added by hand.
    return ZIP_SOURCE_SUPPORTS_WRITABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_BEGIN_WRITE_CLONING);
}

zip_int64_t Serve(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    ArchiveFile& file = *static_cast<ArchiveFile*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS: return Supported();
    case ZIP_SOURCE_STAT: return Stat(file, data, length);
    case ZIP_SOURCE_OPEN: file.readAt = 0; return 0;
    case ZIP_SOURCE_READ: return Read(file, data, length);
    case ZIP_SOURCE_SEEK: return Seek(file.readAt, file.readSize, file, data, length);
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(file.readAt);
    // The descriptor stays open, as the source can be opened again and BeginWrite still copies
    // from it.
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_BEGIN_WRITE: return BeginWrite(file, 0);
    // For this command `length` is the number of leading bytes to keep.
    case ZIP_SOURCE_BEGIN_WRITE_CLONING: return BeginWrite(file, length);
    case ZIP_SOURCE_WRITE: return Write(file, data, length);
    case ZIP_SOURCE_SEEK_WRITE: return SeekWrite(file, data, length);
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(file.writeAt);
    case ZIP_SOURCE_COMMIT_WRITE: return file.out.Commit(true) ? 0 : Fail(file, ZIP_ER_RENAME);
    case ZIP_SOURCE_ROLLBACK_WRITE: file.out.Discard(); return 0;
    case ZIP_SOURCE_REMOVE: return WriteEmptyArchive(file);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&file.error, data, length);
    case ZIP_SOURCE_FREE: delete &file; return 0;
    default: zip_error_set(&file.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

zip_source* NewArchiveFileSource(int folderFd, std::string leaf, int readFd) {
    ArchiveFile* file = new ArchiveFile(folderFd, std::move(leaf), readFd);
    zip_source* source = zip_source_function_create(Serve, file, nullptr);
    // Deleting the state closes both descriptors; on success that waits for ZIP_SOURCE_FREE.
    if (!source) delete file;
    return source;
}

}  // namespace platform
