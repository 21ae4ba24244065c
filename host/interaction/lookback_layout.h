#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/graphics/text/text_window.h"

namespace zent {

// One thing the lookback view draws for a page: a glyph cell with its top-left corner, or a
// ruby reading spread over `span` pixels from the start of its base.
struct LookbackItem {
    std::string bytes;
    int32_t x = 0;
    int32_t y = 0;
    bool reading = false;
    int32_t span = 0;
    bool operator==(const LookbackItem&) const = default;
};

struct LookbackPage {
    bool rubyOn = false;
    std::vector<LookbackItem> items;  // in drawing order
};

// Ruby for one history page: with `rubyon2` exactly when the page holds a '(', else by `rubyon`.
bool LookbackRubyOn(const TextWindow& window, std::string_view text);

// Lays out one history entry in the text window as the text output laid it: line ends ('\n'
// or '\\') start a new line unless an automatic wrap has just done so, ruby groups are placed
// over their base, and lines break by the window's width and its prohibited characters.
LookbackPage LayOutLookbackPage(std::string_view text, const TextWindow& window);

}  // namespace zent
