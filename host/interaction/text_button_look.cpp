/*
 * Draws one text button from the position and label stored in the button list, picking the colour
 * by hover and splitting the label when it ran on to a second line.
 */
#include "host/interaction/text_button_look.h"

#include <algorithm>
#include <vector>

#include "host/core/script/command_arguments.h"
#include "host/graphics/text/text_buttons.h"
#include "host/graphics/text/text_line.h"
#include "host/graphics/text/text_window.h"
#include "platform/system/codepage.h"

namespace zent {

size_t WrappedLabelCut(std::string_view label, int64_t secondLineChars) {
    // Two bytes per full-width character are counted back from the end: a 10-byte label with 3
    // characters below keeps 4 bytes above. A count larger than the label gives 0.
    const int64_t wanted = std::max<int64_t>(int64_t(label.size()) - 2 * std::max<int64_t>(secondLineChars, 0), 0);
    return platform::SjisPrefix(label, static_cast<size_t>(wanted)).size();
}

void DrawTextButton(int32_t index, bool hovered) {
    const std::vector<TextButton>& entries = TextButtons().entries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return;
    const TextButton& button = entries[static_cast<size_t>(index)];
    const TextWindow& window = TextWin();
    const uint32_t colour = hovered ? window.linkHoverColour : window.linkColour;
    // An end left of the start marks a wrapped label; a pitch of zero must not reach the division
    // below.
    if (button.endX >= button.startX || window.xPitch <= 0) {
        DrawTextLine(button.startX, button.startY, button.label, colour);
        return;
    }
    const int64_t secondLineChars = (int64_t{button.endX} - window.textLeft + 1) / window.xPitch;
    const size_t cut = WrappedLabelCut(button.label, secondLineChars);
    const std::string_view label = button.label;
    DrawTextLine(button.startX, button.startY, label.substr(0, cut), colour);
    DrawTextLine(window.textLeft, static_cast<int32_t>(int64_t{button.startY} + window.yPitch), label.substr(cut),
                 colour);
}

}  // namespace zent
