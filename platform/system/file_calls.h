#pragma once
#include <sys/types.h>

namespace platform {

// The system calls through which files.cpp writes, makes and removes files and folders: a
// written file taking the place of the previous one (ReplacementFile, under WriteFileAtomic and
// the streamed writer), files opened for writing or appending, new temporary files, removals and
// new folders. They are reached through this one table so that a test can make the disk fail at
// any step (a full disk half-way, a sync, a rename or a new folder refused) and see that the
// caller is told, and that the previous file stays whole.
struct FileCalls {
    int (*openAt)(int folderFd, const char* name, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* bytes, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*renameAt)(int fromFolderFd, const char* from, int toFolderFd, const char* to);
    int (*unlinkAt)(int folderFd, const char* name, int flags);
    int (*mkdirAt)(int folderFd, const char* name, mode_t mode);
};

// The operating system's own calls.
const FileCalls& SystemFileCalls();
// The calls the writers make: the system's, unless a FileCallsOverride stands.
const FileCalls& CurrentFileCalls();

// Puts other calls under the writers for its lifetime, then the previous ones again.
class FileCallsOverride {
public:
    explicit FileCallsOverride(const FileCalls& calls);
    ~FileCallsOverride();
    FileCallsOverride(const FileCallsOverride&) = delete;
    FileCallsOverride& operator=(const FileCallsOverride&) = delete;

private:
    FileCalls previous_;
};

}  // namespace platform
