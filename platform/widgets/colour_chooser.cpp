/*
 * Runs a modal dialog in which the player picks a colour and can store it among the custom
 * colours. The constructor lays out the controls on a Dialog, whose commands all come back through
 * OnCommand. The picker control holds the working colour: taking a custom colour writes to it,
 * while adding and OK read from it. One swatch is marked at a time, and that mark must move
 * together with current_.
 */
#include "platform/widgets/colour_chooser.h"

#include "platform/system/codepage.h"
#include "platform/widgets/dialog.h"

namespace platform {
namespace {

using namespace colour_chooser_id;

constexpr int kCustomLabel = 1000;
constexpr int kColumns = 8;
constexpr int kSwatchPitch = 26;
constexpr int kClientWidth = 452;
constexpr int kClientHeight = 322;

// Index 10 is column 2 of row 1, so its swatch stands at x 62, y 56.
PixelRect SwatchPlace(int index) {
    return {10 + (index % kColumns) * kSwatchPitch, 30 + (index / kColumns) * kSwatchPitch, 20, 20};
}

class ColourChooser {
public:
    ColourChooser(uint32_t initial, CustomColours& custom);
    std::optional<uint32_t> Run();

private:
    void TakeCustom(int index);
    void AddCustom();
    void OnCommand(int command);

    Dialog dialog_;
    // The caller's own array, changed at once by each "add", so a later Cancel does not undo it.
    CustomColours& custom_;
    int current_ = 0;  // the custom colour "add" replaces
    // Filled by OK alone; Cancel leaves it empty.
    std::optional<uint32_t> chosen_;
};

ColourChooser::ColourChooser(uint32_t initial, CustomColours& custom)
    : dialog_(Utf8ToCp932("色の設定"), kClientWidth, kClientHeight), custom_(custom) {
    dialog_.AddLabel(kCustomLabel, {10, 8, 200, 16}, Utf8ToCp932("作成した色(C):"));
    for (int i = 0; i < static_cast<int>(custom_.size()); ++i) {
        dialog_.AddColourSwatch(kFirstCustom + i, SwatchPlace(i));
        dialog_.SetColour(kFirstCustom + i, custom_[static_cast<size_t>(i)]);
    }
    dialog_.SetChecked(kFirstCustom, true);
    dialog_.AddButton(kAddCustom, {10, 90, 202, 22}, Utf8ToCp932("作成した色に追加(A)"));
    dialog_.AddColourPicker(kPicker, {226, 8, 216, 276});
    dialog_.SetColour(kPicker, initial);
    dialog_.AddButton(kDialogOk, {270, 292, 84, 22}, "OK");
    dialog_.AddButton(kDialogCancel, {358, 292, 84, 22}, Utf8ToCp932("キャンセル"));
    dialog_.SetDefaultButton(kDialogOk);
    dialog_.onCommand = [this](int command) { OnCommand(command); };
}

std::optional<uint32_t> ColourChooser::Run() {
    dialog_.RunModal();
    return chosen_;
}

void ColourChooser::TakeCustom(int index) {
    // The old swatch loses its mark before current_ changes, or its index would be lost.
    dialog_.SetChecked(kFirstCustom + current_, false);
    current_ = index;
    dialog_.SetChecked(kFirstCustom + current_, true);
    dialog_.SetColour(kPicker, custom_[static_cast<size_t>(index)]);
}

// The next "add" goes to the following custom colour, as the player fills them in a row.
void ColourChooser::AddCustom() {
    const uint32_t colour = dialog_.Colour(kPicker);
    custom_[static_cast<size_t>(current_)] = colour;
    dialog_.SetColour(kFirstCustom + current_, colour);
    dialog_.SetChecked(kFirstCustom + current_, false);
    // Wraps after the last swatch: 15 is followed by 0.
    current_ = (current_ + 1) % static_cast<int>(custom_.size());
    dialog_.SetChecked(kFirstCustom + current_, true);
}

void ColourChooser::OnCommand(int command) {
    // Swatches send their own id as the command, so 725 gives custom colour 5; other commands fall
    // outside the range tested below.
    const int custom = command - kFirstCustom;
    if (custom >= 0 && custom < static_cast<int>(custom_.size())) {
        TakeCustom(custom);
    } else if (command == kAddCustom) {
        AddCustom();
    } else if (command == kDialogOk) {
        chosen_ = dialog_.Colour(kPicker);
        dialog_.End(kDialogOk);
    } else if (command == kDialogCancel) {
        dialog_.End(kDialogCancel);
    }
}

}  // namespace

std::optional<uint32_t> RunColourChooser(uint32_t initial, CustomColours& custom) {
    ColourChooser chooser(initial, custom);
    return chooser.Run();
}

}  // namespace platform
