/*
 * Cuts Shift-JIS text into the cells that are drawn one by one. The cells are views into the given
 * text, which has to outlive them.
 */
#include "host/graphics/text/text_cells.h"

#include "host/core/script/command_arguments.h"
#include "platform/system/codepage.h"

namespace zent {

size_t CellBytesAt(std::string_view text, size_t position, bool pairSingleBytes) {
    const size_t first = platform::SjisCharWidth(text, position);
    if (first == 2 || !pairSingleBytes || position + 1 >= text.size()) return first;
    // When pairing, "ABC" gives "AB" and "C", while "A" before a two-byte character stays alone so
    // that character is not split.
    return platform::IsSjisLeadByte(static_cast<unsigned char>(text[position + 1])) ? 1 : 2;
}

std::vector<std::string_view> SplitCells(std::string_view text, bool pairSingleBytes) {
    std::vector<std::string_view> cells;
    for (size_t i = 0; i < text.size();) {
        const size_t bytes = CellBytesAt(text, i, pairSingleBytes);
        cells.push_back(text.substr(i, bytes));
        i += bytes;
    }
    return cells;
}

std::string PadEnglishText(std::string_view text, bool english) {
    std::string padded(text);
    // Counts bytes, not characters: "ABC" becomes 4 bytes.
    if (english && padded.size() % 2 == 1) padded += ' ';
    return padded;
}

}  // namespace zent
