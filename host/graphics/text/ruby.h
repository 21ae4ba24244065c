#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/text_window.h"

namespace zent {

// Readings are held to this many bytes; the rest of a longer one is not drawn.
constexpr size_t kMaxRubyReadingBytes = 99;
// With the shadow on, a reading pixel above this coverage quarters the picture right of it.
constexpr uint8_t kRubyShadowThreshold = 64;

struct RubySize {
    int32_t width = 0;
    int32_t height = 0;
};

// The `rubyon` size, or half the font size for an automatic one.
RubySize RubySizeOf(const TextWindow& window);
// Ruby is drawn bold, in the ruby face when one is set.
GlyphFont RubyFont(const TextWindow& window, bool vertical);

// Where a reading goes: the start of its base cell and the span it is spread over (pixels
// along the line).
struct RubyPlace {
    int32_t x = 0;
    int32_t y = 0;
    int32_t span = 0;
    bool vertical = false;
};

// Calls `draw` with each character of the reading and the top-left of its cell: above the
// base in horizontal text, to the right of the column (one font width on) in vertical text.
// A lone lead byte at the end of a reading is not a character and is left out.
void ForEachRubyGlyph(const TextWindow& window, std::string_view reading, const RubyPlace& place,
                      const std::function<void(std::string_view, int32_t, int32_t)>& draw);

// Draws a reading into the screen surface in the colour; with `writeLayer` the text layer
// takes it too. The caller shows it when the text is typed.
void DrawTextGlyphs(std::string_view reading, const RubyPlace& place, bool writeLayer, uint32_t rrggbb);

}  // namespace zent
