/*
 * Turns cell positions into pixels and decides on ruby and line fit from the window settings
 * alone, without changing them.
 */
#include "host/graphics/text/text_layout.h"

#include "host/graphics/text/ruby.h"

namespace zent {

CellPoint CellPosition(const TextWindow& window, int32_t column, int32_t line, bool vertical, bool rubyOn,
                       int32_t left, int32_t top) {
    const int64_t x = vertical ? int64_t{left} + int64_t{window.xPitch} * (int64_t{window.charsPerLine} - line - 1) +
                                     (rubyOn ? window.fontWidth - window.xPitch : 0)
                               : int64_t{left} + int64_t{window.xPitch} * column;
    int64_t y = int64_t{top} + int64_t{window.yPitch} * (vertical ? column : line);
    if (rubyOn && !vertical) {
        y = int64_t{top} + int64_t{window.yPitch} * (int64_t{line} + 1) - window.fontHeight;
        if (window.rubyWhenParen) y += RubySizeOf(window).height;
    }
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

bool RubyIsOn(const TextWindow& window, std::string_view text) {
    if (window.englishMode) return false;
    return window.rubyAlways || (window.rubyWhenParen && text.find('(') != std::string_view::npos);
}

bool RunFitsOnLine(const TextWindow& window, bool vertical, int32_t runBytes, int64_t along) {
    const int64_t pitch = PitchAlong(window, vertical);
    // With 23 cells of pitch 26 the limit is 572, so a two-byte run fits after 546 but not after
    // 572.
    return pitch * (int64_t{CellsPerLine(window, vertical)} - 1) >= int64_t{runBytes / 2} * pitch + along;
}

}  // namespace zent
