#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system/codepage.h"
#include "platform/system/files.h"

namespace platform {
namespace {

struct InstanceLock {
    int fd = -1;
};

InstanceLock& Lock() {
    static InstanceLock lock;
    return lock;
}

std::string LockPath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = (runtime && *runtime) ? std::string(runtime) + "/" : Cp932ToUtf8(TempFolder());
    return folder + name + ".lock";
}

}  // namespace

bool AcquireInstanceLock(const char* name) {
    InstanceLock& lock = Lock();
    if (lock.fd >= 0) return true;
    int fd = ::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock folder: do not refuse the player over it
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lock.fd = fd;
    return true;
}

void ReleaseInstanceLock() {
    InstanceLock& lock = Lock();
    if (lock.fd < 0) return;
    ::flock(lock.fd, LOCK_UN);
    ::close(lock.fd);
    lock.fd = -1;
}

}  // namespace platform
