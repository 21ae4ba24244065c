#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/graphics/surfaces/dib_surface.h"

namespace zent {

// The picture and text coverage kept while a system menu or dialog takes over the screen.
struct ScreenCapture {
    DIBSurface picture;
    std::vector<uint8_t> coverage;
    bool restored = false;  // set by whoever has already put the screen back another way
};

ScreenCapture& SavedScreen();

// `backBuffer` is the composition surface, `coverage` the text coverage map (one byte per
// screen pixel).
void SaveScreenState(const DIBSurface& backBuffer, std::span<const uint8_t> coverage);
void RestoreScreenState(DIBSurface& backBuffer, std::span<uint8_t> coverage);

}  // namespace zent
