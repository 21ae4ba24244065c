#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/system/codepage.h"
#include "platform/system/files.h"

namespace platform {
namespace {

struct InstanceLock {
    int fd = -1;
    std::string path;  // the last lock asked for, held or refused
    int listener = -1;
    std::string listenerPath;
};

InstanceLock& Lock() {
    static InstanceLock lock;
    return lock;
}

// Where the lock lives must not be in a stranger's reach: when another user holds the
// temporary folder's name, a folder made fresh for this run would hide the running copy, so
// the lock moves to the user's own cache folder instead.
std::optional<std::string> LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/";
    if (TemporaryFolderIsShared()) return Cp932ToUtf8(TempFolder());
    const std::optional<std::string> cache = CacheFolderOfUser();
    return cache ? std::optional<std::string>(*cache + "/") : std::nullopt;
}

std::string LockPath(const std::string& folder, const std::string& name) { return folder + name + ".lock"; }

std::optional<sockaddr_un> CallAddress() {
    const std::string path = Lock().path + ".call";
    sockaddr_un address{};
    if (Lock().path.empty() || path.size() >= sizeof(address.sun_path)) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

}  // namespace

InstanceLockResult AcquireInstanceLock(const char* name) {
    InstanceLock& lock = Lock();
    if (lock.fd >= 0) return InstanceLockResult::Held;
    const std::optional<std::string> folder = LockFolder();
    if (!folder) return InstanceLockResult::NoSafeFolder;
    lock.path = LockPath(*folder, name);
    const int fd = ::open(lock.path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceLockResult::Held;  // an unwritable runtime folder: do not refuse the player over it
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return InstanceLockResult::OtherCopyRuns;
    }
    lock.fd = fd;
    return InstanceLockResult::Held;
}


void ReleaseInstanceLock() {
    InstanceLock& lock = Lock();
    if (lock.listener >= 0) {
        ::close(lock.listener);
        ::unlink(lock.listenerPath.c_str());
        lock.listener = -1;
    }
    if (lock.fd < 0) return;
    ::flock(lock.fd, LOCK_UN);
    ::close(lock.fd);
    lock.fd = -1;
}

// Only the holder of the lock listens, so a socket file left by a crash is its to replace.
bool ListenForSecondCopies() {
    InstanceLock& lock = Lock();
    if (lock.listener >= 0) return true;
    const std::optional<sockaddr_un> address = CallAddress();
    if (lock.fd < 0 || !address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(address->sun_path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        ::close(fd);
        return false;
    }
    lock.listener = fd;
    lock.listenerPath = address->sun_path;
    return true;
}

bool SecondCopyCalled() {
    InstanceLock& lock = Lock();
    if (lock.listener < 0) return false;
    bool called = false;
    char byte = 0;
    while (::recv(lock.listener, &byte, 1, 0) >= 0) called = true;
    return called;
}

bool CallRunningCopy() {
    const std::optional<sockaddr_un> address = CallAddress();
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const char byte = 1;
    const bool sent = ::sendto(fd, &byte, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&*address),
                               sizeof(*address)) == 1;
    ::close(fd);
    return sent;
}

}  // namespace platform
