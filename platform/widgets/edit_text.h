#pragma once
// The text of an edit control, shared by dialog edit fields and the free text field: held as
// code page 932 bytes, edited by ImGui as UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/widgets/dialog.h"

struct ImVec2;

namespace platform::gui {

struct EditText {
    std::string text;  // code page 932, never longer than maxBytes
    std::string utf8;  // what ImGui edits
    size_t maxBytes = 255;
    int generation = 0;         // a new number makes ImGui drop its copy of an active field
    bool focusRequested = false;
    bool caretToEnd = false;
    bool selectAll = false;     // with caretToEnd: the whole text stands selected
    bool active = false;        // the field has the keyboard
};

void SetEditText(EditText& edit, std::string_view cp932Text);
// The caret goes behind the text; with `selectText` the text stands selected as well, so what
// the player types replaces it.
void FocusEditText(EditText& edit, bool selectText = false);
// Draws the field at the cursor; true when the player changed the text.
bool BuildEditText(EditText& edit, int controlId, const ImVec2& size, bool multiLine, bool readOnly);

}  // namespace platform::gui
