#include "platform/widgets/edit_text.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

#include "platform/system/codepage.h"
#include "platform/widgets/gui.h"

namespace platform {

}  // namespace platform

namespace platform::gui {
namespace {

// A character that code page 932 cannot hold would come back as '?': it is never typed in.
bool FitsCodePage(ImWchar c) {
    if (c == '?') return true;
    char utf8[5] = {};
    ImTextCharToUtf8(utf8, c);
    return Utf8ToCp932(utf8) != "?";
}

// Typing, pasting and the input method all end here: the text is cut back to the byte limit
// at a character boundary, so what the field shows is what the engine reads.
void KeepWithinLimit(ImGuiInputTextCallbackData* data, const EditText& edit) {
    std::string cp932 = Utf8ToCp932(std::string_view(data->Buf, static_cast<size_t>(data->BufTextLen)));
    if (cp932.size() <= edit.maxBytes) return;
    std::string fitting = Cp932ToUtf8(SjisPrefix(cp932, edit.maxBytes));
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, fitting.c_str());
}

int EditCallback(ImGuiInputTextCallbackData* data) {
    EditText& edit = *static_cast<EditText*>(data->UserData);
    switch (data->EventFlag) {
        case ImGuiInputTextFlags_CallbackCharFilter: return FitsCodePage(data->EventChar) ? 0 : 1;
        case ImGuiInputTextFlags_CallbackEdit: KeepWithinLimit(data, edit); break;
        case ImGuiInputTextFlags_CallbackAlways:
            if (edit.caretToEnd) {
                data->CursorPos = data->SelectionEnd = data->BufTextLen;
                data->SelectionStart = edit.selectAll ? 0 : data->BufTextLen;
                edit.caretToEnd = false;
                edit.selectAll = false;
            }
            break;
        default: break;
    }
    return 0;
}

}  // namespace


void SetEditText(EditText& edit, std::string_view cp932Text) {
    edit.text = std::string(SjisPrefix(cp932Text, edit.maxBytes));
    edit.utf8 = Cp932ToUtf8(edit.text);
    ++edit.generation;
    // ImGui keeps its own copy of the field that has the keyboard; the new field takes it over.
    if (edit.active) FocusEditText(edit);
}

void FocusEditText(EditText& edit, bool selectText) {
    edit.focusRequested = true;
    edit.selectAll = selectText;
    RequestFrames(2);
}

bool BuildEditText(EditText& edit, int controlId, const ImVec2& size, bool multiLine, bool readOnly) {
    char label[48];
    std::snprintf(label, sizeof label, "##edit%d.%d", controlId, edit.generation);
    if (edit.focusRequested) {
        ImGui::SetKeyboardFocusHere();
        edit.focusRequested = false;
        edit.caretToEnd = true;
    }
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit |
                                ImGuiInputTextFlags_CallbackAlways;
    if (readOnly) flags |= ImGuiInputTextFlags_ReadOnly;
    bool changed = false;
    if (multiLine) {
        flags |= ImGuiInputTextFlags_AllowTabInput;  // TAB types, as in a multi-line edit control
        changed = ImGui::InputTextMultiline(label, &edit.utf8, size, flags, EditCallback, &edit);
    } else {
        // The field is as tall as it was placed: the padding takes what the text leaves.
        const float padding = std::max(1.0f, (size.y - ImGui::GetFontSize()) / 2.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, padding));
        ImGui::SetNextItemWidth(size.x);
        changed = ImGui::InputText(label, &edit.utf8, flags, EditCallback, &edit);
        ImGui::PopStyleVar();
    }
    edit.active = ImGui::IsItemActive();
    if (changed) edit.text = Utf8ToCp932(edit.utf8);
    return changed;
}

}  // namespace platform::gui
