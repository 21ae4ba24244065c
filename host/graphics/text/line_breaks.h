#pragma once
#include <cstdint>

namespace zent {

// A line end in the history, then TextLineBreak; 1.
int32_t TextLineFeed();
// The cursor to the start of the next line; past the window's last line is a script error.
void TextLineBreak();
// After an automatic wrap: the indent's full-width spaces.
void TextIndentLine();

}  // namespace zent
