/*
 * Keeps the drawn letters in two planes, coverage and colour, and blends them over a picture with
 * an optional shadow. RecreateTextLayer sizes both planes from the screen and has to run again
 * when that size changes, because BlendTextLayer draws nothing on a target whose size differs from
 * the layer's. Blending only reads the planes, so the same letters can be laid over one picture
 * after another until they are cleared.
 */
#include "host/graphics/composition/text_layer.h"

#include <algorithm>

#include "host/core/engine/app_context.h"
#include "host/graphics/surfaces/alpha_table.h"

namespace zent {
namespace {

bool Inside(const DIBSurface& surface, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < surface.desc.width && y < surface.desc.height;
}

// Coordinates are 64-bit so that a pixel plus a large shadow offset cannot overflow before the
// bounds test. Only the target's edges cut a shadow, so it may fall outside the blended area.
void Darken(DIBSurface& target, int64_t x, int64_t y, int coverage) {
    if (!Inside(target, x, y)) return;
    const auto& keep = Alpha()[255 - coverage];
    uint8_t* p = WritablePixel(target, static_cast<int>(x), static_cast<int>(y));
    for (int c = 0; c < 3; ++c) p[c] = keep[p[c]];
}

void LayLetter(DIBSurface& target, const DIBSurface& colour, int x, int y, int coverage) {
    const auto& keep = Alpha()[255 - coverage];
    uint8_t* p = WritablePixel(target, x, y);
    const uint8_t* text = PixelAt(colour, x, y);
    // The sum can pass 255: a kept 200 plus a text value of 100 is stored as 255, where a plain
    // byte would wrap to 44.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255, keep[p[c]] + text[c]));
}

}  // namespace

TextLayerPlanes& TextLayer() {
    static TextLayerPlanes layer;
    return layer;
}

void RecreateTextLayer() {
    TextLayerPlanes& layer = TextLayer();
    layer.width = Screen().width;
    layer.height = Screen().height;
    layer.coverage.assign(static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height), 0);
    SurfaceCreateBlank(layer.colour, layer.width, layer.height);
}

void ClearTextLayer() {
    TextLayerPlanes& layer = TextLayer();
    std::fill(layer.coverage.begin(), layer.coverage.end(), 0);
    SurfaceFillRect(layer.colour, 0, 0, 0, layer.width, layer.height);
}

void BlendTextLayer(DIBSurface& target, const ScreenRect& area, const TextShadow& shadow) {
    const TextLayerPlanes& layer = TextLayer();
    if (!SurfaceIsLoaded(target) || !SurfaceIsLoaded(layer.colour) || target.desc.width != layer.width ||
        target.desc.height != layer.height) {
        return;
    }
    const int left = std::max(area.left, 0), top = std::max(area.top, 0);
    const int right = std::min(area.right, layer.width), bottom = std::min(area.bottom, layer.height);
    auto coverageAt = [&](int x, int y) { return layer.coverage[CoverageIndex(layer, x, y)]; };
    // Offset shadows get a full pass before the first letter, so that no shadow darkens a letter
    // already laid.
    if (shadow.on && shadow.offsetForm) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (const int c = coverageAt(x, y)) Darken(target, int64_t{x} + shadow.dx, int64_t{y} + shadow.dy, c);
    }
    const bool shadowRight = shadow.on && !shadow.offsetForm;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const int c = coverageAt(x, y);
            if (!c) continue;
            LayLetter(target, layer.colour, x, y, c);
            // Since x rises, the shadow reaches x + 1 before that pixel's own letter is laid over
            // it.
            if (shadowRight) Darken(target, x + 1, y, c);
        }
}

}  // namespace zent
