#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zent {

// Longest name an archive index may hold or a lookup may ask for.
constexpr size_t kMaxArchiveNameLength = 255;

// The form in which archive names compare: ASCII letters lower-cased and '/' read as '\'.
// Code page 932 trail bytes are kept as they are, since some fall in 'A'..'Z' or are '\'.
std::string NormalizeArchiveName(std::string_view name);

// The text after the last '\' or '/' that is not the trail byte of a two-byte character.
std::string_view LastPathComponent(std::string_view path);

}  // namespace zent
