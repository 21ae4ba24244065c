#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/surfaces/image_tag.h"

namespace zent {

// Renders `text` into `surface` as a string sprite: one cell per colour (white when none is
// given), each the text in its colour over black with its mask beside it (transparency mode
// 1), the mask following the glyph edges and the shadow. `mode` is a `mojitype` value. Empty
// text or a size or pitch below 1 is refused with a script error.
void StringSprite(DIBSurface& surface, std::span<const uint32_t> colours, std::string_view text, int32_t fontWidth,
                  int32_t fontHeight, int32_t xPitch, int32_t mode);
// The same in the string-sprite font (`spfont`), or the text window's font when none is set.
void StringSpriteDefault(DIBSurface& surface, std::span<const uint32_t> colours, std::string_view text, int32_t mode);
// The image loader's hook for ":s" tags.
void RenderStringSpriteTag(DIBSurface& surface, const StringSpriteTag& tag);

// `strsp`, `logsp` and their kin: lays `text` out like the text window (line ends, ruby,
// prohibited characters, the window's font and box) into sprite `spriteNumber`, whose area is
// then marked dirty. The colours are the ones the command read after the text.
void ParseStringSpriteText(std::string_view text, int spriteNumber, std::span<const uint32_t> colours);

}  // namespace zent
