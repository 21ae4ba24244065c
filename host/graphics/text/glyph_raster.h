#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zent {

// How letters are rasterised (`mojitype`): 1 plain at the font size, 2 with a black outline,
// anything else drawn at three times the size and reduced (smoothed).
enum class GlyphStyle : uint8_t { Smooth, Plain, Outline };

GlyphStyle GlyphStyleFor(int32_t mojitype);

// What a cell is rasterised with. The sizes are the cell's font width and height in pixels.
struct GlyphFont {
    std::string face;  // code page 932, without the vertical '@'
    int32_t width = 0;
    int32_t height = 0;
    bool bold = false;
    bool vertical = false;
    GlyphStyle style = GlyphStyle::Smooth;

    bool operator==(const GlyphFont&) const = default;
};

// Coverage (0..255) of one cell, top row first. An outline cell is two pixels wider and
// higher than the font and also carries the coverage of its black ring.
struct GlyphCell {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
    std::vector<uint8_t> outline;  // outline style only

    uint8_t At(int32_t x, int32_t y) const { return coverage[static_cast<size_t>(y) * width + x]; }
    uint8_t OutlineAt(int32_t x, int32_t y) const { return outline[static_cast<size_t>(y) * width + x]; }
};

// The cell of one two-byte character, or of up to two single bytes (English text), kept for
// the rest of the run per font and character. A font too large to draw, or a face no
// installed font stands in for, gives an empty cell of the right size.
const GlyphCell& RasteriseCell(const GlyphFont& font, std::string_view cellBytes);

// Reduces a picture drawn at three times the size: output pixel (i, j) weighs the 3 x 3
// samples around work pixel (3i + 1, 3j + 1), 4 at the centre, 2 at the edges, 1 at the
// corners, over 16. `work` holds 3 * width by 3 * height bytes, top row first.
void ReduceThreeToOne(const uint8_t* work, int32_t width, int32_t height, uint8_t* out);

// The `Font` entry of a font library (`dllfont`): draws the text the parameter string
// "half-width,height,face,style,text" names into a picture of blue-green-red-alpha pixels, top
// row first; the alpha it leaves is the letter's coverage.
using FontLibraryEntry = void (*)(uint8_t* pixels, int32_t width, int32_t height, const char* params);

// From now on cells are drawn by the library instead of the installed fonts (nullptr: back to
// the installed fonts). Kept cells are forgotten.
void UseFontLibrary(FontLibraryEntry entry);

// Forgets every kept cell and font (the face list changed, or a test wants a cold start).
void ClearGlyphCache();

}  // namespace zent
