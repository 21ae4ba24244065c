#pragma once
// `makezip`: archives made from files, extended, or unpacked whole or by entry.
#include <string>
#include <vector>

namespace fennick {

// The Lua arguments in order: mode word ("make", "add", else extraction, "unzipflat" dropping
// the entries' folders), archive file, then files or the target folder and entry names.
// Failures are silent; with fewer than two arguments nothing happens.
void MakeZip(const std::vector<std::string>& arguments);

}  // namespace fennick
