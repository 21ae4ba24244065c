/*
 * Asks the player for a number or a text in a modal dialog and hands the answer back in the shared
 * request. RunInputDialog builds the controls, resizes them if the request brings point sizes, and
 * stays in the modal loop until OK or cancel ends it. OK passes through CheckInputText, and a
 * refused text leaves the dialog open. EditFieldKeyDown serves a separate text field, whose keys
 * it turns into clicks for a running wait.
 */
#include "host/interaction/input_dialog.h"

#include <algorithm>

#include "host/core/state/input_state.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/text_field.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

// Controls of the dialog, with the ids its resource gave them.
constexpr int kOkButton = 1000;
constexpr int kEditField = 1001;
constexpr int kPromptText = 1002;

// The dialog's own layout in pixels, for requests without sizes.
constexpr int kClientWidth = 300;
constexpr int kClientHeight = 78;
constexpr platform::PixelRect kPromptPlace{10, 8, 280, 30};
constexpr platform::PixelRect kEditPlace{10, 44, 200, 22};
constexpr platform::PixelRect kOkPlace{220, 44, 70, 22};
constexpr int kButtonGapPoints = 20;
constexpr int kLargestPixels = 4096;

// A maxLength of -1 is no length but the mark of a number request, so it must be tested before any
// length comparison.
bool IsNumberInput(const InputDialogRequest& request) { return request.maxLength == -1; }

// Accepts digits with one optional leading minus: "-12" passes, while "+5" and "1-2" do not. The
// size of the number is not checked.
bool IsNumberText(std::string_view text) {
    const size_t digitsFrom = !text.empty() && text[0] == '-' ? 1 : 0;
    if (digitsFrom == text.size()) return false;  // "" and "-" hold no number
    return std::all_of(text.begin() + digitsFrom, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Steps two bytes at a time, as each full-width character takes two in Shift-JIS, and expects a
// lead byte at every step. A single half-width letter is enough to fail.
bool IsFullWidthOnly(std::string_view text) {
    for (size_t i = 0; i < text.size(); i += 2)
        if (!platform::IsSjisLeadByte(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Sizes come from the script: kept within what a window can show.
int PointsToPixels(int32_t points) {
    // A point is 1/72 inch. Multiplying in 64 bits before dividing avoids overflow and early
    // rounding: at 96 dpi, 150 points become 200 pixels.
    const int64_t pixels = static_cast<int64_t>(points) * platform::kLogicalDpi / 72;
    return static_cast<int>(std::clamp<int64_t>(pixels, 1, kLargestPixels));
}

void ApplyPointSizes(platform::Dialog& dialog, const InputDialogRequest& request) {
    const int width = PointsToPixels(request.dialogWidth);
    dialog.SetClientSize(width, PointsToPixels(request.dialogHeight));
    platform::PixelRect edit = kEditPlace;
    edit.width = PointsToPixels(request.editWidth);
    edit.height = PointsToPixels(request.editHeight);
    dialog.MoveControl(kEditField, edit);
    platform::PixelRect ok = kOkPlace;
    // Places the button from the right edge: at 96 dpi the gap of 20 points is 26 pixels, so a
    // width of 400 gives 400 - 70 - 26 - 1 = 303.
    ok.x = width - ok.width - PointsToPixels(kButtonGapPoints) - 1;
    ok.y = edit.y;
    ok.height = edit.height;
    dialog.MoveControl(kOkButton, ok);
}

void Refuse(const InputRefusal& refusal) {
    platform::ShowMessageBox(refusal.message, refusal.caption, platform::MessageBoxButtons::Ok,
                             platform::MessageBoxIcon::Error);
}

void OnOk(platform::Dialog& dialog, InputDialogRequest& request) {
    std::string text(platform::SjisPrefix(dialog.Text(kEditField), kInputResultLimit));
    // Stored before the check, so a refused text is in the request too until the next OK or cancel
    // replaces it.
    request.resultText = text;
    if (std::optional<InputRefusal> refusal = CheckInputText(request, text)) {
        Refuse(*refusal);
        dialog.FocusControl(kEditField);
        return;
    }
    dialog.End(0);
}

// Without a default text there is nothing to give back, so the dialog cannot be cancelled.
void OnCancel(platform::Dialog& dialog, InputDialogRequest& request) {
    if (request.defaultText.empty()) return;
    // The default goes back as it is, without passing CheckInputText.
    request.resultText = std::string(platform::SjisPrefix(request.defaultText, kInputResultLimit));
    dialog.End(0);
}

}  // namespace

InputDialogState& InputDialogs() {
    static InputDialogState state;
    return state;
}

std::optional<InputRefusal> CheckInputText(const InputDialogRequest& request, std::string_view text) {
    if (IsNumberInput(request)) {
        if (IsNumberText(text)) return std::nullopt;
        return InputRefusal{SJ("数値を入力してください。"), SJ("数値入力")};
    }
    if (text.empty()) return InputRefusal{SJ("文字列を入力してください。"), SJ("文字列入力")};
    // The length counts bytes: a maxLength of 10 has room for five full-width characters.
    if (static_cast<int64_t>(text.size()) > request.maxLength)
        return InputRefusal{SJ("文字列が長すぎます。"), SJ("文字列入力")};
    if (request.fullWidthOnly && !IsFullWidthOnly(text))
        return InputRefusal{SJ("全て全角文字で入力してください。"), SJ("文字列入力")};
    return std::nullopt;
}

void RunInputDialog() {
    InputDialogRequest& request = InputDialog();
    platform::Dialog dialog(IsNumberInput(request) ? SJ("数値入力") : SJ("文字列入力"), kClientWidth, kClientHeight);
    // resultText carries the prompt in and the answer out, so the label must be made before OK or
    // cancel overwrites it.
    dialog.AddLabel(kPromptText, kPromptPlace, platform::SjisPrefix(request.resultText, kInputResultLimit));
    dialog.AddEdit(kEditField, kEditPlace, kInputResultLimit);
    dialog.AddButton(kOkButton, kOkPlace, "OK");
    // Has to follow the adding of the controls, which it moves by their ids.
    if (request.pointSized) ApplyPointSizes(dialog, request);
    dialog.SetText(kEditField, request.defaultText);
    dialog.SetDefaultButton(kOkButton);
    dialog.FocusControl(kEditField);
    // Capturing by reference is enough, as RunModal returns before the dialog leaves scope.
    dialog.onCommand = [&](int command) {
        if (command == kOkButton) OnOk(dialog, request);
        else if (command == platform::kDialogCancel) OnCancel(dialog, request);
    };
    dialog.RunModal();
}

// Returns true for keys it has dealt with. Tab and Return set the left-click flag, so a wait that
// reads the flag ends as if clicked; fieldLeftByTab tells the two apart.
bool EditFieldKeyDown(platform::TextField& field, int virtualKey) {
    switch (virtualKey) {
        case platform::vk::Tab:
            InputDialogs().fieldLeftByTab = true;
            Clicks().leftClick = 1;
            return true;
        case platform::vk::Return: Clicks().leftClick = 1; return true;
        case platform::vk::Escape:
            // The first Escape empties the field, and only one pressed in an empty field counts as
            // a click.
            if (field.Text().empty()) Clicks().leftClick = 1;
            else field.SetText("");
            return true;
        default: return false;
    }
}

}  // namespace zent
