#include "fennick/text_field_input.h"

#include <algorithm>

#include "fennick/lua_calls.h"
#include "fennick/plugin_state.h"
#include "platform/system/clock.h"
#include "platform/widgets/text_field.h"
#include "platform/window/messages.h"

namespace fennick {
namespace {

constexpr size_t kLongestText = 15999 - 1;  // the NUL of the text read back is not a byte here
constexpr int kFallbackFontWidth = 13;
constexpr int kOpen = 1;
constexpr int kEndedByEnter = 0;
constexpr int kEndedByTab = -1;
constexpr int kEndedByEscape = -2;
constexpr uint32_t kPumpPauseMs = 1;

// Enter, Tab and Escape end the input; every other key belongs to the field. Several lines
// take Enter and Tab themselves: Shift+Enter ends them.
bool EndKey(int virtualKey, bool multiLine) {
    int& state = State().textFieldState;
    switch (virtualKey) {
        case platform::vk::Return:
            if (multiLine && platform::AsyncKeyState(platform::vk::Shift) == 0) return false;
            state = kEndedByEnter;
            return true;
        case platform::vk::Tab:
            if (multiLine) return false;
            state = kEndedByTab;
            return true;
        case platform::vk::Escape: state = kEndedByEscape; return true;
        default: return false;
    }
}

// Scripts write and read line breaks as CR LF; the field holds LF alone.
std::string WithLineBreaks(const std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, from.size(), from) == 0) {
            out += to;
            at += from.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

int KeptFontHeight(const UtilityPluginState& s) {
    return std::max(1, static_cast<int>(s.textFieldFontHeight / s.scale));
}

// True when the host asked to quit, which ends the input like Enter.
bool PumpOnce() {
    const UtilityPluginState& s = State();
    if (s.zentDoEvents && s.zentDoEvents() != 0) return true;
    platform::SleepMs(kPumpPauseMs);  // the host's step does not wait for input itself
    return false;
}

TextFieldRequest ReadRequest(const LuaCall& call) {
    TextFieldRequest r;
    const auto integer = [&call](int number, int fallback) { return call.Given(number) ? call.Integer(number) : fallback; };
    if (call.Given(1)) r.text = call.Text(1);
    r.x = integer(2, r.x);
    r.y = integer(3, r.y);
    r.width = integer(4, r.width);
    r.height = integer(5, r.height);
    r.fontWidth = integer(6, r.fontWidth);
    r.fontHeight = integer(7, r.fontHeight);
    r.lines = integer(9, r.lines);
    r.inputMethod = integer(10, r.inputMethod);
    r.keepFont = call.Given(11) && call.Boolean(11);
    return r;
}

void LuaTextField(LuaCall& call) {
    const TextFieldResult result = RunTextField(SaneTextFieldRequest(ReadRequest(call)));
    call.PushText(result.text);
    call.PushInteger(result.endCode);
}

}  // namespace

TextFieldRequest SaneTextFieldRequest(TextFieldRequest r) {
    if (r.fontWidth == 0) r.fontWidth = r.fontHeight != 0 ? r.fontHeight : kFallbackFontWidth;
    if (r.fontHeight == 0) r.fontHeight = 2 * r.fontWidth;
    r.height = std::max(r.height, r.fontHeight);
    r.width = std::max(r.width, 0);
    return r;
}

int TextFieldEndCode(int textFieldState) {
    if (textFieldState == kEndedByTab) return 1;
    if (textFieldState == kEndedByEscape) return -1;
    return 0;
}

void UpdateTextFieldFont(const UtilityPluginState& s) {
    if (s.openTextField && s.textFieldKeepFont) s.openTextField->SetFontHeight(KeptFontHeight(s));
}

TextFieldResult RunTextField(const TextFieldRequest& request) {
    UtilityPluginState& s = State();
    TextFieldResult result;
    const bool multiLine = request.lines != 0;
    const bool inputMethodWas = platform::InputMethodOn();
    if (request.inputMethod == 1 || request.inputMethod == 2) platform::SetInputMethodOn(request.inputMethod == 1);
    {
        platform::TextField field({request.x, request.y, request.width, request.height}, request.fontHeight,
                                  kLongestText, multiLine);
        field.SetText(multiLine ? WithLineBreaks(request.text, "\r\n", "\n") : request.text);
        field.keyFilter = [multiLine](int key) { return EndKey(key, multiLine); };
        s.textField = {request.x, request.y, request.width, request.height};
        s.textFieldKeepFont = request.keepFont;
        s.textFieldFontHeight = request.fontHeight;
        s.openTextField = &field;
        UpdateTextFieldFont(s);
        s.textFieldState = kOpen;
        field.Focus();
        // `endwindow`, a key or a click may end the input while a message is handled; the
        // program's end unwinds from the pump.
        struct Closing {
            UtilityPluginState& s;
            ~Closing() { s.openTextField = nullptr; }
        } closing{s};
        while (s.textFieldState > 0 && !PumpOnce()) {
        }
        result.text = multiLine ? WithLineBreaks(field.Text(), "\n", "\r\n") : field.Text();
    }
    platform::SetInputMethodOn(inputMethodWas);
    result.endCode = TextFieldEndCode(s.textFieldState);
    if (s.textFieldState > 0) s.textFieldState = kEndedByEnter;
    if (s.zentRefreshWindow) s.zentRefreshWindow();
    return result;
}

}  // namespace fennick

extern "C" __attribute__((visibility("default"))) int textfield(LuaStateHandle L) {
    return fennick::CallFromLua(L, fennick::LuaTextField);
}
