#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zent {

// Draws text button `index` of the text-button list in the link colour, or the hover colour;
// an index outside the list draws nothing. A label that wrapped is drawn in its two pieces.
void DrawTextButton(int32_t index, bool hovered);

// Where a wrapped label is cut: its last `secondLineChars` full-width characters go to the next
// line, and the cut never falls between a lead byte and its trail byte.
size_t WrappedLabelCut(std::string_view label, int64_t secondLineChars);

}  // namespace zent
