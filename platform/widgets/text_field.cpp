/*
 * Ties an EditText, which holds the text and the keyboard state, to a borderless ImGui window over
 * the picture. The object registers itself on construction, Build draws it each frame, and TakeKey
 * offers keys to the owner's filter.
 */
#include "platform/widgets/text_field.h"

#include <imgui.h>

#include "platform/widgets/edit_text.h"
#include "platform/window/window_hooks.h"

namespace platform {

TextField::TextField(PixelRect place, int fontHeight, size_t maxBytes, bool multiLine)
    : place_(place), fontHeight_(fontHeight), multiLine_(multiLine), edit_(std::make_unique<gui::EditText>()) {
    edit_->maxBytes = maxBytes;
    gui::Register(this);
}

TextField::~TextField() { gui::Unregister(this); }

void TextField::SetText(std::string_view cp932Text) { gui::SetEditText(*edit_, cp932Text); }

const std::string& TextField::Text() const { return edit_->text; }

void TextField::Focus() {
    gui::FocusEditText(*edit_);
    // Runs a frame now, so the focus request need not wait for the next regular one.
    gui::RunFrame();
}


bool TextField::TakeKey(int virtualKey, bool down) {
    // Key releases, and keys while the field is inactive, pass on without reaching the filter.
    if (!down || !edit_->active || !keyFilter) return false;
    return keyFilter(virtualKey);
}

void TextField::Build() {
    const ImVec2 size(static_cast<float>(place_.width), static_cast<float>(place_.height));
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(place_.x), static_cast<float>(place_.y + PictureTop())));
    ImGui::SetNextWindowSize(size);
    // Without padding and border, the edit box, given the window's own size, fills the place
    // exactly.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin(ImGuiName().c_str(), nullptr, flags)) {
        ImGui::SetWindowFontScale(gui::FontScaleFor(fontHeight_));
        gui::BuildEditText(*edit_, 1, size, multiLine_, false);
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
}

}  // namespace platform
