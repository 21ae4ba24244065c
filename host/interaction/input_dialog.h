#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class TextField;
}

namespace zent {

// The dialog's result buffer holds 256 bytes with its terminating byte: 255 of text.
constexpr size_t kInputResultLimit = 255;

// What a command that asks the player for a number or a text fills in before the dialog opens.
struct InputDialogRequest {
    int32_t maxLength = -1;     // -1: number input; else the longest text accepted, in bytes
    bool fullWidthOnly = false; // text input of two-byte characters only
    std::string defaultText;    // shown at the start and given back by Cancel; empty: no Cancel
    std::string resultText;     // the prompt going in, the entered text coming out
    bool pointSized = false;    // the four sizes below, in points, replace the dialog's own
    int32_t dialogWidth = 0;
    int32_t dialogHeight = 0;
    int32_t editHeight = 0;
    int32_t editWidth = 0;
};

struct InputDialogState {
    InputDialogRequest request;
    bool fieldLeftByTab = false;  // the script's edit field was left with TAB
};

InputDialogState& InputDialogs();
inline InputDialogRequest& InputDialog() { return InputDialogs().request; }

// Why the dialog turns `text` back (code page 932 message and caption), or nothing.
struct InputRefusal {
    std::string message;
    std::string caption;
};
std::optional<InputRefusal> CheckInputText(const InputDialogRequest& request, std::string_view text);

// Runs the modal input dialog over the main window with the current request; on return the
// request's result text holds what the player entered (or the default text after Cancel).
void RunInputDialog();

// A key-down in the script's edit field: TAB, RETURN and ESC become clicks for the waits
// (ESC first empties a field that holds text); true when the key was taken.
bool EditFieldKeyDown(platform::TextField& field, int virtualKey);

}  // namespace zent
