#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// File names reach this layer as the engine holds them: code page 932 bytes, with '\' or
// '/' between components, relative to the game folder. Every component matches an existing
// one without regard to ASCII case, as the games were written for a case-blind file system.

// Makes `utf8Path` the game folder and the current directory; false when it is not a folder.
bool EnterGameFolder(const std::string& utf8Path);

// The on-disk (UTF-8) path of an existing file or folder, or nothing.
std::optional<std::string> FindPath(std::string_view name);
// The on-disk path to create or replace `name`: existing components are matched, the rest kept.
std::string PathForWriting(std::string_view name);

bool FileExists(std::string_view name);  // a regular file
bool FolderExists(std::string_view name);
// Like fopen with a Windows-style name; "r" modes find the file case-blind.
FILE* OpenFile(std::string_view name, const char* mode);
std::optional<std::string> ReadWholeFile(std::string_view name);
// Size in bytes, 0 when the file cannot be opened.
long FileSize(std::string_view name);

// Writes to a temporary file "<name>.tmp<pid>" in the same folder, flushes it to disk and
// renames it over `name`, so a crash or kill mid-write leaves the previous file whole.
bool WriteFileAtomic(std::string_view name, std::string_view bytes);
// Removes from `folder` the temporary files of WriteFileAtomic that a killed run left: names
// of exactly that form, owned by this user, of a process that no longer runs.
void RemoveLeftoverWriteFiles(std::string_view folder);
bool RemoveFile(std::string_view name);
bool CreateFolders(std::string_view name);

// The engine's temporary folder (code page 932, ends with '/'), created on first use: the
// user's own "$TMPDIR/zent-<uid>" when it is provably that (a real folder of this user that
// no one else may enter), otherwise a fresh one for this run only. Files a run of the same
// user left there when it was killed are removed.
const std::string& TempFolder();
// A new name in the temporary folder for a file of this run, ending with `name`.
std::string NewTemporaryFileName(std::string_view name);
// Creates the temporary file `name` afresh with `bytes`: never over an existing file and
// never through a link.
bool WriteNewTemporaryFile(std::string_view name, std::string_view bytes);
// Removes this run's temporary files, and the folder when it was made for this run only.
void RemoveOwnTemporaryFiles();

}  // namespace platform
