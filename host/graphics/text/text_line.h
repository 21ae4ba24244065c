#pragma once
#include <cstdint>
#include <string_view>

namespace zent {

// The pixel x of a column of the text window: menus place their lines by column.
int32_t TextColumnX(int32_t column);

// Draws one line of a menu, selection or text button with its top-left at pixel (x, y) into
// the screen surface, in the text window's font (or the menu window's while its settings are
// active) and the `mojitype` rendering. Each cell first gets back the new picture under it,
// so a line can be drawn again in another colour, and is shown at once. A line too long for
// the window goes on at the window's left edge, broken by the prohibited-character rule.
// Returns the number of cells drawn.
int32_t DrawTextLine(int32_t x, int32_t y, std::string_view text, uint32_t rrggbb);

}  // namespace zent
