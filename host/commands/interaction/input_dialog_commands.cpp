// Text and numbers from the player: the edit field on the game picture and the input dialog.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/core/state/input_state.h"
#include "host/interaction/input_dialog.h"
#include "host/interaction/waits.h"
#include "platform/system/clock.h"
#include "platform/system/sjis_text.h"
#include "platform/widgets/text_field.h"
#include "platform/window/message_box.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr char kTextFieldVariableError[] = "textfield命令の第一引数は文字列変数です";
// A field larger than any screen only hides the game behind it.
constexpr int64_t kLargestFieldPixels = 4096;

struct FieldSettings {
    platform::PixelRect place;
    int fontHeight = 0;
    bool fullWidthOnly = false;
};

int ReadNextInt() {
    ExpectComma();
    return ReadIntExpr();
}

// Both edges belong to the field; edges given the wrong way round still leave a usable field.
int FieldExtent(int32_t from, int32_t to) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{to} - from + 1, 1, kLargestFieldPixels));
}

// Left, top, right, bottom, font width, font height and the double-byte flag. The field's
// characters keep the proportions of the font, so only the height sizes them.
FieldSettings ReadFieldSettings() {
    const int32_t left = ReadNextInt();
    const int32_t top = ReadNextInt();
    const int32_t right = ReadNextInt();
    const int32_t bottom = ReadNextInt();
    FieldSettings settings;
    settings.place = {left, top, FieldExtent(left, right), FieldExtent(top, bottom)};
    ReadNextInt();
    settings.fontHeight = ReadNextInt();
    settings.fullWidthOnly = ReadNextInt() != 0;
    return settings;
}

// The field asks the same of a double-byte text as the dialog does.
std::optional<InputRefusal> RefuseFieldText(std::string_view text, bool fullWidthOnly) {
    if (!fullWidthOnly || text.empty()) return std::nullopt;
    InputDialogRequest fullWidthText;
    fullWidthText.maxLength = static_cast<int32_t>(kInputResultLimit);
    fullWidthText.fullWidthOnly = true;
    return CheckInputText(fullWidthText, text);
}

// Until the player leaves the field (TAB, RETURN, ESC on an empty field, a click) with a
// text it accepts; nothing when the program ends first.
std::optional<std::string> WaitForFieldText(platform::TextField& field, bool fullWidthOnly) {
    while (!WaitInterrupted()) {
        if (!platform::ProcessOneMessage()) {
            UpdateAnimation();
            platform::SleepMs(1);
            continue;
        }
        if (platform::LastMessage().id == platform::msg::Destroy) break;
        if (!Clicks().leftClick) continue;
        Clicks().leftClick = 0;
        std::string text = field.Text();
        if (std::optional<InputRefusal> refusal = RefuseFieldText(text, fullWidthOnly)) {
            platform::ShowMessageBox(refusal->message, refusal->caption);
            field.Focus();
            continue;
        }
        return text;
    }
    return std::nullopt;
}

int CommandTextField() {
    InputDialogs().fieldLeftByTab = false;
    if (SkipBlanks() != '$') FatalScriptError(SJ("エラー"), SJ(kTextFieldVariableError));
    const int number = ReadStringDestination(kTextFieldVariableError);
    const FieldSettings settings = ReadFieldSettings();
    platform::TextField field(settings.place, settings.fontHeight, kInputResultLimit);
    field.SetText(StringValue(number));
    field.keyFilter = [&field](int key) { return EditFieldKeyDown(field, key); };
    field.Focus();
    if (std::optional<std::string> text = WaitForFieldText(field, settings.fullWidthOnly))
        StoreString(number, std::move(*text));
    return 0;
}

// Dialog width, dialog height, edit height and edit width in points, when a comma follows.
void ReadOptionalSizes(InputDialogRequest& request) {
    request.pointSized = StepOverListComma();
    if (!request.pointSized) return;
    request.dialogWidth = ReadIntExpr();
    request.dialogHeight = ReadNextInt();
    request.editHeight = ReadNextInt();
    request.editWidth = ReadNextInt();
}

// A limit below one byte would keep a dialog without Cancel open for ever; the field holds
// no more than the result can.
int32_t TextLimit(int32_t scriptLimit) {
    return std::clamp<int32_t>(scriptLimit, 1, static_cast<int32_t>(kInputResultLimit));
}

// The maximum length, the double-byte flag and the optional sizes.
void ReadTextRequest(InputDialogRequest& request) {
    request.maxLength = TextLimit(ReadNextInt());
    request.fullWidthOnly = ReadNextInt() != 0;
    ReadOptionalSizes(request);
}

std::string AskPlayer(InputDialogRequest request) {
    InputDialog() = std::move(request);
    RunInputDialog();
    return InputDialog().resultText;
}

int CommandInputStr() {
    const int number = ReadStringDestination("inputstrの第一引数は文字変数です。");
    InputDialogRequest request;
    ExpectComma();
    request.resultText = ReadStrExpr();
    ReadTextRequest(request);
    StoreString(number, AskPlayer(std::move(request)));
    return 0;
}

int CommandInput() {
    const int number = ReadStringDestination("inputの第一引数は文字変数です。");
    InputDialogRequest request;
    ExpectComma();
    request.resultText = ReadStrExpr();
    ExpectComma();
    request.defaultText = ReadStrExpr();
    ReadTextRequest(request);
    StoreString(number, AskPlayer(std::move(request)));
    return 0;
}

int CommandInputNum() {
    const int number = ReadNumberDestination("inputnumの第一引数は数字変数です。");
    InputDialogRequest request;  // number input, no default, so no Cancel
    ExpectComma();
    request.resultText = ReadStrExpr();
    ReadOptionalSizes(request);
    StoreNumber(number, LeadingInteger(AskPlayer(std::move(request))));
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"textfield", CommandTextField},
    {"inputstr", CommandInputStr},
    {"input", CommandInput},
    {"inputnum", CommandInputNum},
};

}  // namespace

void RegisterInputDialogCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
