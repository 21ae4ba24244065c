#pragma once
#include <string>
#include <vector>

namespace platform {

// Files written whole (as WriteFileAtomic writes them) by a thread of their own, so that the
// flush to disk and the rename never hold up the thread that asked: on a slow disk a flush
// takes longer than a frame. Writes land in the order asked; a write of a name still waiting
// its turn is replaced by a newer one of the same name.
void WriteFileLater(std::string name, std::string bytes);
// Returns once every write asked for has landed or failed.
void WaitForFileWrites();
// The names whose writes failed since the last call, in the order they failed; each failure is
// given once, so the thread that reports them tells each at most once.
std::vector<std::string> TakeFailedFileWrites();
// Whether a write asked for has not yet landed or failed. Test seam: the writer test
// (FilesTest.FilesWrittenLaterLandInTheOrderGiven) asks it after a wait; the engine waits instead.
bool FileWritesPending();

}  // namespace platform
