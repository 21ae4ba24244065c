#pragma once
#include <cstdint>

#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/surfaces/dib_surface.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/text_window.h"

namespace zent {

// The picture of an image background (`setwindow` with an image).
DIBSurface& TextWindowPicture();

// Hooks the text layer into the composition and the string-sprite renderer into the image
// loader.
void InstallTextRenderers();

TextShadow WindowShadow(const TextWindow& window);
ScreenRect WindowRect(const TextWindow& window);
// The window rectangle and the two pixels right of and below it that show with it.
ScreenRect ShownWindowArea(const TextWindow& window);
// The window rectangle clamped to the screen; false when nothing of it is on the screen.
bool VisibleWindowRect(const TextWindow& window, ScreenRect& out);

// Lays one rasterised cell with its top-left at (x, y) over `target` in `rrggbb`: the shadow
// first, then an outline cell's black ring, then the letter. With `writeLayer` the coverage
// and colour planes of the text layer take the letter as well, so the window can be laid over
// a new picture later.
void BlendCell(DIBSurface& target, const GlyphCell& cell, int32_t x, int32_t y, uint32_t rrggbb,
               const TextShadow& shadow, bool writeLayer);

// Darkens or paints the window background over `target` inside the inclusive rectangle and
// marks the window shown.
void DrawTextWindowBackground(int32_t left, int32_t top, int32_t right, int32_t bottom, DIBSurface& target);
// The window over the new picture inside `area` (null: the window rectangle).
void CompositeTextLayer(const ScreenRect* area);
// `drawtext`: the window over the screen surface, shown at once.
void DrawTextCommand();
// Empties the page: cursor home, no text buttons, an empty text layer, the default face; a
// shown window is drawn again at once.
void ClearTextWindow();
// Takes the window off the screen with the window effect, when the erase setting asks for it.
void HideTextWindow();
// Shows the screen surface (the window's picture) after letters were drawn into it.
void ShowTextArea();

}  // namespace zent
