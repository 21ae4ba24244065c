#pragma once
// `closedoublewindow`: the watcher for a second copy of the game started while this one runs.

namespace fennick {

// Starts the watcher once; later calls do nothing. True when this call started it.
bool StartSecondCopyWatcher();

}  // namespace fennick
