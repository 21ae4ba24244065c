#pragma once
#include <cstdint>
#include <string_view>

#include "host/graphics/text/text_window.h"

namespace zent {

struct CellPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The top-left pixel of cell (column, line) for text laid from (left, top) with the window's
// pitches: lines run down in horizontal text and columns run right to left in vertical text.
// Ruby lowers horizontal lines so that the reading fits above them.
CellPoint CellPosition(const TextWindow& window, int32_t column, int32_t line, bool vertical, bool rubyOn,
                       int32_t left, int32_t top);

// Ruby is drawn when `rubyon` is set, or `rubyon2` and the text holds a '('; never in
// English text.
bool RubyIsOn(const TextWindow& window, std::string_view text);

// Cells on one line: characters per line, or per column in vertical text.
inline int32_t CellsPerLine(const TextWindow& window, bool vertical) {
    return vertical ? window.lines : window.charsPerLine;
}
// Lines on one page: lines, or columns in vertical text.
inline int32_t LinesPerPage(const TextWindow& window, bool vertical) {
    return vertical ? window.charsPerLine : window.lines;
}
inline int32_t PitchAlong(const TextWindow& window, bool vertical) { return vertical ? window.yPitch : window.xPitch; }

// Whether a run of `runBytes` prohibited bytes after a cell that ends at `along` (the pixel
// where the next cell would start, counted from the line's start) still fits on the line.
bool RunFitsOnLine(const TextWindow& window, bool vertical, int32_t runBytes, int64_t along);

}  // namespace zent
