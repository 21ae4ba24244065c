#pragma once
// `closedoublewindow`: the watcher for a second copy of the game started while this one runs.

namespace fennick {

// Starts the watcher once; later calls do nothing. True when this call started it. Without
// the one-copy lock (or a place to listen) nothing listens, and a second copy says why it ends.
bool StartSecondCopyWatcher();

}  // namespace fennick
