#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zent {

// How many cells a text line takes in the text window: its characters, without the inline
// codes (waits, speeds, colours, assignments, button marks) and ruby readings.
int32_t CountTextCells(std::string_view text);

// `linepage`: the full-width spaces that fill the row on which `text`, typed from the
// cursor, ends, so that the next script line starts a row of its own.
std::string RowFillingSpaces(std::string_view text);

// True when `text`, typed from the cursor, ends on the last row of the page: a line end
// there must wait for a new page rather than a click.
bool TextEndsOnLastRow(std::string_view text);

}  // namespace zent
