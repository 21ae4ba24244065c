#pragma once
// The bytes of an archive on disk as libzip reads and writes them, written through the engine's
// own write file (ReplacementFile) rather than the library's: a killed run leaves a name the
// sweeps know, never one they cannot tell from a player's file.
#include <string>

struct zip_source;

namespace platform {

// The archive at `leaf` in the folder open as `folderFd` (kept open, and closed with the
// source). `readFd`, when not -1, is the archive there now, read for adding to and kept up to
// where the new entries begin; -1 makes a new archive. An archive left with no entry is written
// as an empty one, never removed. Null when libzip cannot make the source (both descriptors are
// then closed). The source belongs to the caller until an archive is opened on it.
zip_source* NewArchiveFileSource(int folderFd, std::string leaf, int readFd);

}  // namespace platform
