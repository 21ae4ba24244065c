#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/image_tag.h"

namespace zent {

// An image-decoder plug-in declared by the script: files with this extension go to its
// `GetPicture`.
struct ImagePlugin {
    std::string dllName;
    std::string extension;  // without the '.', matched without regard to ASCII case
};

// Renders a ":s" tag into the surface (the string-sprite module installs it). The loader has
// already set the string-sprite fields: mode 1, one cell per colour, still.
using StringSpriteRenderer = void (*)(DIBSurface& surface, const StringSpriteTag& tag);

struct ImageLoaderSettings {
    int32_t defaultTransMode = kTransOpaque;  // `transmode`
    bool jpegMode = false;                    // `jpegmode`: a missing ".bmp" is tried as ".jpg"
    bool noLoadError = false;                 // `noloaderror`
    bool dummyOnMissing = false;  // a missing file gives a 2 x 2 blank picture (cursors, loaded games)
    std::vector<ImagePlugin> plugins;  // `spi`
    StringSpriteRenderer renderStringSprite = nullptr;
};

ImageLoaderSettings& ImageLoader();

// Loads the picture an image tag names into the surface; loading the tag the surface already
// holds only rewinds its animation. Failures end the script with the loader's messages unless
// the settings above silence them, leaving the surface without a picture.
void LoadImageTag(DIBSurface& surface, std::string_view tag);
// LoadImageTag, then in JPEG mode the ".jpg" twin of a ".bmp" that did not load.
void LoadSurfaceImage(DIBSurface& surface, std::string_view tag);
// The engine's own default pictures (click cursors, lookback buttons): loaded when the game
// ships them; a missing file leaves the surface without a picture and without a message.
void LoadImageIfPresent(DIBSurface& surface, std::string_view tag);

}  // namespace zent
