// Window, script, system-action and input exports for plug-ins.
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/state/input_state.h"
#include "host/core/state/menu_commands.h"
#include "host/graphics/layer_plugins.h"
#include "host/interaction/button_input.h"
#include "host/interaction/key_names.h"
#include "host/menus/system_menu.h"
#include "host/menus/window_menu.h"
#include "host/saves/game_reset.h"
#include "include/zent/host_exports.h"
#include "platform/system/end_signals.h"
#include "platform/system/sjis_text.h"
#include "platform/window/window.h"

namespace zent {
namespace {

// Bytes of the area behind the script text that a command may fill, its NUL included; one
// more NUL always follows it, so a reader that looks one byte ahead stays in the buffer.
constexpr size_t kCommandAreaBytes = 1536;
// Key names are compared on their first 63 bytes, like the fixed buffer they were read into.
constexpr size_t kKeyNameBytes = 63;

char* CommandArea(ScriptCursor& s) { return s.text.data() + s.appendLimit; }

bool CommandAreaFits(const ScriptCursor& s, size_t textBytes) {
    return s.appendLimit >= 0 && s.text.size() >= static_cast<size_t>(s.appendLimit) + kCommandAreaBytes + 1 &&
           textBytes < kCommandAreaBytes;
}

// Runs the command in the area and leaves the read position where the script continues: back
// at the caller unless the command jumped into the script.
int DispatchFromCommandArea(ScriptCursor& s) {
    const int32_t callerPosition = s.position;
    const int32_t outerCaller = s.execCallerPosition;
    s.execCallerPosition = outerCaller >= 0 ? outerCaller : callerPosition;
    s.position = s.appendLimit;
    const int result = DispatchCommand(ReadToken(), Engine().definitionMode);
    if (s.position >= s.appendLimit) s.position = callerPosition;
    s.execCallerPosition = outerCaller;
    return result;
}

void EndFromPlugin() {
    FinalizeLayerPlugins();
    EndWithWindow(0);
}

void SwitchSkipAndAutoOff() {
    Interpreter().skipMode = false;
    Input().autoMode = false;
}

struct SystemCallRow {
    std::string_view word;
    void (*action)();
};

constexpr SystemCallRow kSystemCalls[] = {
    {"close", [] { platform::SendToMainWindow({platform::msg::Close, 0, 0}); }},
    {"end", EndFromPlugin},
    {"reset", ResetGame},
    {"full", [] { SendMenuCommand(menu_command::FullScreen); }},
    {"window", [] { SendMenuCommand(menu_command::Windowed); }},
    {"automode", [] { SendMenuCommand(menu_command::Auto); }},
    {"skip", [] { ExecSystemMenu(menu_action::Skip); }},
    {"skipoff", SwitchSkipAndAutoOff},
};

}  // namespace
}  // namespace zent

using namespace zent;

extern "C" void ZentGetWindowSize(int* width, int* height) {
    if (width) *width = Screen().width;
    if (height) *height = Screen().height;
}

extern "C" int ZentDoEvents() {
    platform::ProcessOneMessage();
    return Input().ending ? 1 : 0;
}

extern "C" int ZentEndAsked() { return platform::EndAsked() ? 1 : 0; }

extern "C" int ZentExecWord(const char* commandText) {
    if (!commandText) return 0;
    ScriptCursor& s = Script();
    const size_t bytes = std::strlen(commandText);
    if (!CommandAreaFits(s, bytes)) FatalScriptError(SJ("エラー"), SJ("ZentExecWordに与える命令が長すぎます。"));
    // A command may run a plug-in that runs a command in turn: the outer one's text comes back.
    const std::string outerArea(CommandArea(s), kCommandAreaBytes);
    std::memcpy(CommandArea(s), commandText, bytes + 1);
    const int result = DispatchFromCommandArea(s);
    outerArea.copy(CommandArea(s), kCommandAreaBytes);
    return result;
}

extern "C" void ZentSystemCall(const char* word) {
    const std::string_view wanted = word ? word : "";
    for (const SystemCallRow& row : kSystemCalls) {
        if (row.word == wanted) {
            row.action();
            return;
        }
    }
    FatalScriptError(SJ("エラー"), SJ("システムコールの文字列が不正です。"));
}

extern "C" int ZentGetKey(const char* keyName) {
    if (!keyName) return 0;
    const int key = VirtualKeyOfScriptName(std::string_view(keyName, strnlen(keyName, kKeyNameBytes)));
    if (key == 0 || !platform::IsMainWindowForeground()) return 0;
    return IsKeyDown(key) ? 1 : 0;
}

extern "C" void ZentGetMouse(int* x, int* y) {
    int px = -1, py = -1;
    platform::PointerPosition(px, py);
    // Both far edges count as inside, as plug-ins were written against.
    const bool inside = px >= 0 && px <= Screen().width && py >= 0 && py <= Screen().height;
    if (!inside || !platform::IsMainWindowForeground()) px = py = -1;
    if (x) *x = px;
    if (y) *y = py;
}
