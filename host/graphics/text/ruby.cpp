/*
 * Spreads a ruby reading over its base text and draws it. Size and font come from the window, the
 * step between characters from the span, and one walk over the reading hands each character and
 * its position to a callback, so drawing to the screen and other users of the walk share the same
 * placement.
 */
#include "host/graphics/text/ruby.h"

#include <algorithm>

#include "host/core/script/command_arguments.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/text_drawing.h"
#include "platform/system/codepage.h"

namespace zent {
namespace {

int32_t ReadingCharacters(std::string_view reading) {
    int32_t count = 0;
    for (size_t i = 0; i < reading.size(); i += platform::SjisCharWidth(reading, i)) ++count;
    return count;
}

// Vertical text steps by characters and never by less than the ruby height; horizontal text steps
// by bytes. A span of 48 with a 6-byte reading gives 96 / 7 = 13 pixels horizontally; vertically,
// its 3 characters give 48 / 3 / 2 = 8, raised to the ruby height if that is larger.
int32_t Advance(std::string_view reading, const RubyPlace& place, const RubySize& size) {
    if (place.vertical) {
        const int32_t perCharacter = place.span / std::max(1, ReadingCharacters(reading)) / 2;
        return std::max(size.height, perCharacter);
    }
    return static_cast<int32_t>(int64_t{place.span} * 2 / (static_cast<int64_t>(reading.size()) + 1));
}

// Pixels outside the surface are skipped, as a shadow may fall one pixel past the right edge.
void QuarterPixel(DIBSurface& target, int32_t x, int32_t y) {
    if (!target.desc.bits || x < 0 || y < 0 || x >= target.desc.width || y >= target.desc.height) return;
    uint8_t* p = WritablePixel(target, x, y);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] / 4);
}

}  // namespace

RubySize RubySizeOf(const TextWindow& window) {
    // The width alone marks the automatic size; the ruby height is then ignored too.
    if (window.rubyWidth == kAutomaticRubySize) return {window.fontWidth / 2, window.fontHeight / 2};
    return {window.rubyWidth, window.rubyHeight};
}

GlyphFont RubyFont(const TextWindow& window, bool vertical) {
    const RubySize size = RubySizeOf(window);
    GlyphFont font;
    font.face = window.rubyFace.empty() ? std::string(CurrentFace(window)) : window.rubyFace;
    font.width = size.width;
    font.height = size.height;
    font.bold = true;
    font.vertical = vertical;
    return font;
}

void ForEachRubyGlyph(const TextWindow& window, std::string_view reading, const RubyPlace& place,
                      const std::function<void(std::string_view, int32_t, int32_t)>& draw) {
    // The cut at 99 bytes can halve the fiftieth two-byte character; the loop then stops at its
    // lone lead byte.
    reading = reading.substr(0, kMaxRubyReadingBytes);
    const RubySize size = RubySizeOf(window);
    const int32_t advance = Advance(reading, place, size);
    const int32_t across = place.vertical ? size.height : size.width;
    // Centres each character in its step: a step of 20 with a 12-pixel character moves it by 4. A
    // step narrower than the character leaves it at the start.
    const int32_t centring = advance > across ? (advance - across) / 2 : 0;
    int64_t along = (place.vertical ? place.y : place.x) + centring;
    for (size_t i = 0; i < reading.size(); along += advance) {
        const size_t bytes = platform::SjisCharWidth(reading, i);
        std::string_view character = reading.substr(i, bytes);
        i += bytes;
        if (bytes == 1 && platform::IsSjisLeadByte(static_cast<unsigned char>(character[0]))) break;
        const auto at = static_cast<int32_t>(along);
        if (place.vertical) draw(character, place.x + window.fontWidth, at);
        else draw(character, at, place.y - size.height);
    }
}

void DrawTextGlyphs(std::string_view reading, const RubyPlace& place, bool writeLayer, uint32_t rrggbb) {
    const TextWindow& window = TextWin();
    const GlyphFont font = RubyFont(window, place.vertical);
    DIBSurface& screen = Screens().screen;
    ForEachRubyGlyph(window, reading, place, [&](std::string_view character, int32_t x, int32_t y) {
        const GlyphCell& cell = RasteriseCell(font, character);
        // Each shadow pixel lies right of the letter pixel that casts it, so darkening them all
        // first is the same as darkening each one before its own letter pixel is laid.
        if (window.shadow)
            for (int32_t j = 0; j < cell.height; ++j)
                for (int32_t i = 0; i < cell.width; ++i)
                    if (cell.At(i, j) > kRubyShadowThreshold) QuarterPixel(screen, x + i + 1, y + j);
        // The shadow is already in the picture, so a default TextShadow is passed here.
        BlendCell(screen, cell, x, y, rrggbb, TextShadow{}, writeLayer);
    });
}

}  // namespace zent
