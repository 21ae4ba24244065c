// Lua functions that move the read position, run single commands and system actions, and
// wait for the player.
#include "host/bridge/lua_api_support.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/script_text.h"
#include "host/graphics/layer_plugins.h"
#include "host/interaction/waits.h"
#include "host/saves/save_game.h"
#include "include/zent/host_exports.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr size_t kMaxExecText = 1500;

// Does not return, so callers test a condition and go on without a return of their own. The
// message is written in UTF-8 and goes through SJ like the title.
[[noreturn]] void StackError(const char* utf8Message) { FatalScriptError(SJ("スタックエラー"), SJ(utf8Message)); }

// The label is written with a leading marker ("*start"), which is passed over unread.
std::string LabelAfterMarker(const std::string& text) {
    // Without this, substr(1) on an empty string would throw std::out_of_range.
    if (text.empty()) return text;
    // A two-byte first character goes as a whole, so no stray trail byte heads the label. The
    // marker is not compared with anything: "*start" gives "start", but "start" gives "tart".
    const size_t width = platform::IsSjisLeadByte(static_cast<unsigned char>(text[0])) && text.size() > 1 ? 2 : 1;
    return text.substr(width);
}

int ZTGoto(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZTGoto", "ZTGoto(labelstr)");
    JumpToLabel(LabelAfterMarker(LuaStringArgument(L, 1)));
    return ReturnNothing(L);
}

int ZTGosub(LuaStateHandle L) {
    constexpr const char* kOverflow = "ZTGosubのせいでスタックが溢れました。";
    // Tested before the arguments, so a full stack is what gets reported even when the label
    // argument is wrong too.
    if (Calls().depth >= kCallStackSize) StackError(kOverflow);
    CheckLuaArguments(L, {LuaArg::String}, "ZTGosub", "ZTGosub(labelstr)");
    CallSubroutine(Script().position, LabelAfterMarker(LuaStringArgument(L, 1)), kOverflow);
    return ReturnNothing(L);
}

int ZTReturn(LuaStateHandle L) {
    constexpr const char* kMismatch = "returnとgosub文が正しく対応していません。";
    CallStack& calls = Calls();
    if (calls.depth <= 0) StackError(kMismatch);
    // The top entry is only read here; depth drops once both checks below have passed. With depth
    // 3, entry 2 is the target and depth becomes 2.
    const int32_t position = calls.entries[static_cast<size_t>(calls.depth - 1)];
    if (position < 0)
        StackError("おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。");
    if (position > Script().length) StackError(kMismatch);  // a stack restored from an old save
    // Compares the depth after the pop: with textSubroutineDepth 2, the return from 3 to 2 clears
    // the flag, while one from 4 to 3 leaves it set.
    if (--calls.depth == calls.textSubroutineDepth) calls.inTextSubroutine = false;
    calls.changedSinceSavePoint = true;
    Script().position = position;
    return ReturnNothing(L);
}

int ZTExec(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZTExec", "ZTExec(script) scriptには一命令だけ与えてください。");
    const std::string command = LuaStringArgument(L, 1);
    // The size is in bytes, so a two-byte character counts twice; exactly 1500 still passes.
    if (command.size() > kMaxExecText) RaiseLuaError(L, SJ("ZTExecに与える文字列が長すぎます。"));
    // The start position is set just for the length of the call; -1 is put back afterwards.
    SetZtExecCommandStart(Script().appendLimit);
    ZentExecWord(command.c_str());
    SetZtExecCommandStart(-1);
    return ReturnNothing(L);
}

int ZTSystemCall(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String}, "ZTSystemCall", "ZTSystemCall(str)");
    ZentSystemCall(LuaStringArgument(L, 1).c_str());
    return ReturnNothing(L);
}

int ZTSavePoint(LuaStateHandle L) {
    NoteSceneChange();  // the Lua code before it may have changed anything
    MarkSavePoint();
    return ReturnNothing(L);
}

int ZTEnd(LuaStateHandle) {
    // The Finalize hooks have to run first: control is not expected back from EndWithWindow, which
    // is also why no value is returned here.
    FinalizeLayerPlugins();
    EndWithWindow(0);
}

// The right click opens nothing while Lua waits; a reset chosen during the wait runs after it.
int ZTClick(LuaStateHandle L) {
    SystemMenuState& menu = SystemMenu();
    const int32_t rightClickMode = menu.rightClickMode;
    menu.rightClickMode = kRightClickNothing;
    WaitClick();
    // Put back before FinishMenuWait, so a reset run there finds the script's own mode and not the
    // temporary one.
    menu.rightClickMode = rightClickMode;
    FinishMenuWait();
    return ReturnNothing(L);
}

constexpr LuaFunctionRow kRows[] = {
    {"ZTSavePoint", LuaEntry<ZTSavePoint>}, {"ZTExec", LuaEntry<ZTExec>},     {"ZTGoto", LuaEntry<ZTGoto>},
    {"ZTGosub", LuaEntry<ZTGosub>},         {"ZTReturn", LuaEntry<ZTReturn>}, {"ZTSystemCall", LuaEntry<ZTSystemCall>},
    {"ZTEnd", LuaEntry<ZTEnd>},             {"ZTClick", LuaEntry<ZTClick>},
};

}  // namespace

std::span<const LuaFunctionRow> LuaFlowFunctions() { return kRows; }

}  // namespace zent
