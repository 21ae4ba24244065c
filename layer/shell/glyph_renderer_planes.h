// The pixel work of the glyph renderer: glyph coverage, the edge around it, sampled picture
// glyphs, and the planes of straight colour and opacity that collect them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "layer/shell/glyph_renderer.h"
#include "layer/shell/sprite_merge.h"
#include "platform/gdi/fonts.h"

namespace zent::morrow {

// Coverage 0 ... 255 of a box whose top-left lies at (left, top) of the buffer (may be outside).
struct Coverage {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> values;

    uint8_t At(int32_t x, int32_t y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

// 65 gray levels or single bits brought to 0 ... 255.
Coverage CoverageOf(const platform::GlyphBitmap& glyph, int32_t left, int32_t top);

// The edge: the largest coverage within `radius` pixels (a square), a further ring weighted by
// `fraction` thousandths, then raised where it is already strong (from 161, in the second form
// from 21) so that the outline reads as a solid line.
Coverage EdgeOf(const Coverage& glyph, int32_t radius, int32_t fraction, bool secondForm);

struct PicturePatch {
    Coverage coverage;              // the picture's opacity
    std::vector<GlyphRgb> colours;  // one per box pixel
};

// A cell of `source` scaled bilinearly (colour and opacity) into a width x height box.
PicturePatch SamplePicture(const MergeImage& source, int32_t cell, int32_t left, int32_t top, int32_t width,
                           int32_t height);

struct PlanePixel {
    float b = 0, g = 0, r = 0;
    float a = 0;  // 0 ... 1, colour not premultiplied
};

// A plane as large as the caller's buffer, held in tiles made only where something is laid:
// a line of text in a canvas of the largest allowed size takes the memory of its glyphs, not
// of the canvas.
class GlyphPlane {
public:
    static constexpr int32_t kTileSide = 64;

    GlyphPlane(int32_t width, int32_t height);

    // Coverage laid over what is there, in the colour that row y (glyph row r) takes.
    using RowColour = std::function<GlyphRgb(int32_t y, int32_t glyphRow)>;
    void Lay(const Coverage& coverage, const RowColour& colour);
    void LayPicture(const PicturePatch& patch);
    // Where the coverage is stronger than what is there, it takes its place in `colour`.
    void Raise(const Coverage& coverage, GlyphRgb colour);
    // A bar of `thickness` rows from row y, columns [from, to) where `drawn` says so.
    void Bar(int32_t from, int32_t to, int32_t y, int32_t thickness, GlyphRgb colour,
             const std::function<bool(int32_t x)>& drawn);

    // Nothing laid there reads as a clear pixel.
    const PlanePixel& At(int32_t x, int32_t y) const;
    bool HasTile(int32_t tileX, int32_t tileY) const { return Tile(tileX, tileY) != nullptr; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t TilesAcross() const { return tilesAcross_; }
    int32_t TilesDown() const { return tilesDown_; }

private:
    using TilePixels = std::vector<PlanePixel>;
    const TilePixels* Tile(int32_t tileX, int32_t tileY) const {
        return tiles_[static_cast<std::size_t>(tileY) * tilesAcross_ + tileX].get();
    }
    // Makes the tiles under a box (clipped to the plane) before rows of it are laid in parallel.
    void MakeTiles(int32_t left, int32_t top, int32_t width, int32_t height);
    PlanePixel& Pixel(int32_t x, int32_t y);
    void LayPixel(int32_t x, int32_t y, GlyphRgb colour, float opacity);

    int32_t width_;
    int32_t height_;
    int32_t tilesAcross_;
    int32_t tilesDown_;
    std::vector<std::unique_ptr<TilePixels>> tiles_;
};

// The text over its edges over what the B, G, R, A buffer holds.
void LayPlanesOver(uint8_t* buffer, const GlyphPlane& text, const GlyphPlane& edges);

// A glow of the z colour under the finished buffer: 0.8 of the strongest opacity within `reach`.
void DrawZPass(uint8_t* buffer, int32_t width, int32_t height, int32_t reach, GlyphRgb colour);

}  // namespace zent::morrow
