/*
 * Draws one cell of a sprite picture into a 24-bit surface, either upright or turned and scaled.
 * The upright path clips the cell once and then copies or blends whole rows. The rotated and
 * matrix paths work backwards instead: they take a box on the target, walk the matching source
 * position in 16.16 fixed point and shade each pixel that falls inside the cell. Both read the
 * source through the same pixel reader and find the transparent colour with the same function.
 * Sources or targets that cannot be drawn are skipped silently.
 */
#include "host/graphics/composition/sprite_blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/graphics/composition/blend_rows.h"
#include "host/graphics/surfaces/alpha_table.h"

namespace zent {
namespace {

constexpr int kFullAlpha = 255;

// The drawing code steps three bytes per target pixel, so no depth but 24 bits is accepted.
bool IsDrawableTarget(const DIBSurface& target) {
    return SurfaceIsLoaded(target) && target.desc.infoHeader.bitCount == 24;
}

// The order matters: the cell count is known to be at least 1 before it divides the width. The
// later code divides by it again and indexes by cell without further tests, relying on this one.
bool IsDrawableSource(const DIBSurface& source) {
    return SurfaceIsLoaded(source) && IsSupportedBitCount(source.desc.infoHeader.bitCount) && source.cellCount >= 1 &&
           source.desc.width / source.cellCount >= 1 && source.cell >= 0 && source.cell < source.cellCount &&
           source.transMode >= kTransTopLeft && source.transMode <= kTransTopRight;
}

// 0..254 blends; -1 (never set) and anything else outside the table draws at full strength.
bool IsPartialAlpha(int32_t alpha) { return alpha >= 0 && alpha < kFullAlpha; }

// Reads pixels of any supported depth, rows counted from the top of the picture.
class SourcePixels {
public:
    explicit SourcePixels(const DIBSurface& surface) : desc_(surface.desc), bitCount_(desc_.infoHeader.bitCount) {}

    bool HasPalette() const { return bitCount_ != 24; }

    const uint8_t* Row(int y) const { return desc_.bits + SurfaceRowAddress(desc_, y); }

    int IndexAt(int x, int y) const {
        const uint8_t* row = Row(y);
        switch (bitCount_) {
        case 8: return row[x];
        // The left pixel of a pair is in the high half of the byte: 0xA3 gives 10 for even x and 3
        // for odd x.
        case 4: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        // The leftmost pixel is the highest bit: x 10 reads byte 1 and shifts it by 5.
        default: return row[x / 8] >> (7 - x % 8) & 1;
        }
    }

    // B, G, R of the pixel: in the picture itself at 24 bits, else the palette entry.
    const uint8_t* ColourAt(int x, int y) const {
        return HasPalette() ? desc_.palette + 4 * IndexAt(x, y) : Row(y) + 3 * static_cast<size_t>(x);
    }

    // `count` pixels from (x, y) as 24-bit bytes: straight from the picture at 24 bits, else
    // expanded into `scratch`.
    const uint8_t* RowSpan(int x, int y, int count, std::vector<uint8_t>& scratch) const {
        // The result points into the picture or into `scratch`, so it holds good until that
        // scratch is used again. Two spans needed at the same time need two scratch vectors.
        if (!HasPalette()) return ColourAt(x, y);
        scratch.resize(3 * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) std::memcpy(&scratch[3 * i], ColourAt(x + i, y), 3);
        return scratch.data();
    }

private:
    // Must stay declared before bitCount_, whose initialiser reads through it. Being a reference,
    // it also requires the surface to outlive the reader.
    const DIBDescriptor& desc_;
    int bitCount_;
};

// The destination span of a cell after clipping, and where it starts in the source.
struct BlitSpan {
    int x = 0, y = 0, width = 0, height = 0;
    int sourceX = 0, sourceY = 0;
};

BlitSpan ClipCell(const ScreenRect* clip, const DIBSurface& target, int x, int y, int cellColumn, int width,
                  int height) {
    // Works in 64 bits so that a cell far off the screen cannot overflow. Trace: x -10, width 50
    // and cell column 100 give left 0 and right 40, so 40 pixels are drawn from source column 110.
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t{x} + width, target.desc.width);
    int64_t bottom = std::min<int64_t>(int64_t{y} + height, target.desc.height);
    if (clip) {
        left = std::max<int64_t>(left, clip->left), top = std::max<int64_t>(top, clip->top);
        // The clip's edges are inclusive while right and bottom here are exclusive, hence the + 1.
        right = std::min<int64_t>(right, int64_t{clip->right} + 1);
        bottom = std::min<int64_t>(bottom, int64_t{clip->bottom} + 1);
    }
    // Nothing visible gives a span of zeros, so the caller need test the width alone.
    if (right <= left || bottom <= top) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top),
            static_cast<int>(cellColumn + (left - x)), static_cast<int>(top - y)};
}

// The key of modes 0, 2 and 4 as colour bytes, or as a palette index on palette pictures.
struct ColourKey {
    uint8_t colour[3] = {};
    int index = -1;
};

// In the colour-key mode the key is the one stored with the surface; in the corner modes it is the
// pixel at `keyColumn` of the top row. Palette pictures are keyed by index, so another entry with
// the very same colour stays visible. At 24 bits the index remains -1 and the colour bytes decide.
ColourKey KeyOf(const DIBSurface& source, const SourcePixels& pixels, int keyColumn) {
    ColourKey key;
    if (source.transMode == kTransColourKey) {
        key.colour[0] = static_cast<uint8_t>(source.keyBlue);
        key.colour[1] = static_cast<uint8_t>(source.keyGreen);
        key.colour[2] = static_cast<uint8_t>(source.keyRed);
        if (pixels.HasPalette()) key.index = source.keyIndex;
        return key;
    }
    if (pixels.HasPalette())
        key.index = pixels.IndexAt(keyColumn, 0);
    else
        std::memcpy(key.colour, pixels.ColourAt(keyColumn, 0), 3);
    return key;
}

// The blit's kernels by the source's mode and alpha, one row at a time.
class CellBlitter {
public:
    CellBlitter(const DIBSurface& source, const SourcePixels& pixels, int maskOffset)
        : source_(source), pixels_(pixels), maskOffset_(maskOffset), partial_(IsPartialAlpha(source.alpha)) {
        if (source.transMode != kTransMaskBeside && source.transMode != kTransOpaque) {
            // The corner is that of the whole picture, not of the drawn cell: four cells of 32
            // pixels put the top-right key at column 127 for each of them. RotatedPainter takes
            // the drawn cell's own corner instead.
            const int keyColumn = source.transMode == kTransTopRight ? source.desc.width - 1 : 0;
            key_ = KeyOf(source, pixels, keyColumn);
        }
    }

    void DrawRow(uint8_t* d, int sourceX, int sourceY, int count) {
        const uint8_t* s = pixels_.RowSpan(sourceX, sourceY, count, image_);
        switch (source_.transMode) {
        // The mask row lies half a cell to the right: with cells 200 wide, image column 110 pairs
        // with mask column 210. The image and the mask expand into different vectors, since
        // sharing one would overwrite the image row before it is drawn.
        case kTransMaskBeside: DrawMaskedRow(d, s, pixels_.RowSpan(sourceX + maskOffset_, sourceY, count, mask_), count); break;
        case kTransOpaque:
            if (partial_)
                BlendAlphaRow(d, s, count, source_.alpha);
            else
                std::memcpy(d, s, 3 * static_cast<size_t>(count));
            break;
        default: DrawKeyedRow(d, s, sourceX, sourceY, count); break;
        }
    }

private:
    void DrawMaskedRow(uint8_t* d, const uint8_t* s, const uint8_t* mask, int count) const {
        // String sprites go through the additive mask kernels, other sprites through the blending
        // ones. The alpha is passed on just when it lies in 0..254, so the kernels never receive
        // the -1 of an unset one.
        if (source_.isStringSprite) {
            if (partial_)
                AddMaskAlphaRow(d, s, mask, count, source_.alpha);
            else
                AddMaskRow(d, s, mask, count);
        } else if (partial_) {
            BlendMaskAlphaRow(d, s, mask, count, source_.alpha);
        } else {
            BlendMaskRow(d, s, mask, count);
        }
    }

    void DrawKeyedRow(uint8_t* d, const uint8_t* s, int sourceX, int sourceY, int count) {
        const uint8_t* transparent = nullptr;
        if (pixels_.HasPalette()) {
            flags_.resize(static_cast<size_t>(count));
            // `s` already holds colours here, in which the index is lost, so palette pictures get
            // one flag per pixel from the index. For 24-bit pictures the pointer stays null and
            // the key colour is what the kernel has to go by.
            for (int i = 0; i < count; ++i) flags_[i] = pixels_.IndexAt(sourceX + i, sourceY) == key_.index;
            transparent = flags_.data();
        }
        if (partial_)
            BlendUnlessKeyRow(d, s, count, key_.colour, transparent, source_.alpha);
        else
            CopyUnlessKeyRow(d, s, count, key_.colour, transparent);
    }

    const DIBSurface& source_;
    const SourcePixels& pixels_;
    int maskOffset_;
    bool partial_;
    ColourKey key_;
    std::vector<uint8_t> image_, mask_, flags_;
};

// ---- rotated and matrix-drawn sprites ----

// Where the drawn cell lies in the source.
struct CellLayout {
    int firstColumn = 0;
    int visibleWidth = 0;
    int height = 0;
    int maskOffset = 0;  // from an image pixel to its mask pixel
};

// 16.16 source coordinates along the target box: start at its top-left corner, then a step
// per target column and a step per target row.
struct SourceWalk {
    int64_t startX = 0, startY = 0;
    int64_t columnX = 0, columnY = 0;
    int64_t rowX = 0, rowY = 0;
};

struct TargetBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // exclusive ends
};

TargetBox BoxAround(const DIBSurface& target, int64_t x, int64_t y, int64_t halfWidth, int64_t halfHeight) {
    TargetBox box;
    // Each side is clamped before the cast, so a far-off centre cannot wrap. Centre 30 with half
    // width 50 gives columns 0 to 79 on a wide enough target. A box wholly outside comes out with
    // its end at or before its start, which the callers check before painting.
    box.x0 = static_cast<int>(std::clamp<int64_t>(x - halfWidth, 0, INT32_MAX));
    box.y0 = static_cast<int>(std::clamp<int64_t>(y - halfHeight, 0, INT32_MAX));
    box.x1 = static_cast<int>(std::clamp<int64_t>(x + halfWidth, INT32_MIN, SurfaceCellWidth(target)));
    box.y1 = static_cast<int>(std::clamp<int64_t>(y + halfHeight, INT32_MIN, target.desc.height));
    return box;
}

// A 16.16 value truncated towards zero, held far from the limits of the integer.
int64_t Fixed(double value) { return static_cast<int64_t>(std::clamp(value, -4.0e18, 4.0e18)); }

// How one source pixel lands on a target byte d, per blend operation:
// normal T[keep][d] + T[take][s], additive min(255, d + T[take][s]), subtractive max(0, d - T[take][s]).
struct PixelWeights {
    int keep = 0;
    int take = kFullAlpha;
};

class RotatedPainter {
public:
    // An alpha outside 0..254 becomes 255 here, so the weights below need no separate case for an
    // unset one. The key is looked up once, from the source's mode at this moment, so the mode
    // must be final before the painter is built.
    RotatedPainter(const DIBSurface& source, const CellLayout& cell, int operation)
        : source_(source), pixels_(source), cell_(cell), operation_(operation),
          alpha_(source.alpha >= 0 && source.alpha < kFullAlpha ? source.alpha : kFullAlpha) {
        if (source.transMode == kTransTopLeft || source.transMode == kTransTopRight || source.transMode == kTransColourKey) {
            const int column = source.transMode == kTransTopRight ? cell.firstColumn + CellWidth() - 1 : cell.firstColumn;
            key_ = KeyOf(source, pixels_, column);
            keyed_ = true;
        }
    }

    void Paint(DIBSurface& target, const TargetBox& box, const SourceWalk& walk) {
        // Positions are compared in fixed point before they are shifted, which also keeps negative
        // ones out. For a visible width of 100 the limit is 6553600, and the last position inside,
        // 6553599, shifts to column 99.
        const int64_t limitX = int64_t{cell_.visibleWidth} << 16, limitY = int64_t{cell_.height} << 16;
        int64_t rowX = walk.startX, rowY = walk.startY;
        // Stepping over the target and looking up the source leaves no holes when a sprite is
        // enlarged. Each row starts again from rowX and rowY, so the column steps do not carry
        // over into the next row.
        for (int y = box.y0; y < box.y1; ++y, rowX += walk.rowX, rowY += walk.rowY) {
            uint8_t* d = WritablePixel(target, box.x0, y);
            int64_t sx = rowX, sy = rowY;
            for (int x = box.x0; x < box.x1; ++x, d += 3, sx += walk.columnX, sy += walk.columnY)
                if (sx >= 0 && sx < limitX && sy >= 0 && sy < limitY) PaintPixel(d, static_cast<int>(sx >> 16), static_cast<int>(sy >> 16));
        }
    }

private:
    int CellWidth() const { return source_.desc.width / source_.cellCount; }

    // A source pixel met again takes the colour worked out for its first target pixel.
    void PaintPixel(uint8_t* d, int px, int py) {
        // Only hits in direct succession share a result. At 200 percent without rotation a source
        // pixel covers two neighbouring columns and is shaded once for both, but again on the next
        // target row, as other pixels came between. A transparent outcome is remembered as well,
        // which saves repeating the key test.
        if (!remembered_ || px != lastX_ || py != lastY_) {
            remembered_ = true, lastX_ = px, lastY_ = py;
            lastTransparent_ = !Shade(d, cell_.firstColumn + px, py, lastColour_);
        }
        if (!lastTransparent_) std::memcpy(d, lastColour_, 3);
    }

    bool Shade(const uint8_t* d, int column, int row, uint8_t out[3]) const {
        // A key pixel returns false and leaves `out` unset, so the caller must not copy it.
        if (keyed_ && IsKey(column, row)) return false;
        const uint8_t* s = pixels_.ColourAt(column, row);
        const PixelWeights w = WeightsAt(column, row);
        const auto& T = Alpha();
        for (int c = 0; c < 3; ++c) {
            const int v = T[w.take][s[c]];
            switch (operation_) {
            // This sum has no clamp of its own and relies on `keep` and `take` adding up to no
            // more than 255. The other two operations ignore `keep` and clamp instead.
            case kBlendNormal: out[c] = static_cast<uint8_t>(T[w.keep][d[c]] + v); break;
            case kBlendAdd: out[c] = static_cast<uint8_t>(std::min(255, d[c] + v)); break;
            default: out[c] = static_cast<uint8_t>(std::max(0, d[c] - v)); break;
            }
        }
        return true;
    }

    bool IsKey(int column, int row) const {
        if (pixels_.HasPalette()) return pixels_.IndexAt(column, row) == key_.index;
        return std::memcmp(pixels_.ColourAt(column, row), key_.colour, 3) == 0;
    }

    PixelWeights WeightsAt(int column, int row) const {
        const auto& T = Alpha();
        if (source_.transMode == kTransMaskBeside) {
            // Just the first byte of the mask pixel counts. High values keep the target: 255
            // leaves it as it is, 0 draws the sprite in full, and 55 gives the weights 55 and 200.
            // A partial alpha scales the sprite's share first, and the target gets the remainder.
            const int m = pixels_.ColourAt(column + cell_.maskOffset, row)[0];
            if (alpha_ == kFullAlpha) return {m, 255 - m};
            const int a = T[255 - m][alpha_];
            return {255 - a, a};
        }
        // With alpha 100 a 24-bit opaque picture mixes 155 parts of target with 100 of sprite.
        if (source_.transMode == kTransOpaque && !pixels_.HasPalette()) return {255 - alpha_, alpha_};
        return {0, alpha_};  // palette pictures and the key modes take no part of the target
    }

    const DIBSurface& source_;
    SourcePixels pixels_;
    CellLayout cell_;
    int operation_;
    int alpha_;
    bool keyed_ = false;
    ColourKey key_;
    bool remembered_ = false;
    bool lastTransparent_ = false;
    int lastX_ = 0, lastY_ = 0;
    uint8_t lastColour_[3] = {};
};

// Operations outside normal, additive and subtractive subtract in the key modes and draw
// nothing otherwise; -1 for nothing.
int EffectiveOperation(int transMode, int blendOp) {
    if (blendOp >= kBlendNormal && blendOp <= kBlendSubtract) return blendOp;
    if (transMode == kTransMaskBeside || transMode == kTransOpaque) return -1;
    return blendOp == kBlendAdd ? kBlendAdd : kBlendSubtract;
}

CellLayout RotatedCell(const DIBSurface& source) {
    const int cellWidth = source.desc.width / source.cellCount;
    // In the mask mode the right half of a cell is its mask, so a cell 200 wide shows 100 pixels.
    // The offset returned last is read in that mode alone.
    const int visible = source.transMode == kTransMaskBeside ? cellWidth / 2 : cellWidth;
    return {source.cell * cellWidth, visible, source.desc.height, visible};
}

// Half the diagonal of the scaled cell: a box this far around the centre holds it at any angle.
int64_t RotatedReach(const CellLayout& cell, int scaleX, int scaleY) {
    const double w = static_cast<double>(int64_t{cell.visibleWidth} * scaleX) / 100.0;
    const double h = static_cast<double>(int64_t{cell.height} * scaleY) / 100.0;
    // Squaring drops the sign, so negative scales, which mirror the sprite, give the same reach. A
    // cell of 300 x 400 at 50 percent reaches 125 pixels.
    return Fixed(0.5 * std::sqrt(w * w + h * h));
}

}  // namespace

void BlitSpriteCell(const ScreenRect* clip, const DIBSurface& source, int x, int y, DIBSurface& target) {
    if (!IsDrawableTarget(target) || !IsDrawableSource(source)) return;
    const int cellWidth = source.desc.width / source.cellCount;
    const BlitSpan span = ClipCell(clip, target, x, y, source.cell * cellWidth, SurfaceCellWidth(source), source.desc.height);
    if (span.width <= 0) return;
    // The write pointer is fetched after the clipping test, so a cell wholly out of view does not
    // touch the target.
    uint8_t* bits = WritableBits(target.desc);
    const SourcePixels pixels(source);
    CellBlitter blitter(source, pixels, cellWidth / 2);
    for (int row = 0; row < span.height; ++row) {
        uint8_t* d = bits + SurfaceRowAddress(target.desc, span.y + row) + 3 * static_cast<size_t>(span.x);
        blitter.DrawRow(d, span.sourceX, span.sourceY + row, span.width);
    }
}

void DrawSpriteRotated(int rotation, const DIBSurface& source, DIBSurface& target, int centreX, int centreY,
                       int scaleX, int scaleY, int blendOp) {
    // The scales are divisors in the walk below, so zero has to be turned away here.
    if (!IsDrawableTarget(target) || !IsDrawableSource(source) || scaleX == 0 || scaleY == 0) return;
    const int operation = EffectiveOperation(source.transMode, blendOp);
    if (operation < 0) return;
    // The angle is in degrees. At 90, c is about 0 and s is -1: a step right on the target moves
    // down in the source, and a step down moves left, so the sprite appears turned anticlockwise.
    const double t = -(rotation % 360) * 2 * 3.14159265358979 / 360;
    const double c = std::cos(t), s = std::sin(t);
    const CellLayout cell = RotatedCell(source);
    const int64_t reach = RotatedReach(cell, scaleX, scaleY);
    const TargetBox box = BoxAround(target, centreX, centreY, reach, reach);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;

    const double dx = box.x0 - static_cast<double>(centreX), dy = box.y0 - static_cast<double>(centreY);
    SourceWalk walk;
    // These steps undo the scaling: unrotated at 200 percent a target column advances 32768, half
    // a source pixel.
    walk.columnX = Fixed(65536 * c * 100 / scaleX);
    walk.columnY = Fixed(65536 * (-s) * 100 / scaleY);
    walk.rowX = Fixed(65536 * s * 100 / scaleX);
    walk.rowY = Fixed(65536 * c * 100 / scaleY);
    // Maps the box's corner to its source position, measured from the middle of the cell. Trace: a
    // 100 x 100 cell, unrotated at 100 percent and centred at x 320, has reach 70, so the box
    // starts at 250 and startX is 50 - 70 = -20 pixels. The first 20 columns miss the cell, and
    // drawing begins at 270.
    walk.startX = Fixed(65536 * (cell.visibleWidth / 2 + c * 100 / scaleX * dx + s * 100 / scaleX * dy));
    walk.startY = Fixed(65536 * (cell.height / 2 + (-s) * 100 / scaleY * dx + c * 100 / scaleY * dy));
    RotatedPainter(source, cell, operation).Paint(target, box, walk);
}

void DrawSpriteQuad(DIBSurface& source, DIBSurface& target, int x, int y, int m11, int m12, int m21, int m22) {
    if (!IsDrawableTarget(target) || !IsDrawableSource(source)) return;
    // The matrix is in thousandths, so 1000, 0, 0, 1000 has the determinant 1. One close to zero
    // squeezes the picture to a line or a point and would make the divisions below blow up.
    const double det = static_cast<double>(int64_t{m11} * m22 - int64_t{m12} * m21) / 1000000;
    if (std::fabs(det) < 0.001) return;
    // The mask half is read half a cell to the right whatever the mode on entry, so the
    // visible half is taken as half the cell for every source to keep reads inside the cell.
    const int cellWidth = source.desc.width / source.cellCount;
    // A cell one pixel wide has a visible half of 0, so the painter finds no position inside it
    // and draws nothing.
    const int visible = cellWidth / 2;
    const CellLayout cell{source.cell * 2 * visible, visible, source.desc.height, cellWidth / 2};
    // The two divisions each drop less than one pixel, and the + 2 makes up for both. With m11
    // 2000, m12 0 and a visible width of 100 the result is 102.
    const int64_t halfWidth = std::abs(int64_t{m11} * visible / 2000) + std::abs(int64_t{m12} * cell.height / 2000) + 2;
    const int64_t halfHeight = std::abs(int64_t{m21} * visible / 2000) + std::abs(int64_t{m22} * cell.height / 2000) + 2;
    // This changes the caller's surface, and the mode stays set after the call, even if the box
    // proves empty. It must precede the painter, which reads the mode both when built and for each
    // pixel it shades.
    source.transMode = kTransMaskBeside;
    const TargetBox box = BoxAround(target, x, y, halfWidth, halfHeight);
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;

    // With m11 2000, m22 1000 and no cross terms the determinant is 2 and the scale 2000. Then
    // columnX is 65536 * 1000 / 2000 = 32768: half a source pixel per target column, a picture
    // twice as wide.
    const double scale = 1000 * det;
    const double dx = box.x0 - static_cast<double>(x), dy = box.y0 - static_cast<double>(y);
    SourceWalk walk;
    walk.columnX = Fixed(65536.0 * m22 / scale);
    walk.columnY = Fixed(65536.0 * m21 / scale);
    walk.rowX = Fixed(65536.0 * m12 / scale);
    walk.rowY = Fixed(65536.0 * m11 / scale);
    walk.startX = Fixed(65536 * ((m22 * dx + m12 * dy) / scale + visible / 2));
    walk.startY = Fixed(65536 * ((m21 * dx + m11 * dy) / scale + cell.height / 2));
    // The blend operation is fixed to normal, but the source's own alpha still applies through the
    // painter's weights.
    RotatedPainter(source, cell, kBlendNormal).Paint(target, box, walk);
}

}  // namespace zent
