#pragma once

namespace platform {

enum class InstanceLockResult {
    Held,
    OtherCopyRuns,
    NoSafeFolder,  // no folder only this user can write could hold the lock
};

// Stands for a named system-wide mutex: a lock file named after `name` in the user's runtime
// folder ($XDG_RUNTIME_DIR, else the temporary folder when it is the user's own, else the
// user's cache folder).
InstanceLockResult AcquireInstanceLock(const char* name);
void ReleaseInstanceLock();

// The copy that holds the lock may listen beside it for a second copy's call (a datagram
// socket next to the lock file); false when it cannot.
bool ListenForSecondCopies();
// True when a second copy called since the last look; never blocks.
bool SecondCopyCalled();
// Made by a copy that was refused the lock: true when the running copy listens and got it.
bool CallRunningCopy();

}  // namespace platform
