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

// Writes to a temporary file in the same folder, flushes it to disk and renames it over
// `name`, so a crash or kill mid-write leaves the previous file whole.
bool WriteFileAtomic(std::string_view name, std::string_view bytes);
bool RemoveFile(std::string_view name);
bool CreateFolders(std::string_view name);

// The engine's temporary folder (code page 932, ends with '/'), created on first use.
const std::string& TempFolder();

}  // namespace platform
