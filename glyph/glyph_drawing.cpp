/*
 * Puts coverage values into the caller's four-byte pixels, whether they come from font glyphs,
 * host sprites or decoration lines. Each source is turned into a coverage of 0 to 255, and
 * BlendCoverage alone combines it with the colour. Canvas::PixelAt yields null outside the picture
 * and BlendCoverage skips null, so the loops may hand over positions beyond the edges. BlitGlyph
 * reads the ascent of the pen's font, so SelectFontRecord has to fill the metrics before glyphs
 * are drawn.
 */
#include "glyph/glyph_drawing.h"

#include <algorithm>
#include <string>

#include "glyph/failure.h"
#include "glyph/sprite_exports.h"

namespace glyph {
namespace {

constexpr int32_t kGrayLevels = 64;

// The subtraction is done in int, so it may go negative, and the division drops the fraction
// toward zero: from 200 to 100 at coverage 128 the step is -50, giving 150. Coverage 255 lands
// exactly on the target.
uint8_t MoveToward(uint8_t channel, uint8_t target, uint8_t coverage) {
    return static_cast<uint8_t>(channel + (target - channel) * coverage / 255);
}

// Mono rows hold eight pixels a byte with the leftmost in the top bit, so column 10 is bit 0x20 of
// byte 1. Gray levels run to 64 and are stretched, so 32 becomes 127.
uint8_t GlyphCoverage(const platform::GlyphBitmap& glyph, int32_t row, int32_t column) {
    const uint8_t* line = glyph.bits.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.rowBytes);
    if (glyph.format == platform::GlyphFormat::Mono) return (line[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
    return static_cast<uint8_t>(std::min<int32_t>(line[column], kGrayLevels) * 255 / kGrayLevels);
}

// GlyphCoverage does no bounds check of its own; this test is what keeps its reads inside the
// bitmap. A mono row 9 pixels wide needs 2 bytes.
bool BitsCoverBlackBox(const platform::GlyphBitmap& glyph) {
    const platform::GlyphMetrics& m = glyph.metrics;
    const int64_t neededRowBytes = glyph.format == platform::GlyphFormat::Mono ? (m.blackBoxWidth + 7) / 8 : m.blackBoxWidth;
    return glyph.rowBytes >= neededRowBytes &&
           glyph.bits.size() >= static_cast<size_t>(glyph.rowBytes) * static_cast<size_t>(m.blackBoxHeight);
}

// A loaded 24-bit sprite and where its chosen cell's colour columns start.
struct SpriteCell {
    DibInfo dib{};
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t firstColumn = 0;
    size_t stride = 0;
};

[[noreturn]] void FailSpriteNotLoaded(int32_t sprite, TextEncoding encoding) {
    throw GlyphFailure(LocalText("指定のスプライト", encoding) + std::to_string(sprite) +
                       LocalText("が読み込まれていません。", encoding));
}

// False for a cell the image does not hold or an image that is not 24-bit: nothing is drawn
// rather than reading past the host's pixels.
bool LocateSpriteCell(SpriteCell& out, int32_t cell, int32_t cellCount) {
    const DibInfo& dib = out.dib;
    if (!dib.bits || dib.paletteColours != 0 || cell < 0 || cell >= cellCount) return false;
    // An image exactly twice as wide as its cells pairs each colour block with a second block of
    // equal width, so with 16-pixel cells cell 3 starts at column 96 instead of 48.
    const bool maskBeside = int64_t{2} * out.cellWidth * cellCount == dib.width;
    const int64_t first = int64_t{cell} * out.cellWidth * (maskBeside ? 2 : 1);
    if (first + out.cellWidth > dib.width || out.cellHeight > dib.height) return false;
    out.firstColumn = static_cast<int32_t>(first);
    // Rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16.
    out.stride = (static_cast<size_t>(dib.width) * 24 + 31) / 32 * 4;
    return true;
}

uint8_t SpriteCoverage(const SpriteCell& sprite, int32_t sx, int32_t sy) {
    const auto* bits = static_cast<const uint8_t*>(sprite.dib.bits);
    // Rows are stored from the bottom up, so the top row of a 16-row cell is row 15 in memory.
    const size_t rowFromBottom = static_cast<size_t>(sprite.cellHeight - 1 - sy);
    const uint8_t* p = bits + rowFromBottom * sprite.stride + 3 * static_cast<size_t>(sprite.firstColumn + sx);
    return static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
}

void CoverRow(const Canvas& canvas, int64_t row, int32_t width, Colour colour) {
    const int32_t visible = std::min(width, canvas.width);
    for (int32_t column = 0; column < visible; ++column) BlendCoverage(canvas.PixelAt(column, row), 255, colour);
}

}  // namespace

void BlendCoverage(uint8_t* pixel, uint8_t coverage, Colour colour) {
    if (!pixel || coverage == 0) return;
    if (pixel[3] == 0) {
        pixel[0] = colour.blue;
        pixel[1] = colour.green;
        pixel[2] = colour.red;
        pixel[3] = coverage;
        return;
    }
    pixel[0] = MoveToward(pixel[0], colour.blue, coverage);
    pixel[1] = MoveToward(pixel[1], colour.green, coverage);
    pixel[2] = MoveToward(pixel[2], colour.red, coverage);
}

void BlitGlyph(const Canvas& canvas, const platform::GlyphBitmap& glyph, const Pen& pen, int32_t x, int32_t yTop) {
    if (!BitsCoverBlackBox(glyph)) return;
    const platform::GlyphMetrics& m = glyph.metrics;
    const int32_t ascent = pen.font ? pen.font->metrics.ascent : 0;
    int64_t originX = m.originX;
    // Bitmap row 0 sits originY above the baseline: ascent 16 and originY 12 put it 4 rows below
    // the band top.
    int64_t top = int64_t{ascent} - m.originY;
    int64_t width = m.blackBoxWidth;
    int64_t height = m.blackBoxHeight;
    int64_t skipColumns = 0;
    int64_t skipRows = 0;
    // A glyph reaching left of its pen loses those columns rather than moving right.
    if (originX < 0) {
        width += originX;
        skipColumns = -originX;
        originX = 0;
    }
    if (top < 0) {
        height += top;
        skipRows = -top;
        top = 0;
    }
    if (x + originX + width > canvas.width) width = canvas.width - x - originX;
    // A glyph wholly below the band leaves height negative, and the loop then draws nothing.
    if (top + height > pen.cellHeight) height = pen.cellHeight - top;
    for (int64_t r = 0; r < height; ++r) {
        for (int64_t c = 0; c < width; ++c) {
            const uint8_t coverage = GlyphCoverage(glyph, static_cast<int32_t>(skipRows + r), static_cast<int32_t>(skipColumns + c));
            BlendCoverage(canvas.PixelAt(x + originX + c, int64_t{yTop} + top + r), coverage, pen.colour);
        }
    }
}

bool DrawGlyph(const Canvas& canvas, const Pen& pen, platform::CharCode code, int32_t x, int32_t yTop) {
    if (!pen.font || !pen.font->font) return false;
    const std::optional<platform::GlyphBitmap> glyph = pen.font->font->RenderGlyph(code, pen.format);
    if (!glyph) return false;
    BlitGlyph(canvas, *glyph, pen, x, yTop);
    return true;
}

void DrawSpriteGlyph(const Canvas& canvas, Colour colour, TextEncoding encoding, int32_t sprite, int32_t cell,
                     int32_t x, int32_t yTop, int32_t drawWidth, int32_t boxHeight) {
    SpriteCell source;
    FetchSpriteDIB(sprite, &source.dib);
    int32_t cellCount = 0;
    FetchSpriteData(sprite, &source.cellWidth, &source.cellHeight, &cellCount);
    if (source.cellWidth == 0 || source.cellHeight == 0) FailSpriteNotLoaded(sprite, encoding);
    if (source.cellWidth < 0 || source.cellHeight < 0 || drawWidth <= 0 || boxHeight <= 0) return;
    if (!LocateSpriteCell(source, cell, cellCount)) return;
    const int64_t visibleWidth = int64_t{x} + drawWidth > canvas.width ? int64_t{canvas.width} - x : drawWidth;
    // Each box pixel samples one source pixel: 16 columns drawn 24 wide put box column 10 on
    // source column 6. The clamps below keep rounding from stepping past the last row or column.
    const double scaleX = static_cast<double>(source.cellWidth) / drawWidth;
    const double scaleY = static_cast<double>(source.cellHeight) / boxHeight;
    // Only rows and columns inside the canvas are visited: a box may be far larger than it.
    const int64_t lastRow = std::min<int64_t>(boxHeight, int64_t{canvas.height} - yTop);
    for (int64_t r = std::max<int64_t>(0, -int64_t{yTop}); r < lastRow; ++r) {
        const auto sy = static_cast<int32_t>(std::min<double>(r * scaleY, source.cellHeight - 1));
        for (int64_t c = std::max<int64_t>(0, -int64_t{x}); c < visibleWidth; ++c) {
            const auto sx = static_cast<int32_t>(std::min<double>(c * scaleX, source.cellWidth - 1));
            BlendCoverage(canvas.PixelAt(int64_t{x} + c, int64_t{yTop} + r), SpriteCoverage(source, sx, sy), colour);
        }
    }
}

void DrawLineDecorations(const Canvas& canvas, const DecorationPass& pass) {
    if (!pass.style.strike && !pass.style.underline) return;
    const std::vector<int32_t>& widths = *pass.lineWidths;
    // Lines are walked from the last one up, so the final width must belong to lastLineTop: with
    // top 40 and pitch 20, three widths go to rows 40, 20 and 0.
    int64_t lineTop = pass.lastLineTop;
    // The entry count bounds the walk too: a zero line pitch would never leave the first row.
    for (size_t k = widths.size(); k > 0 && lineTop >= 0; --k, lineTop -= pass.linePitch) {
        const int32_t width = widths[k - 1];
        if (width <= 0) continue;
        const int64_t bandTop = lineTop + pass.yOffset;
        if (pass.style.strike) CoverRow(canvas, bandTop + pass.height / 2, width, pass.colour);
        if (pass.style.underline) CoverRow(canvas, bandTop + pass.height - 1, width, pass.colour);
    }
}

}  // namespace glyph
