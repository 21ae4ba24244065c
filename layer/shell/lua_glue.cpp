/*
 * Builds Lua source as plain strings and hands it to the bridge's doString. The builders have no
 * side effects; the runners share one record holding a working flag and a locked queue. RunLuaNow
 * ignores the flag, while RunLuaDeferrable queues its text as long as the flag is set. Clearing
 * the flag runs nothing by itself, so queued texts wait until RunDeferredLua is called.
 */
#include "layer/shell/lua_glue.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "layer/shell/plugin_bindings.h"
#include "platform/system/sjis_text.h"

namespace zent::morrow {
namespace {

struct DeferredLua {
    // Atomic because it is read and written without taking the lock, which guards the queue alone.
    std::atomic<bool> working{false};
    std::mutex lock;  // the worker appends while the main thread may drain
    std::deque<std::string> queue;
};

DeferredLua& DeferredLuaRecord() {
    static DeferredLua record;
    return record;
}

void RunLuaText(const std::string& text) {
    // Without a bound doString the text is dropped silently.
    const auto doString = Bindings().doString;
    if (doString != nullptr) doString(text.c_str());  // Lua errors are the bridge's to report
}

std::string Number(int32_t n) { return std::to_string(n); }

// "if(ZTZTsprite and ZTZTsprite[n])then ", the guard every mirror text starts with.
std::string MirrorGuard(int32_t sprite) { return "if(ZTZTsprite and ZTZTsprite[" + Number(sprite) + "])then "; }

// The line break ends the Lua comment; without it the guard and assignment that follow would be
// commented out too.
std::string InternalComment(char letter) { return SJ("--ZTMorrow内部処理") + letter + "\n"; }

// Appends a long-string literal to the mirror; this form needs the field to be a string.
std::string AppendLiteralToMirror(int32_t sprite, std::string_view literal) {
    // The ';' added after the literal keeps entries apart: appending "b" to "a;" leaves "a;b;".
    const std::string entry = "ZTZTsprite[ " + Number(sprite) + " ].effect";
    return MirrorGuard(sprite) + entry + "=" + entry + "..[=======[" + std::string(literal) + "]=======]..';'; end";
}

// Appends a quoted piece to the mirror, treating a missing field as empty.
std::string AppendQuotedToMirror(int32_t sprite, std::string_view quotedPiece) {
    // The piece goes between single quotes unescaped, so it must hold no quote or backslash. No
    // ';' is added here, because a target prefix has to stand directly before the command it
    // belongs to.
    const std::string n = Number(sprite);
    return MirrorGuard(sprite) + "ZTZTsprite[" + n + "].effect=(ZTZTsprite[" + n + "].effect or '')..'" +
           std::string(quotedPiece) + "' end";
}

// Only the head and the caption go through SJ; the detail is joined as it is and must already be
// in the encoding the bridge expects.
std::string AlertText(std::string_view headUtf8, std::string_view detail) {
    return "alert([======[" + SJ(headUtf8) + "\n--------------------\n" + std::string(detail) + "]======],[[" +
           SJ("ZTMorrow内部エラー") + "]])";
}

}  // namespace

int32_t StrengthPercent(float strength) { return static_cast<int32_t>(strength * 100.0f); }

// Resets to '' and not to nil, because AppendLiteralToMirror concatenates onto the field and needs
// a string there.
std::string ClearMirrorText(MirrorReset which, int32_t sprite) {
    const char letter = which == MirrorReset::kFirstSpritePrefix ? 'A' : 'B';
    return InternalComment(letter) + MirrorGuard(sprite) + "ZTZTsprite[" + Number(sprite) + "].effect=''" + " end";
}

std::string AppendCommandText(int32_t sprite, std::string_view command) {
    return InternalComment('C') + AppendLiteralToMirror(sprite, command);
}

std::string AppendTargetText(int32_t sprite, int32_t cell) {
    // Cell 0 is a real cell: sprite 3 with cell 0 gives "[3,0]", with cell -1 "[3]".
    const std::string cellPart = cell >= 0 ? "," + Number(cell) : "";
    return InternalComment('D') + AppendQuotedToMirror(sprite, "[" + Number(sprite) + cellPart + "]");
}

std::string AppendAreaInitText(int32_t sprite) { return AppendQuotedToMirror(sprite, "areainit;"); }

std::string AppendSaveText(int32_t sprite, std::string_view name, std::string_view args) {
    return AppendLiteralToMirror(sprite, std::string(name) + "@" + std::string(args));
}

std::string AppendAppliedEffectText(int32_t sprite, std::string_view name, float strength, std::string_view args) {
    const std::string n = Number(sprite);
    // Strength 0.5 is written as "(50)", followed directly by the arguments and a closing ';', a
    // form ParseItem can read again.
    return MirrorGuard(sprite) + "ZTZTsprite[" + n + " ].effect=(ZTZTsprite[" + n + "].effect or '')..'" +
           std::string(name) + "(" + Number(StrengthPercent(strength)) + ")'..[======[" + std::string(args) +
           "]======]..';' end";
}

std::string RedrawSpriteText(int32_t sprite) {
    const std::string n = Number(sprite);
    return "local lx,ly=ZTSpGetPos(" + n + ") local w,h=ZTSpGetInfo(" + n + ") ZTInvalidate(lx,ly,lx+w,ly+h)";
}

std::string RecreateSpriteText(int32_t sprite, int32_t cells, int32_t width, int32_t height, bool withMask) {
    // Sprite 3 with 4 cells, 200 x 100 and a mask gives ZTSpLoad(3,':a/4;>200,100,#ffffff');
    return "ZTSpLoad(" + Number(sprite) + (withMask ? ",':a/" : ",':c/") + Number(cells) + ";>" + Number(width) + "," +
           Number(height) + ",#ffffff');";
}

std::string HideSpriteText(int32_t sprite) { return "ZTSpVisible(" + Number(sprite) + ",false);"; }

std::string MoveSpriteText(int32_t sprite, int32_t x, int32_t y, int32_t alpha) {
    return "ZTSpMove(" + Number(sprite) + "," + Number(x) + "," + Number(y) + "," + Number(alpha) + ");";
}

std::string ParseErrorText(std::string_view message) {
    return AlertText("命令解析中に内部エラーが発生しました。\n渡した文字列を確認してください。", message);
}

std::string SpriteErrorText(std::string_view name, float strength, std::string_view args) {
    const std::string detail = std::string(name) + "(" + Number(StrengthPercent(strength)) + ")" + std::string(args);
    return AlertText("スプライトへの命令を個別処理中に内部エラーが発生しました。\n引数を確認してください。", detail);
}

void RunLuaNow(const std::string& text) { RunLuaText(text); }

void RunLuaDeferrable(std::string text) {
    DeferredLua& deferred = DeferredLuaRecord();
    if (deferred.working.load()) {
        std::lock_guard<std::mutex> hold(deferred.lock);
        deferred.queue.push_back(std::move(text));
        return;
    }
    RunLuaText(text);
}

void SetStreamWorking(bool working) { DeferredLuaRecord().working.store(working); }

bool IsStreamWorking() { return DeferredLuaRecord().working.load(); }

void RunDeferredLua() {
    DeferredLua& deferred = DeferredLuaRecord();
    for (;;) {
        std::optional<std::string> next;
        {
            std::lock_guard<std::mutex> hold(deferred.lock);
            if (deferred.queue.empty()) return;
            // Moved out before pop_front, which destroys the queue's element.
            next = std::move(deferred.queue.front());
            deferred.queue.pop_front();
        }
        RunLuaText(*next);  // outside the lock: the text may call back into the plug-in
    }
}

}  // namespace zent::morrow
