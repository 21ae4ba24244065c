#pragma once
#include <cstdint>
#include <string_view>

namespace zent {

// Types one line of script text (code page 932, without its line end) into the text window,
// glyph by glyph, with its inline codes, line breaking and waits. Returns when the text is out,
// or early when a wait was cut short by a reset or a load, or handed to the text subroutine.
void PutTextLine(std::string_view text);

// A line end in the history, then TextLineBreak; 1.
int32_t TextLineFeed();
// The cursor to the start of the next line; past the window's last line is a script error.
void TextLineBreak();
// After an automatic wrap: the indent's full-width spaces.
void TextIndentLine();

}  // namespace zent
