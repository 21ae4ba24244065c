#pragma once

namespace platform {

// Stands for a named system-wide mutex: a lock file named after `name` in the user's runtime
// folder ($XDG_RUNTIME_DIR, else the temporary folder). False when another process holds it.
bool AcquireInstanceLock(const char* name);
void ReleaseInstanceLock();

// The copy that holds the lock may listen beside it for a second copy's call (a datagram
// socket next to the lock file); false when it cannot.
bool ListenForSecondCopies();
// True when a second copy called since the last look; never blocks.
bool SecondCopyCalled();
// Made by a copy that was refused the lock: true when the running copy listens and got it.
bool CallRunningCopy();

}  // namespace platform
