/*
 * Draws a menu, selection or button line cell by cell straight into the screen surface. Each cell
 * is restored from the new picture, blended and shown before the next one, and the pen then moves
 * on or wraps. It reads the text window's settings but leaves its cursor and the text layer alone.
 */
#include "host/graphics/text/text_line.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/graphics/composition/screen.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/kinsoku.h"
#include "host/graphics/text/text_cells.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_layout.h"
#include "host/graphics/text/text_window.h"

namespace zent {
namespace {

// The window settings a menu line is drawn with.
TextWindow LineSettings() {
    // Works on a copy, so the menu's sizes never leak into the shared window. The margins and line
    // length stay those of the text window.
    TextWindow settings = TextWin();
    const MenuTextSettings& menu = settings.menuText;
    if (!menu.active) return settings;
    settings.fontWidth = menu.fontWidth;
    settings.fontHeight = menu.fontHeight;
    settings.xPitch = menu.xPitch;
    settings.yPitch = menu.yPitch;
    settings.bold = menu.bold;
    settings.shadow = menu.shadow;
    return settings;
}

// The cell and the shadow it casts; the cell before keeps its own letters.
void RestoreFromNewPicture(const GlyphCell& cell, int32_t x, int32_t y, const TextShadow& shadow) {
    // Shadow offsets of 2 and 3 widen the restored rectangle by 3 both ways; with the shadow on it
    // grows by at least 1.
    const int32_t reach = shadow.on ? std::max({1, std::abs(shadow.dx), std::abs(shadow.dy)}) : 0;
    SurfaceBltFrom(Screens().screen, x, y, cell.width + reach, cell.height + reach, Screens().newPicture, x, y);
}

}  // namespace

// Uses the text window's pitch even while menu settings are active: left 8 and pitch 26 put column
// 3 at 86.
int32_t TextColumnX(int32_t column) {
    const TextWindow& w = TextWin();
    return static_cast<int32_t>(int64_t{w.textLeft} + int64_t{column} * w.xPitch);
}

int32_t DrawTextLine(int32_t x, int32_t y, std::string_view text, uint32_t rrggbb) {
    const TextWindow settings = LineSettings();
    const GlyphFont font{std::string(CurrentFace(settings)), settings.fontWidth, settings.fontHeight, settings.bold,
                         false, GlyphStyleFor(settings.mojitype)};
    const TextShadow shadow = WindowShadow(settings);
    int32_t cells = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t bytes = CellBytesAt(text, i, settings.englishMode);
        const GlyphCell& cell = RasteriseCell(font, text.substr(i, bytes));
        RestoreFromNewPicture(cell, x, y, shadow);
        // The layer is not written, so composing the text window again does not bring this line
        // back.
        BlendCell(Screens().screen, cell, x, y, rrggbb, shadow, false);
        ShowTextArea();
        ++cells;
        i += bytes;
        x += settings.xPitch;
        const int32_t run = settings.kinsokuOff ? 0
                                                : ProhibitedRunBytes(LookAhead(text, i, false), settings.lineStartProhibited,
                                                                     settings.lineEndProhibited);
        // Here x is already where the next cell would start. With 23 cells of pitch 26 and no
        // prohibited run, offset 572 still takes the last cell and 598 wraps. After the final cell
        // there is nothing left to wrap.
        if (i < text.size() && !RunFitsOnLine(settings, false, run, int64_t{x} - settings.textLeft)) {
            x = settings.textLeft;
            y += settings.yPitch;
        }
    }
    return cells;
}

}  // namespace zent
