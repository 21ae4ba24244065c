/*
 * Keeps a dialog as a list of controls that hold their own values, and draws them with ImGui anew
 * in each frame. Build places the window and passes each control to BuildControl, which writes the
 * player's input into the control. The callbacks onChange and onCommand are then queued through
 * gui::Defer instead of being called while the list is walked, so they may alter the controls.
 * Keys and scripted settings use the same queue. RunModal pumps messages and frames until End is
 * called; a modeless dialog uses Show and Hide. Text is held in code page 932 and turned into
 * UTF-8 only for drawing.
 */
#include "platform/widgets/dialog.h"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/widgets/edit_text.h"
#include "platform/window/automation_hooks.h"
#include "platform/window/message_box.h"
#include "platform/window/window_hooks.h"

namespace platform {

// One struct serves all kinds of control; which fields count depends on `kind`.
struct Dialog::Control {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    PixelRect place;
    bool enabled = true;
    std::string text;     // caption of labels, buttons and check boxes; a text box's text
    gui::EditText edit;   // edit fields
    bool scrollToEnd = false;
    bool vertical = false;
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    std::vector<std::string> items;
    // -1 when nothing is chosen. In a multiple-selection list it is the item last clicked, which a
    // Ctrl+click may just have unmarked.
    int selected = -1;
    bool multiSelect = false;
    // Must stay as long as `items`, since both are read with the same index.
    std::vector<bool> marked;  // a multiple-selection list's chosen items, beside `items`
    int scrollTo = -1;         // a list item to bring into view in the next frame
    bool checked = false;
    uint32_t colour = 0;  // 0x00BBGGRR
};

struct Dialog::State {
    std::string title;
    int width = 0;
    int height = 0;
    std::optional<ImVec2> frameAt;  // top-left of the frame; centred when not set
    bool moveRequested = false;
    std::vector<Control> controls;
    int defaultButton = kDialogOk;
    bool open = false;
    // Tells End whether RunModal's loop will hide the dialog or End must do it itself.
    bool modal = false;
    bool ended = false;
    int result = 0;
    bool focused = false;
    bool popupOpen = false;
    // The window's place and size as last drawn, which AcceptsPointer tests against.
    ImVec2 framePos{0.0f, 0.0f};
    ImVec2 frameSize{0.0f, 0.0f};
};

namespace {

// Gives the first control with this id, or null. The setters below do nothing on null and the
// getters return an empty value, so an unknown id is harmless.
Dialog::Control* Find(std::vector<Dialog::Control>& controls, int id) {
    auto found = std::find_if(controls.begin(), controls.end(), [&](const Dialog::Control& c) { return c.id == id; });
    return found == controls.end() ? nullptr : &*found;
}

int Clamp(const Dialog::Control& c, int value) {
    // std::clamp needs its limits in order, so a maximum below the minimum counts as the minimum:
    // a range of 5 to 0 always gives 5.
    return std::clamp(value, c.minimum, std::max(c.minimum, c.maximum));
}

bool HasItem(const Dialog::Control& c, int index) { return index >= 0 && index < static_cast<int>(c.items.size()); }

// An index outside the list clears the choice. The marks are rebuilt at full length, which drops
// all earlier ones.
void ChooseOnly(Dialog::Control& c, int index) {
    c.selected = HasItem(c, index) ? index : -1;
    c.marked.assign(c.items.size(), false);
    if (c.selected >= 0) c.marked[static_cast<size_t>(c.selected)] = true;
}

// A Ctrl+click in a multiple-selection list.
void ToggleChosen(Dialog::Control& c, int index) {
    // The index is not checked here; callers pass a row that exists.
    const size_t at = static_cast<size_t>(index);
    c.marked[at] = !c.marked[at];
    c.selected = index;
}

}  // namespace

Dialog::Dialog(std::string_view cp932Title, int clientWidth, int clientHeight) : state_(std::make_unique<State>()) {
    state_->title = std::string(cp932Title);
    state_->width = clientWidth;
    state_->height = clientHeight;
}

// Registration holds a plain pointer to this dialog, so it must be taken back before the object
// goes.
Dialog::~Dialog() { Hide(); }

// The reference is good only until the next control is added, as the vector may then move its
// elements.
Dialog::Control& Dialog::AddControl(int id, ControlKind kind, PixelRect place) {
    Control& c = state_->controls.emplace_back();
    c.id = id;
    c.kind = kind;
    c.place = place;
    return c;
}

void Dialog::AddLabel(int id, PixelRect place, std::string_view cp932Text) {
    AddControl(id, ControlKind::Label, place).text = std::string(cp932Text);
}

void Dialog::AddEdit(int id, PixelRect place, size_t maxBytes) {
    AddControl(id, ControlKind::Edit, place).edit.maxBytes = maxBytes;
}

void Dialog::AddTextBox(int id, PixelRect place) { AddControl(id, ControlKind::TextBox, place); }

void Dialog::AddButton(int id, PixelRect place, std::string_view cp932Text) {
    AddControl(id, ControlKind::Button, place).text = std::string(cp932Text);
}

void Dialog::AddCheckBox(int id, PixelRect place, std::string_view cp932Text) {
    AddControl(id, ControlKind::CheckBox, place).text = std::string(cp932Text);
}

void Dialog::AddSlider(int id, PixelRect place, bool vertical) {
    AddControl(id, ControlKind::Slider, place).vertical = vertical;
}

void Dialog::AddDropDown(int id, PixelRect place) { AddControl(id, ControlKind::DropDown, place); }

void Dialog::AddListBox(int id, PixelRect place, bool multiSelect) {
    AddControl(id, ControlKind::ListBox, place).multiSelect = multiSelect;
}

void Dialog::AddColourPicker(int id, PixelRect place) { AddControl(id, ControlKind::ColourPicker, place); }

void Dialog::AddColourSwatch(int id, PixelRect place) { AddControl(id, ControlKind::ColourSwatch, place); }

void Dialog::SetTitle(std::string_view cp932Title) { state_->title = std::string(cp932Title); }

void Dialog::SetClientSize(int width, int height) {
    state_->width = width;
    state_->height = height;
}

void Dialog::MoveTo(int x, int y) {
    // Only notes the wish. Build applies it once in the next frame, so the player can still drag
    // the window afterwards.
    state_->frameAt = ImVec2(static_cast<float>(x), static_cast<float>(y));
    state_->moveRequested = true;
}

void Dialog::MoveControl(int id, PixelRect place) {
    if (Control* c = Find(state_->controls, id)) c->place = place;
}

void Dialog::EnableControl(int id, bool enabled) {
    if (Control* c = Find(state_->controls, id)) c->enabled = enabled;
}

void Dialog::SetDefaultButton(int id) { state_->defaultButton = id; }

void Dialog::FocusControl(int id, bool selectText) {
    Control* c = Find(state_->controls, id);
    if (!c || c->kind != ControlKind::Edit) return;
    gui::FocusEditText(c->edit, selectText);
}

void Dialog::SetText(int id, std::string_view cp932Text) {
    Control* c = Find(state_->controls, id);
    if (!c) return;
    // Edit fields keep their text in their own edit state; the other kinds use `text`.
    if (c->kind == ControlKind::Edit) {
        gui::SetEditText(c->edit, cp932Text);
        return;
    }
    c->text = std::string(cp932Text);
    // Makes a text box show its last line the next time it is drawn.
    c->scrollToEnd = true;
}

std::string Dialog::Text(int id) const {
    const Control* c = Find(state_->controls, id);
    if (!c) return {};
    return c->kind == ControlKind::Edit ? c->edit.text : c->text;
}

void Dialog::SetRange(int id, int minimum, int maximum) {
    Control* c = Find(state_->controls, id);
    if (!c) return;
    c->minimum = minimum;
    c->maximum = maximum;
    // The old position may lie outside the new range: 80 becomes 50 when the range shrinks to 0 to
    // 50.
    c->position = Clamp(*c, c->position);
}

void Dialog::SetPosition(int id, int position) {
    if (Control* c = Find(state_->controls, id)) c->position = Clamp(*c, position);
}

int Dialog::Position(int id) const {
    const Control* c = Find(state_->controls, id);
    return c ? c->position : 0;
}

void Dialog::InsertItem(int id, int index, std::string_view cp932Text) {
    Control* c = Find(state_->controls, id);
    if (!c) return;
    const int count = static_cast<int>(c->items.size());
    // An index below 0 or past the end appends, so -1 adds at the end.
    const int at = index < 0 || index > count ? count : index;
    c->items.insert(c->items.begin() + at, std::string(cp932Text));
    c->marked.insert(c->marked.begin() + at, false);
    // Keeps the choice on the same item: with item 3 chosen, an insert at 1 moves it to 4. With no
    // choice, -1 is below every position and stays.
    if (c->selected >= at) ++c->selected;
}

void Dialog::ClearItems(int id) {
    Control* c = Find(state_->controls, id);
    if (!c) return;
    c->items.clear();
    c->marked.clear();
    c->selected = -1;
    // A refilled list starts at its top unless a later selection asks for another row.
    c->scrollTo = 0;
}

void Dialog::SelectItem(int id, int index) {
    Control* c = Find(state_->controls, id);
    if (!c) return;
    // Also clears the marks of a multiple-selection list, so one item at most stays chosen.
    ChooseOnly(*c, index);
    c->scrollTo = c->selected;
}

int Dialog::SelectedItem(int id) const {
    const Control* c = Find(state_->controls, id);
    return c ? c->selected : -1;
}

bool Dialog::ItemSelected(int id, int index) const {
    const Control* c = Find(state_->controls, id);
    if (!c || !HasItem(*c, index)) return false;
    return c->multiSelect ? c->marked[static_cast<size_t>(index)] : index == c->selected;
}

std::string Dialog::ItemText(int id, int index) const {
    const Control* c = Find(state_->controls, id);
    if (!c || !HasItem(*c, index)) return {};
    return c->items[static_cast<size_t>(index)];
}

int Dialog::ItemCount(int id) const {
    const Control* c = Find(state_->controls, id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

void Dialog::SetColour(int id, uint32_t colour) {
    // Keeps the three colour bytes and drops the top one, which the 0x00BBGGRR form leaves at
    // zero.
    if (Control* c = Find(state_->controls, id)) c->colour = colour & 0xFFFFFF;
}

uint32_t Dialog::Colour(int id) const {
    const Control* c = Find(state_->controls, id);
    return c ? c->colour : 0;
}

void Dialog::SetChecked(int id, bool checked) {
    if (Control* c = Find(state_->controls, id)) c->checked = checked;
}

bool Dialog::Checked(int id) const {
    const Control* c = Find(state_->controls, id);
    return c && c->checked;
}

// A handler takes over completely: with onCommand set, even OK and Cancel close nothing unless the
// handler calls End. Without one, those two end the dialog and other commands have no effect.
void Dialog::SendCommand(int command) {
    if (onCommand) {
        onCommand(command);
        return;
    }
    if (command == kDialogOk || command == kDialogCancel) End(command);
}

void Dialog::DeferCommand(int command) {
    // The dialog may be destroyed before the queue runs. The weak pointer has then expired, and
    // the lambda returns without touching `this`.
    std::weak_ptr<bool> alive = alive_;
    gui::Defer([this, alive, command] {
        if (alive.lock()) SendCommand(command);
    });
}

void Dialog::DeferChange(int controlId) {
    std::weak_ptr<bool> alive = alive_;
    gui::Defer([this, alive, controlId] {
        // onChange is looked up when the call runs, so a handler set or removed in the meantime
        // counts.
        if (alive.lock() && onChange) onChange(controlId);
    });
}

// Returns the value given to End. Waiting messages are handled first, then a scripted answer that
// is due, and a frame is drawn only when there is neither.
int Dialog::RunModal() {
    State& s = *state_;
    // Both flags are set before Show, which already runs a frame. Clearing `ended` lets the same
    // dialog be run again.
    s.modal = true;
    s.ended = false;
    Show();
    while (!s.ended) {
        if (ProcessOneMessage()) continue;
        if (std::optional<MessageBoxAnswer> answer = TakeDueScriptedAnswer()) {
            const bool accept = *answer == MessageBoxAnswer::Ok || *answer == MessageBoxAnswer::Yes;
            // Goes through the handler like a player's click, so the handler can keep the dialog
            // open and the loop goes on.
            SendCommand(accept ? s.defaultButton : kDialogCancel);
            continue;
        }
        gui::RunFrame();  // the caret blinks while nothing happens
        // On the real clock the pause keeps an idle dialog from using a whole processor core; a
        // virtual clock does not wait for real time.
        if (!IsVirtualClock()) SleepMs(10);
    }
    Hide();
    s.modal = false;
    return s.result;
}

void Dialog::End(int result) {
    state_->result = result;
    state_->ended = true;
    // A modal dialog is hidden by RunModal once its loop sees `ended`; a modeless one has no loop
    // and is hidden here.
    if (!state_->modal) Hide();
}

void Dialog::Show() {
    if (state_->open) return;
    state_->open = true;
    gui::Register(this);
    gui::RequestFrames(2);
    gui::RunFrame();
}

void Dialog::Hide() {
    // Makes a second call harmless, so the destructor can call this for a dialog already closed.
    if (!state_->open) return;
    state_->open = false;
    gui::Unregister(this);
}

bool Dialog::IsOpen() const { return state_->open; }

bool Dialog::Modal() const { return state_->modal; }

bool Dialog::TakeKey(int virtualKey, bool down) {
    const State& s = *state_;
    // Only key presses count. A modeless dialog takes them just while it has the focus, and an
    // open popup, such as a drop-down's list, keeps Return and Escape for itself.
    if (!down || !(s.modal || s.focused) || s.popupOpen) return false;
    if (virtualKey != vk::Return && virtualKey != vk::Escape) return false;
    const int command = virtualKey == vk::Return ? s.defaultButton : kDialogCancel;
    DeferCommand(command);
    return true;
}

// True means the setting was meant for this dialog, even if it changed nothing, as with an item
// that does not exist. False is for an unknown or disabled control and for kinds that take no
// number: labels, edit fields and text boxes.
bool Dialog::TakeScriptedSetting(int controlId, int value) {
    Control* c = Find(state_->controls, controlId);
    if (!c || !c->enabled) return false;
    switch (c->kind) {
        case ControlKind::Button:
        // The value is ignored: setting a button or a swatch presses it.
        case ControlKind::ColourSwatch: DeferCommand(controlId); return true;
        case ControlKind::Slider: c->position = Clamp(*c, value); break;
        case ControlKind::DropDown:
            if (!HasItem(*c, value)) return true;
            c->selected = value;
            break;
        case ControlKind::ListBox:
            if (!HasItem(*c, value)) return true;
            // Acts like a Ctrl+click, so sending the same item twice marks it and then unmarks it.
            if (c->multiSelect) ToggleChosen(*c, value);
            else ChooseOnly(*c, value);
            c->scrollTo = value;
            break;
        case ControlKind::ColourPicker: c->colour = static_cast<uint32_t>(value) & 0xFFFFFF; break;
        case ControlKind::CheckBox: c->checked = value != 0; break;
        default: return false;
    }
    // Scripted changes are reported just as the player's are, so handlers need no second path.
    DeferChange(controlId);
    return true;
}

bool Dialog::AcceptsPointer(int x, int y) const {
    const State& s = *state_;
    // Only a modal dialog holds the pointer back, and not while a popup is open, since a popup can
    // reach beyond the frame.
    if (!s.modal || s.popupOpen) return true;
    // The right and bottom edges are outside: a frame 452 wide at x 100 takes 100 to 551.
    return x >= s.framePos.x && y >= s.framePos.y && x < s.framePos.x + s.frameSize.x &&
           y < s.framePos.y + s.frameSize.y;
}

namespace {

// Each kind of control drawn at the cursor; true when the player changed its value.
bool BuildSlider(Dialog::Control& c, const ImVec2& size) {
    // ImGui puts a vertical slider's maximum at the top; the system's trackbars put it at the bottom.
    int shown = c.vertical ? c.maximum + c.minimum - c.position : c.position;
    bool moved = false;
    if (c.vertical) {
        moved = ImGui::VSliderInt("##slider", size, &shown, c.minimum, c.maximum, "");
    } else {
        ImGui::SetNextItemWidth(size.x);
        moved = ImGui::SliderInt("##slider", &shown, c.minimum, c.maximum, "");
    }
    // Turns the mirrored value back: over 0 to 100, position 30 is shown as 70, and dragging to 90
    // stores 10.
    if (moved) c.position = c.vertical ? c.maximum + c.minimum - shown : shown;
    return moved;
}

bool BuildDropDown(Dialog::Control& c, const ImVec2& size) {
    ImGui::SetNextItemWidth(size.x);
    std::string preview = c.selected >= 0 ? Cp932ToUtf8(c.items[static_cast<size_t>(c.selected)]) : std::string();
    // A closed drop-down ends here; EndCombo may only follow a BeginCombo that returned true.
    if (!ImGui::BeginCombo("##dropdown", preview.c_str())) return false;
    bool chosen = false;
    for (size_t i = 0; i < c.items.size(); ++i) {
        // ImGui tells items apart by their label, so the index is added to keep two items with
        // equal text distinct.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(Cp932ToUtf8(c.items[i]).c_str(), static_cast<int>(i) == c.selected)) {
            c.selected = static_cast<int>(i);
            chosen = true;
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
    return chosen;
}

// Only the rows in view are built, so a folder of thousands of files costs no more than a
// screenful.
void BuildListRows(Dialog::Control& c, bool& changed, bool& activated) {
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(c.items.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::PushID(i);
            const bool chosen = c.multiSelect ? c.marked[static_cast<size_t>(i)] : i == c.selected;
            const std::string text = Cp932ToUtf8(c.items[static_cast<size_t>(i)]);
            // The flag makes a row report the second click of a double-click as well as the first.
            if (ImGui::Selectable(text.c_str(), chosen, ImGuiSelectableFlags_AllowDoubleClick)) {
                if (c.multiSelect && ImGui::GetIO().KeyCtrl) ToggleChosen(c, i);
                else ChooseOnly(c, i);
                // The first click of a double-click was the change; a list that the change
                // refilled must not take the second one as another.
                activated = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
                changed = !activated;
            }
            ImGui::PopID();
        }
    }
}

// Scrolls no further than needed and leaves a visible row alone. With rows 20 high and 100 shown
// from the top, row 10 spans 200 to 220, so the list scrolls to 120.
void ScrollRowIntoView(int row) {
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    const float top = row * rowHeight;
    const float shown = ImGui::GetWindowHeight() - 2 * ImGui::GetStyle().WindowPadding.y;
    if (top < ImGui::GetScrollY()) ImGui::SetScrollY(top);
    else if (top + rowHeight > ImGui::GetScrollY() + shown) ImGui::SetScrollY(top + rowHeight - shown);
}

// True when the player chose an item; `activated` when that was a double-click.
bool BuildListBox(Dialog::Control& c, const ImVec2& size, bool& activated) {
    // A list that is not drawn keeps its scrollTo for a later frame, and EndListBox must not be
    // called.
    if (!ImGui::BeginListBox("##list", size)) return false;
    if (c.scrollTo >= 0) ScrollRowIntoView(c.scrollTo);
    // Done once, or each frame would pull the list back from where the player scrolls it.
    c.scrollTo = -1;
    bool changed = false;
    BuildListRows(c, changed, activated);
    ImGui::EndListBox();
    return changed;
}

// Red is the low byte: 0x000080FF gives red 1.0, green about 0.5 and blue 0.
ImVec4 ColourVector(uint32_t colour) {
    return ImVec4((colour & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, ((colour >> 16) & 0xFF) / 255.0f, 1.0f);
}

// Adding a half rounds to the nearest byte: 0.5 becomes 128. A byte that went through ColourVector
// comes back unchanged.
uint32_t ColourByte(float channel) { return static_cast<uint32_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f); }

bool BuildColourPicker(Dialog::Control& c, const ImVec2& size) {
    const ImVec4 start = ColourVector(c.colour);
    float rgb[3] = {start.x, start.y, start.z};
    ImGui::SetNextItemWidth(size.x);
    const ImGuiColorEditFlags flags = ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_PickerHueBar |
                                      ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_InputRGB |
                                      ImGuiColorEditFlags_Uint8;
    // The stored colour is rewritten only on a change, so drawing alone never alters it.
    if (!ImGui::ColorPicker3("##picker", rgb, flags)) return false;
    c.colour = ColourByte(rgb[0]) | ColourByte(rgb[1]) << 8 | ColourByte(rgb[2]) << 16;
    return true;
}

bool BuildColourSwatch(const Dialog::Control& c, const ImVec2& size) {
    // Read before the button is drawn, because drawing it moves the cursor on.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImGuiColorEditFlags flags =
        ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop;
    const bool pressed = ImGui::ColorButton("##swatch", ColourVector(c.colour), flags, size);
    if (c.checked) {
        const ImU32 frame = ImGui::GetColorU32(ImGuiCol_Text);
        // The mark lies two pixels outside the swatch, so it covers none of the colour.
        ImGui::GetWindowDrawList()->AddRect(ImVec2(at.x - 2, at.y - 2), ImVec2(at.x + size.x + 2, at.y + size.y + 2),
                                            frame, 0.0f, 0, 2.0f);
    }
    return pressed;
}

void BuildTextBox(Dialog::Control& c, const ImVec2& size) {
    ImGui::BeginChild("##textbox", size, true, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::TextUnformatted(Cp932ToUtf8(c.text).c_str());
    // The cursor now stands below the last line, and 1.0 brings that point to the bottom of the
    // box.
    if (c.scrollToEnd) ImGui::SetScrollHereY(1.0f);
    c.scrollToEnd = false;
    ImGui::EndChild();
}

void BuildLabel(const Dialog::Control& c) {
    // The wrap position is measured in the window, not from the label, so the label's left edge is
    // added to its width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + static_cast<float>(c.place.width));
    ImGui::TextUnformatted(Cp932ToUtf8(c.text).c_str());
    ImGui::PopTextWrapPos();
}

}  // namespace

void Dialog::Build() {
    State& s = *state_;
    // ImGui counts the title bar in a window's height, so this is added to the client height
    // below.
    const float titleHeight = ImGui::GetFrameHeight();
    if (s.moveRequested) {
        // MoveTo set frameAt along with the request, so it holds a value here. Its y counts from
        // the top of the picture, and PictureTop turns that into a window position.
        ImGui::SetNextWindowPos(ImVec2(s.frameAt->x, s.frameAt->y + PictureTop()), ImGuiCond_Always);
        s.moveRequested = false;
    } else if (!s.frameAt) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        const float top = static_cast<float>(PictureTop());
        // The pivot of a half puts the window's middle at this point. In a display 640 by 500 with
        // the picture starting at 20, that is 320, 260. It applies only when the window appears,
        // so a drag is kept.
        ImGui::SetNextWindowPos(ImVec2(display.x / 2, top + (display.y - top) / 2), ImGuiCond_Appearing,
                                ImVec2(0.5f, 0.5f));
    }
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(s.width), s.height + titleHeight), ImGuiCond_Always);
    // Without padding, control places count from the corner of the client area. It is popped
    // straight after Begin so that lists and text boxes inside keep the usual padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    bool keepOpen = true;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    const bool visible = ImGui::Begin(gui::WindowName(s.title, *this).c_str(), &keepOpen, flags);
    ImGui::PopStyleVar();
    // When nothing of the window is drawn, the focus, popup and frame values stay as they last
    // were. End is called either way, as ImGui requires.
    if (visible) {
        const ImVec2 origin = ImGui::GetWindowContentRegionMin();
        for (Control& c : s.controls) BuildControl(c, origin);
        s.focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        s.popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
        s.framePos = ImGui::GetWindowPos();
        s.frameSize = ImGui::GetWindowSize();
    }
    ImGui::End();
    // The title bar's close box counts as Cancel, so a handler can refuse it.
    if (!keepOpen) DeferCommand(kDialogCancel);
}

void Dialog::BuildControl(Control& c, const ImVec2& origin) {
    // Each control is placed from the window's content corner, so the order in the list does not
    // affect the layout.
    ImGui::SetCursorPos(ImVec2(origin.x + c.place.x, origin.y + c.place.y));
    const ImVec2 size(static_cast<float>(c.place.width), static_cast<float>(c.place.height));
    // The widgets use fixed names such as "##slider", so the control's id is what keeps two
    // sliders apart.
    ImGui::PushID(c.id);
    if (!c.enabled) ImGui::BeginDisabled();
    bool changed = false;
    bool activated = false;
    switch (c.kind) {
        case ControlKind::Label: BuildLabel(c); break;
        case ControlKind::Edit: changed = gui::BuildEditText(c.edit, c.id, size, false, false); break;
        case ControlKind::TextBox: BuildTextBox(c, size); break;
        case ControlKind::Button:
            // A press sends the control's own id as the command, as the swatches below do too.
            if (ImGui::Button(Cp932ToUtf8(c.text).c_str(), size)) DeferCommand(c.id);
            break;
        case ControlKind::CheckBox: changed = ImGui::Checkbox(Cp932ToUtf8(c.text).c_str(), &c.checked); break;
        case ControlKind::Slider: changed = BuildSlider(c, size); break;
        case ControlKind::DropDown: changed = BuildDropDown(c, size); break;
        case ControlKind::ListBox: changed = BuildListBox(c, size, activated); break;
        case ControlKind::ColourPicker: changed = BuildColourPicker(c, size); break;
        case ControlKind::ColourSwatch:
            if (BuildColourSwatch(c, size)) DeferCommand(c.id);
            break;
    }
    // Matches BeginDisabled above; the handlers are deferred, so none can switch `enabled` between
    // the two.
    if (!c.enabled) ImGui::EndDisabled();
    ImGui::PopID();
    if (changed) DeferChange(c.id);
    // Only a list sets this: its first click reports a change, and the second click of a
    // double-click sends the list's id as a command.
    if (activated) DeferCommand(c.id);
}

}  // namespace platform
