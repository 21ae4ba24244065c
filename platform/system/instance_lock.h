#pragma once

namespace platform {

// Stands for a named system-wide mutex: a lock file named after `name` in the user's runtime
// folder ($XDG_RUNTIME_DIR, else the temporary folder). False when another process holds it.
bool AcquireInstanceLock(const char* name);
void ReleaseInstanceLock();

}  // namespace platform
