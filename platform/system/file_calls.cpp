#include "platform/system/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// openat takes its mode as a variadic argument, so it has no address of the table's shape.
int SystemOpenAt(int folderFd, const char* name, int flags, mode_t mode) { return ::openat(folderFd, name, flags, mode); }

constexpr FileCalls kSystemCalls = {SystemOpenAt, ::write, ::fsync, ::close, ::renameat, ::unlinkat, ::mkdirat};

constinit FileCalls current = kSystemCalls;

}  // namespace

const FileCalls& SystemFileCalls() { return kSystemCalls; }

const FileCalls& CurrentFileCalls() { return current; }

FileCallsOverride::FileCallsOverride(const FileCalls& calls) : previous_(current) { current = calls; }

FileCallsOverride::~FileCallsOverride() { current = previous_; }

}  // namespace platform
