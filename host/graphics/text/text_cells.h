#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

// Bytes of the cell at `position`: a two-byte character, or with `pairSingleBytes` (English
// text, string sprites) up to two single bytes (a lead byte is never taken as the second), or
// else one byte.
size_t CellBytesAt(std::string_view text, size_t position, bool pairSingleBytes);
std::vector<std::string_view> SplitCells(std::string_view text, bool pairSingleBytes);
// English text of odd length gets a trailing space so that every cell holds two bytes.
std::string PadEnglishText(std::string_view text, bool english);

}  // namespace zent
