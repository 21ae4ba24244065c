#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// The text window's letters kept apart from the picture, so that the window can be laid over
// a changed picture without drawing the letters again.
struct TextLayerPlanes {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // one byte a screen pixel, rows bottom-up like the surfaces
    DIBSurface colour;              // the text colour already scaled by coverage
};

TextLayerPlanes& TextLayer();

inline size_t CoverageIndex(const TextLayerPlanes& layer, int x, int y) {
    return static_cast<size_t>(x) + static_cast<size_t>(layer.height - 1 - y) * static_cast<size_t>(layer.width);
}

// Both planes at the screen's size, empty.
void RecreateTextLayer();
// Coverage 0 and a black colour layer over the whole screen.
void ClearTextLayer();

// The shadow under the letters: either darkened at an offset, or one pixel to the right.
struct TextShadow {
    bool on = false;
    bool offsetForm = false;  // `shadedistance` given
    int dx = 0;
    int dy = 0;

    // Without `shadedistance` the shadow falls one pixel to the right.
    int OffsetX() const { return offsetForm ? dx : 1; }
    int OffsetY() const { return offsetForm ? dy : 0; }
};

// Lays the text layer over `target` (screen-sized, 24-bit) inside [left, right) x [top,
// bottom) of `area`: each covered channel becomes min(255, T[channel][255 - c] + colour).
void BlendTextLayer(DIBSurface& target, const ScreenRect& area, const TextShadow& shadow);

}  // namespace zent
