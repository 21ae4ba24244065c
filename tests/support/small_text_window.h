#pragma once
// The text window the text tests lay their pages out in, so that a glyph's place is easy to
// work out by hand.
#include <cstdint>

#include "host/graphics/text/text_window.h"

namespace zent_test {

// 16-pixel letters on an 18 x 20 grid from (10, 10).
inline void UseSmallGrid(zent::TextWindow& w, int32_t charsPerLine, int32_t lines) {
    w.textLeft = 10;
    w.textTop = 10;
    w.charsPerLine = charsPerLine;
    w.lines = lines;
    w.fontWidth = 16;
    w.fontHeight = 16;
    w.xPitch = 18;
    w.yPitch = 20;
}

// The grid in a plain white window over the whole screen, typed at once, without shadows.
inline void UseSmallWhiteWindow(zent::TextWindow& w, int32_t charsPerLine, int32_t lines, int32_t screenWidth,
                                int32_t screenHeight) {
    UseSmallGrid(w, charsPerLine, lines);
    w.speed = 0;
    w.shadow = false;
    w.windowColour = 0xFFFFFF;
    w.windowLeft = 0;
    w.windowTop = 0;
    w.windowRight = screenWidth - 1;
    w.windowBottom = screenHeight - 1;
}

}  // namespace zent_test
