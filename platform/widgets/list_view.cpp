/*
 * Holds rows, selection and looks as plain members, from which Build draws the whole list as an
 * ImGui window each time it runs. Setters draw nothing themselves, so a change shows at the next
 * frame or through Redraw. Selection is either -1 or a valid row; row edits, Select and clicks in
 * Build all keep it so.
 */
#include "platform/widgets/list_view.h"

#include <imgui.h>

#include "platform/system/codepage.h"
#include "platform/window/window_hooks.h"

namespace platform {
namespace {

// Red sits in the lowest byte: 0x0080FF gives red 255, green 128, blue 0, fully opaque.
ImU32 FromColorRef(uint32_t bgr) { return IM_COL32(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, 255); }

}  // namespace

ListView::ListView(PixelRect place) : place_(place) { gui::Register(this); }

ListView::~ListView() { gui::Unregister(this); }

void ListView::SetPlace(PixelRect place) { place_ = place; }

void ListView::SetVisible(bool visible) { visible_ = visible; }

void ListView::InsertRow(int index, std::string_view cp932Text) {
    const int count = RowCount();
    const int at = index < 0 || index > count ? count : index;
    rows_.insert(rows_.begin() + at, std::string(cp932Text));
    // Keeps the same row selected as it moves down. Without a selection, -1 is below every
    // position and stays.
    if (selected_ >= at) ++selected_;
}

bool ListView::RemoveRow(int index) {
    if (index < 0 || index >= RowCount()) return false;
    rows_.erase(rows_.begin() + index);
    if (selected_ == index) selected_ = -1;
    else if (selected_ > index) --selected_;
    return true;
}

void ListView::Clear() {
    rows_.clear();
    selected_ = -1;
}

std::string ListView::RowText(int index) const {
    return index >= 0 && index < RowCount() ? rows_[static_cast<size_t>(index)] : std::string();
}

void ListView::Select(int index) { selected_ = index >= 0 && index < RowCount() ? index : -1; }

// Only noted here; the next Build that draws the rows carries it out.
void ListView::ScrollTo(int index) { scrollTarget_ = index; }

void ListView::SetColors(uint32_t text, uint32_t background) {
    textColour_ = text;
    backgroundColour_ = background;
}

void ListView::Redraw() { gui::RunFrame(); }

void ListView::Build() {
    if (!visible_) return;
    // Places are relative to the picture, so the strip above it is added to y.
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(place_.x), static_cast<float>(place_.y + PictureTop())));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(place_.width), static_cast<float>(place_.height)));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, FromColorRef(backgroundColour_));
    ImGui::PushStyleColor(ImGuiCol_Text, FromColorRef(textColour_));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f, 2.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoCollapse;
    if (ImGui::Begin(ImGuiName().c_str(), nullptr, flags)) {
        // Height 0 leaves the font at its usual scale.
        if (fontHeight_ > 0) ImGui::SetWindowFontScale(gui::FontScaleFor(fontHeight_));
        // ImGui takes width 0 as the full available width.
        const ImVec2 rowSize(columnWidth_ > 0 ? static_cast<float>(columnWidth_) : 0.0f, 0.0f);
        for (int i = 0; i < RowCount(); ++i) {
            // The row number in the id keeps rows with equal texts apart.
            ImGui::PushID(i);
            if (ImGui::Selectable(Cp932ToUtf8(rows_[static_cast<size_t>(i)]).c_str(), i == selected_, 0, rowSize)) {
                selected_ = i;
                if (onSelect) {
                    // Deferred, with the callback and row copied, because a handler that changed
                    // rows_ or destroyed this list here would break the running loop.
                    gui::Defer([callback = onSelect, i] { callback(i); });
                }
            }
            if (gridLines_) {
                const ImVec2 min = ImGui::GetItemRectMin();
                const ImVec2 max = ImGui::GetItemRectMax();
                ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, IM_COL32(192, 192, 192, 255));
            }
            if (i == scrollTarget_) ImGui::SetScrollHereY();
            ImGui::PopID();
        }
        // Each request scrolls once, otherwise the player could not scroll away; it stays pending
        // while Begin returns false.
        scrollTarget_ = -1;
    }
    // ImGui needs End after every Begin, whatever it returned, and the pops must match the two
    // pushes of each kind.
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
}

}  // namespace platform
