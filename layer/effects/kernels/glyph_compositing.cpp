/*
 * Draws glyph images into a frame, scales the frame's opacity and writes the frame out for
 * display. Frame rows run bottom-up with three bytes in B, G, R order, while glyph and output rows
 * run top-down, so drawing and output both turn the row index over. A mask pixel sits one frame
 * width to the right of its colour pixel and holds transparency: 0 is opaque, 255 invisible.
 */
#include "layer/effects/kernels/glyph_compositing.h"

#include <algorithm>

namespace zent::kernels {
namespace {

void CopyColour(uint8_t* target, const uint8_t* glyphPixel) {
    target[0] = glyphPixel[0];
    target[1] = glyphPixel[1];
    target[2] = glyphPixel[2];
}

// Over a target with its own opacity: the glyph's weight k, the target's t = its opacity.
void BlendOverMasked(uint8_t* target, uint8_t* mask, const uint8_t* glyphPixel, float s) {
    const uint8_t coverage = glyphPixel[3];
    const float glyphMask = 255.0f - s * static_cast<float>(coverage);
    // Zero coverage or zero strength leaves both colour and mask as they were.
    if (glyphMask == 255.0f) return;
    // An invisible target has no colour worth mixing and a fully opaque glyph hides what is below,
    // so in both cases the glyph's colour is taken whole.
    if (*mask == 255 || glyphMask == 0.0f) {
        CopyColour(target, glyphPixel);
        *mask = TruncToByte(glyphMask);
        return;
    }
    const float k = Tables().maskWeight[255 - coverage] * s;
    const float t = static_cast<float>(255 - *mask) * kInv255;
    for (int32_t c = 0; c < 3; ++c) {
        target[c] = TruncToByte(ClampLevel(glyphPixel[c] * k + (target[c] * t) * (1 - k)));
    }
    // Transparencies multiply: a glyph mask of 128 over a mask of 128 gives 64. An opaque target
    // stays opaque.
    if (*mask > 0) *mask = TruncToByte(ClampLevel(static_cast<float>(*mask) * glyphMask * kInv255));
}

}  // namespace

// Without a target mask the colour bytes are copied as they are, and neither coverage nor strength
// plays a part.
void FontCompositeKernel(const KernelFrame& frame, const GlyphImage& glyph, bool targetHasMask) {
    if (glyph.pixels == nullptr) return;
    // The ranges are in glyph coordinates, cut to the frame: a left of -5 starts at glyph column
    // 5. They keep every offset below inside both images.
    const int32_t firstColumn = std::max(0, -glyph.left);
    const int32_t lastColumn = std::min(glyph.width, frame.width - glyph.left) - 1;
    const int32_t firstRow = std::max(0, -glyph.top);
    const int32_t lastRow = std::min(glyph.height - 1, frame.height - glyph.top - 1);
    const float s = frame.strength;
    const std::ptrdiff_t maskOffset = MaskOffset(frame.width);
    const int64_t rowBytes = (int64_t{lastColumn} - firstColumn + 1) * 3;
    ParallelForWhenWorthIt(firstRow, lastRow, rowBytes, [&](int32_t j) {
        for (int32_t i = firstColumn; i <= lastColumn; ++i) {
            // Glyph row 0 with top 10 lands on row 89 of a frame 100 rows high.
            const std::ptrdiff_t offset =
                PixelOffset(glyph.left + i, frame.height - 1 - (glyph.top + j), frame.stride);
            if (IsAreaLocked(frame.areaMask, offset)) continue;
            const uint8_t* glyphPixel = glyph.pixels + (static_cast<std::ptrdiff_t>(j) * glyph.width + i) * 4;
            uint8_t* target = frame.pixels + offset;
            if (targetHasMask)
                BlendOverMasked(target, target + maskOffset, glyphPixel, s);
            else
                CopyColour(target, glyphPixel);
        }
    });
}

void AlphaScaleKernel(const KernelFrame& frame, float factor) {
    const ClipRect clip = frame.clip;
    if (clip.IsEmpty()) return;
    const std::ptrdiff_t maskOffset = MaskOffset(frame.width);
    const int64_t rowBytes = int64_t{clip.lastColumn} - clip.firstColumn + 1;
    ParallelForWhenWorthIt(clip.firstRow, clip.lastRow, rowBytes, [&](int32_t y) {
        for (int32_t x = clip.firstColumn; x <= clip.lastColumn; ++x) {
            const std::ptrdiff_t offset = PixelOffset(x, y, frame.stride) + maskOffset;
            if (IsAreaLocked(frame.areaMask, offset)) continue;
            uint8_t& mask = frame.pixels[offset];
            // The factor applies to opacity, not to the stored transparency: a mask of 155 is
            // opacity 100, halved to 50 and stored as 205. Larger factors stop at fully opaque.
            mask = TruncToByte(ClampLevel(255.0f - static_cast<float>(255 - mask) * factor));
        }
    });
}

// The destination needs the frame's stride and height and must not overlap it, because rows are
// written at the opposite end while others are still to be read. Padding bytes at the row ends are
// not written.
void OutputConvertKernel(const KernelFrame& frame, uint8_t* destination) {
    if (destination == nullptr) return;
    ParallelForWhenWorthIt(0, frame.height - 1, int64_t{frame.width} * 3, [&](int32_t r) {
        const uint8_t* from = frame.pixels + PixelOffset(0, r, frame.stride);
        uint8_t* to = destination + PixelOffset(0, frame.height - 1 - r, frame.stride);
        for (int32_t x = 0; x < frame.width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    });
}

}  // namespace zent::kernels
