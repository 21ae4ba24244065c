#pragma once
#include <string_view>

namespace zent {

// Types one line of script text (code page 932, without its line end) into the text window,
// glyph by glyph, with its inline codes, line breaking and waits. Returns when the text is out,
// or early when a wait was cut short by a reset or a load, or handed to the text subroutine.
void PutTextLine(std::string_view text);

}  // namespace zent
