#pragma once
#include <cstdint>
#include <vector>

#include "glyph/font_params.h"
#include "glyph/font_record.h"
#include "platform/gdi/fonts.h"

namespace glyph {

// The caller's picture: blue, green, red, alpha a pixel, rows top to bottom, no padding.
// Every write goes through `PixelAt`, which refuses pixels outside it.
struct Canvas {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    uint8_t* PixelAt(int64_t x, int64_t y) const {
        if (!pixels || x < 0 || y < 0 || x >= width || y >= height) return nullptr;
        return pixels + 4 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    }
};

struct Colour {
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
};

// What a glyph is drawn with: the layout's current font, format, colour and band height.
struct Pen {
    const FontRecord* font = nullptr;
    platform::GlyphFormat format = platform::GlyphFormat::Gray65;
    Colour colour;
    int32_t cellHeight = 0;
};

// Coverage 0..255 in the colour: a transparent pixel takes the colour with the coverage as its
// alpha, any other moves toward the colour and keeps its alpha. Null pixels are skipped.
void BlendCoverage(uint8_t* pixel, uint8_t coverage, Colour colour);

// Lays a rendered glyph with its pen at x and its band's top at yTop, cut at the pen's left,
// at the band's top and bottom and at the canvas.
void BlitGlyph(const Canvas& canvas, const platform::GlyphBitmap& glyph, const Pen& pen, int32_t x, int32_t yTop);

// False when the font has no glyph for the code: the whole call then ends without a word.
bool DrawGlyph(const Canvas& canvas, const Pen& pen, platform::CharCode code, int32_t x, int32_t yTop);

// A host sprite cell scaled into a drawWidth x boxHeight box, its brightness as coverage.
// Throws `GlyphFailure` when the sprite holds no image.
void DrawSpriteGlyph(const Canvas& canvas, Colour colour, TextEncoding encoding, int32_t sprite, int32_t cell,
                     int32_t x, int32_t yTop, int32_t drawWidth, int32_t boxHeight);

// Where the strike and underline runs go once the text is laid out.
struct DecorationPass {
    const std::vector<int32_t>* lineWidths = nullptr;
    int32_t lastLineTop = 0;
    int32_t linePitch = 0;
    int32_t yOffset = 0;
    int32_t height = 0;
    StyleFlags style;
    Colour colour;
};

void DrawLineDecorations(const Canvas& canvas, const DecorationPass& pass);

}  // namespace glyph
