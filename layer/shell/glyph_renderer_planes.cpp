/*
 * Turns glyph bitmaps and picture cells into boxes of 0 to 255 coverage, collects them in sparse
 * float planes and blends those planes into a B, G, R, A byte buffer. CoverageOf and SamplePicture
 * produce the boxes, EdgeOf widens one into an outline, and a GlyphPlane takes them through Lay,
 * LayPicture or Raise. LayPlanesOver then composes the text and edge planes onto the buffer;
 * DrawZPass works on that buffer's finished alpha, so it belongs after it. Colour stays straight
 * throughout, with channels at 0 to 255 and plane opacity at 0 to 1.
 */
#include "layer/shell/glyph_renderer_planes.h"

#include <algorithm>
#include <cmath>

#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::morrow {
namespace {

// The largest value within a square of `radius` around each value (clipped to the picture),
// by rows and then by columns.
std::vector<uint8_t> SquareMax(const std::vector<uint8_t>& values, int32_t width, int32_t height, int32_t radius) {
    std::vector<uint8_t> across(values.size());
    kernels::ParallelFor(0, height - 1, [&](int32_t y) {
        const uint8_t* row = values.data() + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t from = std::max(0, x - radius), to = std::min(width - 1, x + radius);
            // The end of max_element is exclusive, hence the + 1 that brings column `to` into the
            // search.
            across[static_cast<std::size_t>(y) * width + x] = *std::max_element(row + from, row + to + 1);
        }
    });
    std::vector<uint8_t> result(values.size());
    kernels::ParallelFor(0, height - 1, [&](int32_t y) {
        const int32_t from = std::max(0, y - radius), to = std::min(height - 1, y + radius);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t largest = 0;
            for (int32_t v = from; v <= to; ++v)
                largest = std::max(largest, across[static_cast<std::size_t>(v) * width + x]);
            result[static_cast<std::size_t>(y) * width + x] = largest;
        }
    });
    return result;
}

// Adds `pad` clear pixels on each side. Moving left and top back by the same amount keeps the
// glyph at its place in the buffer: inner (0, 0) becomes outer (pad, pad).
Coverage Padded(const Coverage& inner, int32_t pad) {
    Coverage outer{inner.left - pad, inner.top - pad, inner.width + 2 * pad, inner.height + 2 * pad, {}};
    outer.values.assign(static_cast<std::size_t>(outer.width) * outer.height, 0);
    for (int32_t y = 0; y < inner.height; ++y)
        std::copy_n(inner.values.begin() + static_cast<std::ptrdiff_t>(y) * inner.width, inner.width,
                    outer.values.begin() + static_cast<std::ptrdiff_t>(y + pad) * outer.width + pad);
    return outer;
}

// Values under the threshold pass unchanged. In the first form whatever reaches 161 becomes full,
// as 161 * 1.5 + 30 = 271.5 is capped at 255. The second form has a ramp: 21 gives 61, 100 gives
// 180, and 150 or more gives 255.
uint8_t Strengthened(uint8_t value, bool secondForm) {
    if (value < (secondForm ? 21 : 161)) return value;
    return static_cast<uint8_t>(std::min(255.0f, value * 1.5f + 30.0f));
}

// Blends straight colours: each is weighted by the share of it that shows, and the sum is divided
// by the joint opacity to make it straight again. A top of opacity 0.5 over an opaque bottom
// leaves below = 0.5 and a = 1, an even mix.
PlanePixel Over(const PlanePixel& top, const PlanePixel& bottom) {
    const float below = bottom.a * (1.0f - top.a);
    const float a = top.a + below;
    // Two clear pixels would otherwise divide by zero.
    if (a <= 0.0f) return {};
    return {(top.b * top.a + bottom.b * below) / a, (top.g * top.a + bottom.g * below) / a,
            (top.r * top.a + bottom.r * below) / a, a};
}

PlanePixel FromBytes(const uint8_t* p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), p[3] / 255.0f};
}

void ToBytes(const PlanePixel& pixel, uint8_t* p) {
    // Clamping comes before rounding because converting a float outside the byte range would not
    // give a usable value.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    p[0] = byte(pixel.b);
    p[1] = byte(pixel.g);
    p[2] = byte(pixel.r);
    p[3] = byte(pixel.a * 255.0f);
}

// Colour (B, G, R) and opacity of a source pixel at top-down (x, y) of the cell.
struct SourceSample {
    float b = 0, g = 0, r = 0, a = 0;
};

// Rows of the source are stored bottom-up, so y is turned over here and callers can count from the
// top. The mask byte holds transparency, so 0 there means opacity 255; a source without a mask is
// opaque everywhere.
SourceSample SourcePixel(const MergeImage& source, int32_t cell, int32_t x, int32_t y) {
    const uint8_t* p = source.bits +
                       kernels::PixelOffset(CellLeftColumn(source, cell) + x, source.height - 1 - y, source.stride);
    const float opacity = source.hasMask ? static_cast<float>(255 - p[kernels::MaskOffset(source.cellWidth)]) : 255.0f;
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), opacity};
}

SourceSample Bilinear(const MergeImage& source, int32_t cell, float sx, float sy) {
    // Clamping repeats the border pixels and keeps samples from reaching into the neighbouring
    // cell. It also makes the position non-negative, so the integer cast below rounds down.
    sx = std::clamp(sx, 0.0f, static_cast<float>(source.cellWidth - 1));
    sy = std::clamp(sy, 0.0f, static_cast<float>(source.height - 1));
    const int32_t x0 = static_cast<int32_t>(sx), y0 = static_cast<int32_t>(sy);
    const int32_t x1 = std::min(x0 + 1, source.cellWidth - 1), y1 = std::min(y0 + 1, source.height - 1);
    const float fx = sx - x0, fy = sy - y0;
    const SourceSample p00 = SourcePixel(source, cell, x0, y0), p10 = SourcePixel(source, cell, x1, y0);
    const SourceSample p01 = SourcePixel(source, cell, x0, y1), p11 = SourcePixel(source, cell, x1, y1);
    auto mix = [&](float SourceSample::*channel) {
        return (p00.*channel * (1 - fx) + p10.*channel * fx) * (1 - fy) +
               (p01.*channel * (1 - fx) + p11.*channel * fx) * fy;
    };
    return {mix(&SourceSample::b), mix(&SourceSample::g), mix(&SourceSample::r), mix(&SourceSample::a)};
}

// Columns [left, right) and rows [top, bottom) of the buffer.
struct BufferBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
};

// The box of the pixels with any opacity; empty when there is none.
BufferBox DrawnBox(const uint8_t* buffer, int32_t width, int32_t height) {
    // One slot per row lets the rows be scanned in parallel without sharing a result; they are
    // joined afterwards.
    std::vector<BufferBox> rows(static_cast<std::size_t>(height));
    kernels::ParallelFor(0, height - 1, [&](int32_t y) {
        const uint8_t* row = buffer + static_cast<std::size_t>(y) * width * 4;
        int32_t left = 0, right = width;
        while (left < width && row[left * 4 + 3] == 0) ++left;
        while (right > left && row[(right - 1) * 4 + 3] == 0) --right;
        // In a fully clear row left runs up to width and right stays there, which makes the row's
        // box empty.
        rows[y] = {left, y, right, y + 1};
    });
    // Starts inside out so that the first row with something drawn sets all four sides. If there
    // is no such row it stays that way and Empty() is true.
    BufferBox box{width, height, 0, 0};
    for (const BufferBox& row : rows) {
        if (row.Empty()) continue;
        box = {std::min(box.left, row.left), std::min(box.top, row.top), std::max(box.right, row.right),
               std::max(box.bottom, row.bottom)};
    }
    return box;
}

}  // namespace

Coverage CoverageOf(const platform::GlyphBitmap& glyph, int32_t left, int32_t top) {
    const platform::GlyphMetrics& m = glyph.metrics;
    Coverage coverage{left, top, m.blackBoxWidth, m.blackBoxHeight, {}};
    coverage.values.assign(static_cast<std::size_t>(m.blackBoxWidth) * m.blackBoxHeight, 0);
    for (int32_t y = 0; y < m.blackBoxHeight; ++y) {
        const uint8_t* row = glyph.bits.data() + static_cast<std::size_t>(y) * glyph.rowBytes;
        for (int32_t x = 0; x < m.blackBoxWidth; ++x) {
            const bool mono = glyph.format == platform::GlyphFormat::Mono;
            // Mono rows keep the leftmost pixel in the highest bit, so x = 0 reads bit 7. Gray
            // levels run from 0 to 64: 32 becomes 127 and 64 becomes 255.
            const int32_t value = mono ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : std::min(row[x] * 255 / 64, 255);
            coverage.values[static_cast<std::size_t>(y) * coverage.width + x] = static_cast<uint8_t>(value);
        }
    }
    return coverage;
}

Coverage EdgeOf(const Coverage& glyph, int32_t radius, int32_t fraction, bool secondForm) {
    // The padding equals the larger of the two search radii, so the outer ring fits in the box
    // without being cut off.
    Coverage edge = Padded(glyph, radius + 1);
    // Both searches have to read the padded glyph before the loop below overwrites edge.values
    // with the result.
    const std::vector<uint8_t> full = SquareMax(edge.values, edge.width, edge.height, radius);
    const std::vector<uint8_t> ring = SquareMax(edge.values, edge.width, edge.height, radius + 1);
    for (std::size_t i = 0; i < edge.values.size(); ++i) {
        // With fraction 500 a full ring value of 255 becomes 127. The first form leaves that as a
        // soft rim, while the second raises it to 220. A fraction of at most 1000 keeps the result
        // within a byte.
        const uint8_t outer = static_cast<uint8_t>(ring[i] * fraction / 1000);
        edge.values[i] = Strengthened(std::max(full[i], outer), secondForm);
    }
    return edge;
}

PicturePatch SamplePicture(const MergeImage& source, int32_t cell, int32_t left, int32_t top, int32_t width,
                           int32_t height) {
    PicturePatch patch{{left, top, width, height, {}}, {}};
    patch.coverage.values.assign(static_cast<std::size_t>(width) * height, 0);
    patch.colours.assign(patch.coverage.values.size(), GlyphRgb{});
    // The height alone sets the scale for both directions, so the picture keeps its proportions. A
    // box wider than the scaled cell repeats the cell's last column through the clamping in
    // Bilinear.
    const float scale = static_cast<float>(height) / static_cast<float>(source.height);
    kernels::ParallelFor(0, height - 1, [&](int32_t y) {
        for (int32_t x = 0; x < width; ++x) {
            // Maps pixel centre to pixel centre. At scale 0.5 column 0 lands on 0.5 / 0.5 - 0.5 =
            // 0.5, halfway between source columns 0 and 1.
            const float sx = (x + 0.5f) / scale - 0.5f, sy = (y + 0.5f) / scale - 0.5f;
            SourceSample s = Bilinear(source, cell, sx, sy);
            if (scale < 0.4f) {
                // Much reduced pictures lose thin lines between samples; a share of the neighbour keeps them.
                const SourceSample n = Bilinear(source, cell, sx + 1.0f, sy);
                s = {s.b * 0.8f + n.b * 0.2f, s.g * 0.8f + n.g * 0.2f, s.r * 0.8f + n.r * 0.2f,
                     s.a * 0.8f + n.a * 0.2f};
            }
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            patch.coverage.values[i] = kernels::TruncToByte(s.a);
            patch.colours[i] = {kernels::TruncToByte(s.r), kernels::TruncToByte(s.g), kernels::TruncToByte(s.b)};
        }
    });
    return patch;
}

// Tile counts round up, so a width of 100 takes two tiles. The tiles start as null pointers, and
// tiles_ must stay declared after the counts it is sized from.
GlyphPlane::GlyphPlane(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      tilesAcross_((width + kTileSide - 1) / kTileSide),
      tilesDown_((height + kTileSide - 1) / kTileSide),
      tiles_(static_cast<std::size_t>(tilesAcross_) * tilesDown_) {}

// A missing tile yields one shared clear pixel, so reading allocates nothing. The coordinates must
// lie inside the plane, since the tile index is not checked.
const PlanePixel& GlyphPlane::At(int32_t x, int32_t y) const {
    static const PlanePixel clear;
    const TilePixels* tile = Tile(x / kTileSide, y / kTileSide);
    return tile ? (*tile)[static_cast<std::size_t>(y % kTileSide) * kTileSide + x % kTileSide] : clear;
}

// Has to run before rows are laid in parallel: a tile spans 64 rows, so several rows could
// otherwise try to create the same one. Tiles that exist keep their pixels, and new ones start
// clear.
void GlyphPlane::MakeTiles(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Right and bottom are worked out first because they need left and top before those are
    // clipped to 0.
    const int32_t right = std::min(left + width, width_), bottom = std::min(top + height, height_);
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (left >= right || top >= bottom) return;
    // The last tile is found from the last pixel inside the box: bottom = 64 ends in tile row 0,
    // not 1.
    for (int32_t tileY = top / kTileSide; tileY <= (bottom - 1) / kTileSide; ++tileY) {
        for (int32_t tileX = left / kTileSide; tileX <= (right - 1) / kTileSide; ++tileX) {
            std::unique_ptr<TilePixels>& tile = tiles_[static_cast<std::size_t>(tileY) * tilesAcross_ + tileX];
            if (!tile) tile = std::make_unique<TilePixels>(static_cast<std::size_t>(kTileSide) * kTileSide);
        }
    }
}

// Dereferences the tile without a test, so MakeTiles must have covered this position already.
PlanePixel& GlyphPlane::Pixel(int32_t x, int32_t y) {
    TilePixels& tile = *tiles_[static_cast<std::size_t>(y / kTileSide) * tilesAcross_ + x / kTileSide];
    return tile[static_cast<std::size_t>(y % kTileSide) * kTileSide + x % kTileSide];
}

void GlyphPlane::LayPixel(int32_t x, int32_t y, GlyphRgb colour, float opacity) {
    PlanePixel& p = Pixel(x, y);
    p = Over({static_cast<float>(colour.b), static_cast<float>(colour.g), static_cast<float>(colour.r), opacity}, p);
}

// Each row of a box touches one row of the plane, so rows run in parallel.
template <class PerPixel>
void ForEachCoveredPixel(const Coverage& coverage, int32_t width, int32_t height, PerPixel&& perPixel) {
    const int64_t rowBytes = int64_t{coverage.width} * static_cast<int64_t>(sizeof(PlanePixel));
    kernels::ParallelForWhenWorthIt(0, coverage.height - 1, rowBytes, [&](int32_t row) {
        const int32_t y = coverage.top + row;
        // Leaves just this row; the other rows go on.
        if (y < 0 || y >= height) return;
        for (int32_t column = 0; column < coverage.width; ++column) {
            const int32_t x = coverage.left + column;
            const uint8_t value = coverage.At(column, row);
            if (x >= 0 && x < width && value > 0) perPixel(x, y, column, row, value);
        }
    });
}

void GlyphPlane::Lay(const Coverage& coverage, const RowColour& colour) {
    MakeTiles(coverage.left, coverage.top, coverage.width, coverage.height);
    // The colour callback is asked for the rows in order before the parallel part, so it need not
    // cope with being called from several threads. It is also asked for rows that lie outside the
    // plane.
    std::vector<GlyphRgb> rowColours(static_cast<std::size_t>(std::max(coverage.height, 0)));
    for (int32_t row = 0; row < coverage.height; ++row) rowColours[row] = colour(coverage.top + row, row);
    ForEachCoveredPixel(coverage, width_, height_, [&](int32_t x, int32_t y, int32_t, int32_t row, uint8_t value) {
        LayPixel(x, y, rowColours[row], value / 255.0f);
    });
}

void GlyphPlane::LayPicture(const PicturePatch& patch) {
    const Coverage& coverage = patch.coverage;
    MakeTiles(coverage.left, coverage.top, coverage.width, coverage.height);
    ForEachCoveredPixel(
        coverage, width_, height_, [&](int32_t x, int32_t y, int32_t column, int32_t row, uint8_t value) {
            LayPixel(x, y, patch.colours[static_cast<std::size_t>(row) * coverage.width + column], value / 255.0f);
        });
}

// Takes the stronger of two opacities instead of adding them up, so overlapping edges do not
// darken where they meet. Raising 0.5 onto 0.5 leaves 0.5 and the earlier colour, where Lay would
// reach 0.75.
void GlyphPlane::Raise(const Coverage& coverage, GlyphRgb colour) {
    MakeTiles(coverage.left, coverage.top, coverage.width, coverage.height);
    ForEachCoveredPixel(coverage, width_, height_, [&](int32_t x, int32_t y, int32_t, int32_t, uint8_t value) {
        PlanePixel& p = Pixel(x, y);
        const float opacity = value / 255.0f;
        if (opacity > p.a)
            p = {static_cast<float>(colour.b), static_cast<float>(colour.g), static_cast<float>(colour.r), opacity};
    });
}

// Runs on the calling thread and asks `drawn` again for each row, with x counted in plane columns.
// At opacity 1 the bar replaces what it covers.
void GlyphPlane::Bar(int32_t from, int32_t to, int32_t y, int32_t thickness, GlyphRgb colour,
                     const std::function<bool(int32_t x)>& drawn) {
    MakeTiles(from, y, to - from, thickness);
    for (int32_t row = std::max(y, 0); row < std::min(y + thickness, height_); ++row)
        for (int32_t x = std::max(from, 0); x < std::min(to, width_); ++x)
            if (drawn(x)) LayPixel(x, row, colour, 1.0f);
}

// Only the tiles either plane holds are visited; each band of tile rows is one part.
void LayPlanesOver(uint8_t* buffer, const GlyphPlane& text, const GlyphPlane& edges) {
    constexpr int32_t side = GlyphPlane::kTileSide;
    kernels::ParallelForDynamic(0, text.TilesDown() - 1, [&](int32_t tileY) {
        for (int32_t tileX = 0; tileX < text.TilesAcross(); ++tileX) {
            if (!text.HasTile(tileX, tileY) && !edges.HasTile(tileX, tileY)) continue;
            for (int32_t y = tileY * side; y < std::min((tileY + 1) * side, text.Height()); ++y) {
                for (int32_t x = tileX * side; x < std::min((tileX + 1) * side, text.Width()); ++x) {
                    uint8_t* p = buffer + (static_cast<std::size_t>(y) * text.Width() + x) * 4;
                    const PlanePixel& glyph = text.At(x, y);
                    const PlanePixel& edge = edges.At(x, y);
                    // The edge goes onto the buffer first and the glyph on top of that. Where both
                    // are clear the bytes are left alone and skip the trip through float.
                    if (glyph.a > 0.0f || edge.a > 0.0f) ToBytes(Over(glyph, Over(edge, FromBytes(p))), p);
                }
            }
        }
    });
}

// The glow reaches `reach` pixels beyond what is drawn and no further: only that box is worked,
// so a line of text in a large canvas costs the memory of its surroundings.
void DrawZPass(uint8_t* buffer, int32_t width, int32_t height, int32_t reach, GlyphRgb colour) {
    const BufferBox drawn = DrawnBox(buffer, width, height);
    if (drawn.Empty()) return;
    const BufferBox box{std::max(drawn.left - reach, 0), std::max(drawn.top - reach, 0),
                        std::min(drawn.right + reach, width), std::min(drawn.bottom + reach, height)};
    const int32_t boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
    auto pixelAt = [&](int32_t x, int32_t y) {
        return buffer + (static_cast<std::size_t>(box.top + y) * width + box.left + x) * 4;
    };
    // The opacities are copied out first so that the glow comes from the alpha as it was, not from
    // pixels this pass has already rewritten.
    std::vector<uint8_t> opacity(static_cast<std::size_t>(boxWidth) * boxHeight);
    for (int32_t y = 0; y < boxHeight; ++y)
        for (int32_t x = 0; x < boxWidth; ++x) opacity[static_cast<std::size_t>(y) * boxWidth + x] = pixelAt(x, y)[3];
    const std::vector<uint8_t> glow = SquareMax(opacity, boxWidth, boxHeight, reach);
    kernels::ParallelFor(0, boxHeight - 1, [&](int32_t y) {
        for (int32_t x = 0; x < boxWidth; ++x) {
            const uint8_t strongest = glow[static_cast<std::size_t>(y) * boxWidth + x];
            if (strongest == 0) continue;
            // Full opacity nearby gives a glow of 0.8, so a clear pixel beside solid text ends
            // with alpha 204, while the solid text itself hides the glow.
            const PlanePixel under{static_cast<float>(colour.b), static_cast<float>(colour.g),
                                   static_cast<float>(colour.r), strongest * 0.8f / 255.0f};
            uint8_t* p = pixelAt(x, y);
            ToBytes(Over(FromBytes(p), under), p);
        }
    });
}

}  // namespace zent::morrow
