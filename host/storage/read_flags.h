#pragma once
#include <optional>
#include <string>

namespace zent {

// "kidoku.dat", in the save folder when one is set: the read-flag bitmap's bytes.
std::string ReadFlagFileName();

// Sets up one bit per script byte (length / 8 bytes, all clear) and fills it from the file; a
// shorter file, as after the script has grown, leaves the rest clear. Without this call there
// is no bitmap: nothing counts as read and nothing is saved.
void LoadReadFlags();
// The file's bytes: the bitmap, or nothing when there is none.
std::optional<std::string> ReadFlagBytes();

}  // namespace zent
