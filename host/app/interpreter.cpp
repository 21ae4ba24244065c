#include "host/app/interpreter.h"

#include <algorithm>
#include <string>

#include "host/app/startup.h"
#include "host/bridge/lua_bridge.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/state/history_log.h"
#include "host/core/state/name_logs.h"
#include "host/graphics/text/text_measure.h"
#include "host/graphics/text/text_subroutine.h"
#include "host/interaction/text_output.h"
#include "host/interaction/traps.h"
#include "host/interaction/waits.h"
#include "host/menus/program_dialogs.h"
#include "host/saves/game_reset.h"
#include "host/saves/save_game.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"

namespace zent {
namespace {

bool IsCommandStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool AtLineStart(const ScriptCursor& s) {
    return s.position == 0 || s.At(s.position - 1) == '\n' || s.At(s.position - 1) == '\r';
}

void CallLuaWithTextOrFail(std::string_view key, const std::string& text, const char* failureMessage) {
    std::optional<std::string> function = LuaCallbackFor(key);
    if (function && !CallLuaFunctionWithString(*function, text)) FatalScriptError(SJ("エラー"), SJ(failureMessage));
}

void CallTextGosub(int32_t returnPosition) {
    CallSubroutine(returnPosition, Interpreter().text.textGosubLabel, "gosub文のせいでスタックが溢れました。");
}

bool BeginsBracketTag(const ScriptCursor& s) {
    return static_cast<unsigned char>(s.Current()) == 0x81 && static_cast<unsigned char>(s.At(s.position + 1)) == 0x79;
}

bool IsRewrittenBracketTag(const ScriptCursor& s) {
    return std::binary_search(s.rewrittenTags.begin(), s.rewrittenTags.end(), s.position);
}

// 【 】 become "[[" and "]]" in the text itself, so the tag reads like a bracketed one.
void RewriteBracketTag(ScriptCursor& s) {
    ForgetDecodedStatements();
    s.rewrittenTags.insert(std::lower_bound(s.rewrittenTags.begin(), s.rewrittenTags.end(), s.position), s.position);
    s.text[static_cast<size_t>(s.position)] = '[';
    s.text[static_cast<size_t>(s.position + 1)] = '[';
    for (int32_t i = s.position + 2; s.At(i) != '\0' && s.At(i) != '\n'; ++i) {
        if (static_cast<unsigned char>(s.At(i)) == 0x81 && static_cast<unsigned char>(s.At(i + 1)) == 0x7A) {
            s.text[static_cast<size_t>(i)] = ']';
            s.text[static_cast<size_t>(i + 1)] = ']';
            break;
        }
        if (platform::IsSjisLeadByte(static_cast<unsigned char>(s.At(i)))) ++i;
    }
}

bool IsTagStart(const ScriptCursor& s) {
    const TextModes& m = Interpreter().text;
    if (!m.tags) return false;
    if (s.Current() == '[') return s.At(s.position + 1) != '[' || IsRewrittenBracketTag(s);
    return m.bracketTags && BeginsBracketTag(s);
}

std::string TagTextAt(int32_t start) {
    const ScriptCursor& s = Script();
    std::string tag;
    for (int32_t i = start; s.At(i) != ']' && s.At(i) != '\0' && s.At(i) != '\n'; ++i) {
        if (platform::IsSjisLeadByte(static_cast<unsigned char>(s.At(i))) && s.At(i + 1) != '\0') tag += s.At(i++);
        tag += s.At(i);
    }
    return tag;
}

// A tag goes to the Lua ":tag" function, or else to the text subroutine with the position
// behind its first '[' on the stack, where `gettag` finds the tag of a "[[...]]" pair.
void HandleTag(ScriptCursor& s) {
    CarryOutPendingPageClear();
    const bool bracket = s.Current() != '[' || IsRewrittenBracketTag(s);
    if (s.Current() != '[') RewriteBracketTag(s);
    int32_t afterFirstBracket = s.position + 1;
    int32_t textStart = bracket ? s.position + 2 : afterFirstBracket;
    std::string tag = TagTextAt(textStart);
    Interpreter().currentTag = tag;
    SetHistoryTag(tag);
    Interpreter().tagJustRead = true;
    if (LuaCallbackFor(":tag")) {
        CallLuaWithTextOrFail(":tag", tag, "タグ処理コールバックでエラーになりました。");
        s.position = textStart + static_cast<int32_t>(tag.size());
        while (s.Current() == ']') ++s.position;
        return;
    }
    CallTextGosub(afterFirstBracket);
}

void AppendNumber(std::string& out, int32_t value) {
    out += Interpreter().text.halfWidthText ? std::to_string(value) : FullWidthNumber(value);
}

// The text line path; returns false when the line was handed to the text subroutine instead.
bool HandleTextLine(bool defineMode) {
    ScriptCursor& s = Script();
    InterpreterState& state = Interpreter();
    CarryOutPendingPageClear();
    if (state.text.tags && AtLineStart(s) && !state.tagJustRead) {
        if (LuaCallbackFor(":tag")) {
            CallLuaWithTextOrFail(":tag", "", "タグ処理コールバックでエラーになりました。");
        } else {
            // The line counts as carrying an empty tag, or the return would call again forever.
            SetHistoryTag("");
            state.tagJustRead = true;
            CallTextGosub(s.position);
            return false;
        }
    }
    if (AtLineStart(s) && !state.tagJustRead) SetHistoryTag("");
    state.tagJustRead = false;
    if (defineMode) FatalScriptError(SJ("定義ブロックエラー"), SJ("*defineブロックには、表示文はおけません。"));
    if (std::optional<std::string> text0 = LuaCallbackFor(":text0")) {
        int32_t end = s.position;
        while (s.At(end) != '\n' && s.At(end) != '\0') ++end;
        std::string line(s.Data() + s.position, static_cast<size_t>(end - s.position));
        s.position = s.At(end) == '\n' ? end + 1 : end;
        CallLuaWithTextOrFail(":text0", line, "text0のコールバックでエラーが発生しました。");
        return true;
    }
    std::string line = CollectTextLine();
    if (LuaCallbackFor(":text")) CallLuaWithTextOrFail(":text", line, "textのコールバックでエラーが発生しました。");
    else PutText(line);
    return true;
}

void ReachedEndOfText() {
    if (Script().luaOnly) {
        platform::ShowMessageBox(SJ("LuaのZTCOM_main関数が終了してしまいました。"), SJ("エラー"));
        platform::EndProgram(-1);
    }
    FatalScriptError(SJ("スクリプトエラー"), SJ("ファイルの終端に達しました。"));
}

bool IsSeparator(char c) { return c == '\n' || c == ' ' || c == '\t' || c == ':' || c == '~'; }

// Marks the position read, and leaves read-only skipping where it was not read before.
void NoteReading(const ScriptCursor& s, InterpreterState& state) {
    if (state.readSkip && !IsPositionRead(s.position)) state.skipMode = false;
    MarkPositionRead(s.position);
}

// Steps over line ends, blanks and separators to what follows them, each position noted as
// read; returns the character there. A step takes them together with the statement behind
// them: nothing between them can change what the checks at the top of a step find, and a
// line costs one step instead of two.
char ReadUpToStatement(ScriptCursor& s, InterpreterState& state) {
    while (true) {
        NoteReading(s, state);
        s.statementStart = s.position;
        const char c = s.Current();
        if (!IsSeparator(c)) return c;
        ++s.position;
    }
}

// A step to a recorded statement notes every position up to it as read, as reading them does;
// without read flags and read-only skipping that changes nothing.
void NoteReadingUpTo(ScriptCursor& s, InterpreterState& state, int32_t statement) {
    if (state.readSkip || !state.readFlags.empty()) {
        for (; s.position < statement; ++s.position) NoteReading(s, state);
        NoteReading(s, state);
    }
    s.position = statement;
    s.statementStart = statement;
}

// After a command: false when the loop must return.
bool ContinuesAfterCommand(const ScriptCursor& s, bool defineMode) {
    DispatcherState& dispatcher = Dispatcher();
    if (defineMode && s.leaveDefinition) return false;
    if (dispatcher.returnRequested) {
        dispatcher.returnRequested = false;
        return false;
    }
    return true;
}

// The checks at the top of every step, before anything is read.
void ServeStepRequests() {
    DispatcherState& dispatcher = Dispatcher();
    platform::ServiceEndSignal();  // a script that never waits still ends on a signal
    if (dispatcher.resetRequested) {
        dispatcher.resetRequested = false;
        ResetGame();
    }
    RunResetChosenFromMenu();  // chosen during a text wait, which ended the text
    ServeTraps();
}

// The rest of a step behind the save point of the statement at `statement`, which begins with
// `c`. A save point's Lua callback may move the read position: the step goes on from there,
// and only a command found where the step found it is recorded.
bool StepBehindSavePoint(ScriptCursor& s, char c, int32_t stepStart, int32_t statement, bool defineMode) {
    InterpreterState& state = Interpreter();
    if (IsTagStart(s)) {
        NoteSceneChange();
        HandleTag(s);
        return true;
    }
    if (c == '>' && state.text.halfWidthText) ++s.position;
    else if (IsCommandStart(c)) {
        RunCommandStatement(stepStart, statement, defineMode);
        PauseForStepExecution();
        return ContinuesAfterCommand(s, defineMode);
    }
    NoteSceneChange();
    if (HandleTextLine(defineMode) && state.text.resetAfterText) ResetGame();
    return true;
}

// A command statement run before: what its first pass found between the separators and the
// command is the same, as the text is: a letter begins a statement, no tag and no text line.
bool StepRecorded(ScriptCursor& s, RecordedStatement& recorded, int32_t stepStart, bool defineMode) {
    NoteReadingUpTo(s, Interpreter(), recorded.statement);
    if (recorded.lineStart) TakeLineSavePoint(defineMode);
    if (s.position != recorded.statement)
        return StepBehindSavePoint(s, s.At(recorded.statement), stepStart, recorded.statement, defineMode);
    RunRecordedCommand(recorded, defineMode);
    PauseForStepExecution();
    return ContinuesAfterCommand(s, defineMode);
}

// One step at the read position; false when the loop must return.
bool Step(bool defineMode) {
    ScriptCursor& s = Script();
    ServeStepRequests();
    const int32_t stepStart = s.position;
    if (RecordedStatement* recorded = FindRecordedStatement(stepStart)) return StepRecorded(s, *recorded, stepStart, defineMode);
    const char c = ReadUpToStatement(s, Interpreter());
    switch (c) {
        case '\0': ReachedEndOfText(); return false;
        case '*': RecordLabel(ReadLabel()); return true;  // the log keeps names in its own case form
        case ';':
            while (s.Current() != '\n' && s.Current() != '\0') ++s.position;
            return true;
        default: break;
    }
    const int32_t statement = s.position;
    TakeDueSavePoint(defineMode);  // only where a statement begins
    return StepBehindSavePoint(s, c, stepStart, statement, defineMode);
}

}  // namespace

std::string CollectTextLine() {
    ScriptCursor& s = Script();
    const TextModes& modes = Interpreter().text;
    std::string out;
    bool inBraces = false;
    while (true) {
        unsigned char c = static_cast<unsigned char>(s.Current());
        if (c == '\0') break;
        if (platform::IsSjisLeadByte(c) && s.At(s.position + 1) != '\0') {
            out += s.text[static_cast<size_t>(s.position++)];
            out += s.text[static_cast<size_t>(s.position++)];
            continue;
        }
        if (c == '\n') {
            ++s.position;
            if (modes.linePage) {
                out += RowFillingSpaces(out);
                continue;
            }
            if (modes.endOfLineAsPage) out += '\\';
            else if (modes.endOfLineAsClick) out += TextEndsOnLastRow(out) ? '\\' : '@';
            break;
        }
        bool escaped = !out.empty() && out.back() == '!';
        if (c == '{' || c == '}') inBraces = c == '{';
        if (!inBraces && !escaped && c == '$') {
            out += ReadStrExpr();
            continue;
        }
        if (!inBraces && !escaped && (c == '%' || (c == '?' && !modes.halfWidthText))) {
            AppendNumber(out, ReadIntTerm());
            continue;
        }
        out += static_cast<char>(c);
        ++s.position;
        if ((c == '@' || c == '\\') && (modes.statementEnd || modes.linePage)) break;
    }
    return out;
}

void ExecuteScript(bool defineMode) {
    ScriptCursor& s = Script();
    if (defineMode) {
        JumpToLabel("define");
        ClearTrapLabels();
        s.leaveDefinition = false;
        Interpreter().readFlags.clear();  // `kidokuskip` sets the bitmap up again
    }
    SkipBlanks();
    while (!Engine().restart && Step(defineMode)) {
    }
}

}  // namespace zent
