#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/widgets/gui.h"
#include "platform/widgets/pixel_rect.h"

struct ImVec2;

namespace platform {

enum class ControlKind { Label, Edit, TextBox, Button, CheckBox, Slider, DropDown, ListBox, ColourPicker, ColourSwatch };

// Commands a dialog sends by itself: RETURN sends its default button (OK unless set), ESC
// and the close box send Cancel.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

// The logical dots per inch that sizes given in points are converted with.
constexpr int kLogicalDpi = 96;

// A dialog drawn over the game window, built from controls with numeric ids like a dialog
// resource. Modal: RunModal pumps the window's messages until End; the game's own input is
// held back meanwhile, timers and posted messages still reach the window procedure.
// Modeless: Show keeps it on the window until Hide or destruction.
//
// Automated runs answer it from the input file: `answer ok|yes` sends the default button,
// `answer cancel|no` sends Cancel, `type TEXT` types into the field with the keyboard, and
// `set ID VALUE` sets a slider, a drop-down (item index), a check box (0/1) or presses a
// button (any value) as if the player did; for a list box it chooses the item of that index
// (in a multiple-selection list it adds or removes it, as a Ctrl+click does), for a colour
// picker it sets the colour (`set ID #RRGGBB`), and it presses a colour swatch.
class Dialog : public gui::Element {
public:
    Dialog(std::string_view cp932Title, int clientWidth, int clientHeight);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    void AddLabel(int id, PixelRect place, std::string_view cp932Text);
    void AddEdit(int id, PixelRect place, size_t maxBytes = 255);
    void AddTextBox(int id, PixelRect place);  // several lines, read-only, kept scrolled to the end
    void AddButton(int id, PixelRect place, std::string_view cp932Text);
    void AddCheckBox(int id, PixelRect place, std::string_view cp932Text);
    // A vertical slider has its minimum at the top, as the system's trackbars do.
    void AddSlider(int id, PixelRect place, bool vertical);
    void AddDropDown(int id, PixelRect place);
    // A list of text items; choosing one sends a change, the second click of a double-click
    // sends the list's id as a command instead. With `multiSelect` Ctrl+click adds items to
    // the selection.
    void AddListBox(int id, PixelRect place, bool multiSelect);
    // A colour square with a hue bar and the colour's numbers; a swatch is a button that shows
    // a colour.
    void AddColourPicker(int id, PixelRect place);
    void AddColourSwatch(int id, PixelRect place);

    void SetTitle(std::string_view cp932Title);
    void SetClientSize(int width, int height);
    // Where the dialog's frame goes on the game picture; centred over it until set.
    void MoveTo(int x, int y);
    void MoveControl(int id, PixelRect place);
    void EnableControl(int id, bool enabled);
    void SetDefaultButton(int id);
    // An edit field takes the keyboard, its caret behind its text; with `selectText` the text
    // stands selected, as an offered name does, so typing replaces it.
    void FocusControl(int id, bool selectText = false);

    // Labels, edit fields, text boxes, buttons and check boxes.
    void SetText(int id, std::string_view cp932Text);
    std::string Text(int id) const;
    // Sliders.
    void SetRange(int id, int minimum, int maximum);
    void SetPosition(int id, int position);
    int Position(int id) const;
    // Drop-downs and list boxes: items in order, the selection as an index (-1 none).
    void InsertItem(int id, int index, std::string_view cp932Text);  // -1 appends
    void ClearItems(int id);
    // Chooses this item alone, scrolled into view.
    void SelectItem(int id, int index);
    // The item chosen last; in a multiple-selection list the others chosen too are
    // ItemSelected.
    int SelectedItem(int id) const;
    bool ItemSelected(int id, int index) const;
    std::string ItemText(int id, int index) const;
    int ItemCount(int id) const;
    // Colour pickers and swatches, as the system's 0x00BBGGRR values.
    void SetColour(int id, uint32_t colour);
    uint32_t Colour(int id) const;
    // Check boxes; a checked colour swatch is drawn framed, as the current one.
    void SetChecked(int id, bool checked);
    bool Checked(int id) const;

    // A button, RETURN, ESC or the close box; without a handler OK and Cancel end the dialog
    // with their id and other commands do nothing.
    std::function<void(int command)> onCommand;
    // A control's value changed by the player: slider moved, text edited, item chosen, box ticked.
    std::function<void(int controlId)> onChange;

    int RunModal();
    void End(int result);
    void Show();
    void Hide();
    bool IsOpen() const;

    struct Control;
    struct State;

    // The layer's side.
    void Build() override;
    bool Modal() const override;
    bool TakeKey(int virtualKey, bool down) override;
    bool TakeScriptedSetting(int controlId, int value) override;
    bool AcceptsPointer(int x, int y) const override;

private:
    Control& AddControl(int id, ControlKind kind, PixelRect place);
    void BuildControl(Control& control, const ImVec2& origin);
    void SendCommand(int command);
    // Commands and changes wait for the end of the frame; a dialog destroyed by an earlier
    // one meanwhile gets none.
    void DeferCommand(int command);
    void DeferChange(int controlId);
    std::unique_ptr<State> state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
