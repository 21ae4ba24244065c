// Jumps, subroutine calls and returns, counted loops and conditional lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/state/name_logs.h"
#include "host/interaction/text_output.h"
#include "host/saves/save_game.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

#include "host/core/script/variables.h"

namespace zent {
namespace {

// A loop takes four stack entries: variable, end, step and the negated script position of its
// body.
constexpr int32_t kForFrameSize = 4;

[[noreturn]] void Fatal(const char* utf8Caption, const char* utf8Message) {
    FatalScriptError(SJ(utf8Caption), SJ(utf8Message));
}

[[noreturn]] void StackError(const char* utf8Message) { Fatal("スタックエラー", utf8Message); }

// Scanning loops add this to their position, so past the end of the script it is 1 rather than 0,
// which would leave them standing still.
int32_t CharWidthAt(int32_t position) {
    if (position >= Script().length) return 1;
    std::string_view text(Script().Data(), static_cast<size_t>(Script().length));
    return static_cast<int32_t>(platform::SjisCharWidth(text, static_cast<size_t>(position)));
}

// --- The call stack ---

size_t Slot(int32_t index) { return static_cast<size_t>(index); }

// Needs a stack that is not empty; the callers test the depth first.
int32_t TopEntry() { return Calls().entries[Slot(Calls().depth - 1)]; }

// Does not test for room: `gosub` and `for` do that before they push. The flag records that the
// stack differs from the last save point, so whatever changes the stack here sets it.
void Push(int32_t entry) {
    CallStack& calls = Calls();
    calls.entries[Slot(calls.depth++)] = entry;
    calls.changedSinceSavePoint = true;
}

// The sign of the top entry tells the two kinds apart. A loop whose body starts at 120 has -120 on
// top, a subroutine returning to 120 has 120. A loop position cannot be 0, because the `for`
// itself stands before it.
bool ForFrameOnTop() { return Calls().depth >= kForFrameSize && TopEntry() < 0; }

bool ReturnPositionOnTop() { return Calls().depth > 0 && TopEntry() >= 0; }

void DropForFrame() {
    CallStack& calls = Calls();
    calls.depth -= kForFrameSize;
    calls.changedSinceSavePoint = true;
}

// The caller makes sure that a return position is on top.
int32_t PopReturnPosition() {
    CallStack& calls = Calls();
    int32_t position = calls.entries[Slot(--calls.depth)];
    calls.changedSinceSavePoint = true;
    // Once the depth is back at the recorded one, the text subroutine has been left. This happens
    // for every way out, as `return` with or without a label and `noreturn` all pop through here.
    if (calls.depth == calls.textSubroutineDepth) calls.inTextSubroutine = false;
    return position;
}

// Stack entries come back from saved games too, so a position is checked before it is used.
void MoveToStackPosition(int64_t position, const char* utf8Mismatch) {
    // The length itself is allowed, since a call may be the last thing in the script. The 64-bit
    // parameter lets `next` negate any stack entry without overflow.
    if (position < 0 || position > Script().length) StackError(utf8Mismatch);
    Script().position = static_cast<int32_t>(position);
}

// Leaving a subroutine by a label or without returning abandons the loops opened inside it:
// their whole frames go, then the return position under them.
void DropSubroutineEntry(const char* utf8Mismatch) {
    while (ForFrameOnTop()) DropForFrame();
    // With the loops gone, only a return position may be on top; an empty stack means there was no
    // matching call.
    if (!ReturnPositionOnTop()) StackError(utf8Mismatch);
    PopReturnPosition();
}

// A right-click subroutine interrupted a text wait: showing its wait mark again restarts it.
void ResumeInterruptedWait() {
    CallStack& calls = Calls();
    if (!calls.rightClickReturnPending) return;
    // Cleared before the mark is shown, so one return restarts the wait once.
    calls.rightClickReturnPending = 0;
    NoteSceneChange();
    // Kind 0 is the wait marked `@` and kind 1 the one marked with a backslash; for any other kind
    // nothing is shown.
    if (calls.interruptedWaitKind == 0) PutText("@");
    else if (calls.interruptedWaitKind == 1) PutText("\\");
}

// --- Jumps ---

int CommandGoto() {
    JumpToLabel(ReadLabel());
    return 0;
}

// Counts labels from 0: `tablegoto 2,*a,*b,*c` reads past *a and *b and jumps to *c. A negative
// number skips nothing and takes the first label. A number beyond the list stops at ExpectComma,
// as no comma follows the last label.
int CommandTableGoto() {
    int32_t choice = ReadIntExpr();
    ExpectComma();
    for (int32_t skipped = 0; skipped < choice; ++skipped) {
        ReadLabel();
        ExpectComma();
    }
    JumpToLabel(ReadLabel());
    return 0;
}

[[noreturn]] void SkipLeftScript() { Fatal("構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"); }

// Passes as many line feeds as asked, so `skip 1` lands at the start of the next line. Looking
// byte by byte is enough here, because a line feed cannot be the second byte of a Shift_JIS
// character.
void SkipLinesForward(int32_t lines) {
    const ScriptCursor& s = Script();
    int32_t p = s.position;
    for (int32_t i = 0; i < lines; ++i) {
        while (s.At(p) != '\n') {
            if (s.At(p) == '\0') SkipLeftScript();
            ++p;
        }
        ++p;
    }
    // The target must hold at least one character; landing exactly on the end of the script counts
    // as leaving it.
    if (s.At(p) == '\0') SkipLeftScript();
    Script().position = p;
}

// The start of the script counts as the line feed before the first line, so the first line
// can be reached too.
void SkipLinesBack(int64_t lines) {
    ScriptCursor& s = Script();
    int32_t p = s.position;
    // When the command ends its line, the read position is on that line's own feed. Stepping off
    // it keeps it from being counted as the one before the line.
    if (p > 0 && s.At(p) == '\n') --p;
    int32_t lineFeed = p;
    // Runs once more than `lines`, because the first pass only finds the start of the current
    // line. For `skip -1`, pass 0 finds the feed before this line and pass 1 the feed before the
    // previous one. On the first line the search runs to -1, which gives position 0.
    for (int64_t i = 0; i <= lines; ++i) {
        if (p < 0) SkipLeftScript();
        while (p >= 0 && s.At(p) != '\n') --p;
        lineFeed = p;
        --p;
    }
    s.position = lineFeed + 1;
}

int CommandSkip() {
    int32_t lines = ReadIntExpr();
    // `skip 0` moves nowhere and the script goes on behind it. Going back, the count is widened
    // before it is negated, as -2147483648 has no positive 32-bit counterpart.
    if (lines > 0) SkipLinesForward(lines);
    else if (lines < 0) SkipLinesBack(-int64_t{lines});
    return 0;
}

// '~' is also a valid trail byte, so the marks are looked for character by character.
int CommandJumpForward() {
    ScriptCursor& s = Script();
    int32_t p = s.position;
    while (s.At(p) != '~') {
        if (s.At(p) == '\0') Fatal("エラー", "jumpf命令が~を見つけられませんでした。");
        p += CharWidthAt(p);
    }
    // Execution goes on right behind the mark, so the mark itself is not run as a statement.
    s.position = p + 1;
    return 0;
}

// The last '~' character in [lineStart, limit], or -1.
int32_t LastMarkInLine(int32_t lineStart, int32_t limit) {
    // A Shift_JIS text cannot be read backwards, since a byte alone does not tell whether it ends
    // a character. So the line is read forwards from its start and the last mark seen is kept.
    int32_t found = -1;
    for (int32_t p = lineStart; p <= limit; p += CharWidthAt(p))
        if (Script().At(p) == '~') found = p;
    return found;
}

int CommandJumpBack() {
    ScriptCursor& s = Script();
    // Works upwards line by line. In the first round the line is searched only as far as the read
    // position, in later ones as far as its line feed.
    for (int32_t limit = s.position; limit >= 0;) {
        int32_t lineStart = limit;
        while (lineStart > 0 && s.At(lineStart - 1) != '\n') --lineStart;
        int32_t mark = LastMarkInLine(lineStart, limit);
        if (mark >= 0) {
            s.position = mark + 1;
            return 0;
        }
        // The line feed of the line above. For the first line of the script this is -1, which ends
        // the search.
        limit = lineStart - 1;
    }
    Fatal("エラー", "jumpb命令が~を見つけられませんでした。");
}

// --- Subroutines ---

int CommandGosub() {
    // Tested before anything is read or moved, because Push relies on there being room.
    if (Calls().depth >= kCallStackSize) StackError("gosub文のせいでスタックが溢れました。");
    std::string label = ReadLabel();
    // Taken behind the label and before the jump: the label must not be read again on return, and
    // the jump overwrites the position.
    int32_t returnPosition = Script().position;
    JumpToLabel(label);
    Push(returnPosition);
    return 0;
}

// A plain `return` goes back behind the call, while `return *label` drops the call and goes on at
// the label. An open loop is an error for the first form and is abandoned by the second.
int CommandReturn() {
    constexpr const char* kMismatch = "returnとgosub文が正しく対応していません。";
    if (Calls().depth == 0) StackError(kMismatch);
    if (!IsStatementEnd(SkipBlanks())) {
        std::string label = ReadLabel();
        DropSubroutineEntry(kMismatch);
        JumpToLabel(label);
        return 0;
    }
    // A negative top entry belongs to a loop; taken as a return position it would leave the other
    // three entries of the frame on the stack.
    if (TopEntry() < 0)
        StackError("おそらくfor文中からreturnしています。for文中からreturnでループの外に出ないようにしてください。");
    MoveToStackPosition(PopReturnPosition(), kMismatch);
    // Comes after the move back, so the wait mark is shown with the script standing where it was
    // interrupted.
    ResumeInterruptedWait();
    return 0;
}

// Forgets the call without moving: the script goes on with the statement behind `noreturn`, and
// the next `return` belongs to the caller's caller.
int CommandNoReturn() {
    constexpr const char* kMismatch = "noreturnとgosub文が正しく対応していません。";
    if (Calls().depth == 0) StackError(kMismatch);
    DropSubroutineEntry(kMismatch);
    return 0;
}

// --- Counted loops ---

struct ForFrame {
    // The fields are in the order they are pushed. `loopTop` has to come last, because its sign on
    // top of the stack marks the frame.
    int32_t variable;
    int32_t end;
    int32_t step;
    int32_t loopTop;  // negated script position
};

ForFrame TopForFrame() {
    const CallStack& calls = Calls();
    // Valid only while ForFrameOnTop holds, which guarantees that four entries are there.
    size_t base = Slot(calls.depth - kForFrameSize);
    return {calls.entries[base], calls.entries[base + 1], calls.entries[base + 2], calls.entries[base + 3]};
}

// A step of 0 never ends a loop by itself.
bool LoopFinished(int32_t value, int32_t end, int32_t step) {
    // The end value still belongs to the loop: with end 3 and step 1 the body runs for 3 and stops
    // at 4; with end 1 and step -1 it stops at 0.
    return (step > 0 && value > end) || (step < 0 && value < end);
}

// Statement by statement to the first `next`, which ends the search even when loops nest.
void SkipPastNext() {
    // Leaves the read position right behind the word `next`, so that `next` is not executed.
    // Without one, the position ends at the end of the script and no error is raised.
    ScriptCursor& s = Script();
    while (s.Current() != '\0') {
        if (ReadToken() == "next") return;
        while (s.Current() != ':' && s.Current() != '\n' && s.Current() != '\0') ++s.position;
        if (s.Current() != '\0') ++s.position;
    }
}

[[noreturn]] void ForFormatError() {
    Fatal("構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。");
}

void ExpectForByte(char expected) {
    if (SkipBlanks() != expected) ForFormatError();
    ++Script().position;
}

void ExpectForWord(const char* expected) {
    if (ReadToken() != expected) ForFormatError();
}

int CommandFor() {
    // Makes sure of room for the whole frame at once, so the four pushes below need no test of
    // their own.
    if (Calls().depth > kCallStackSize - kForFrameSize) StackError("for文のせいでスタックが溢れました。");
    ExpectForByte('%');
    int32_t variable = ReadIntTerm();
    RequireNumberVariable(variable);
    ExpectForByte('=');
    // The variable has its start value before the end and step are read, so they can use it: `for
    // %1=5 to %1+3` ends at 8.
    StoreNumber(variable, ReadIntExpr());
    ExpectForWord("to");
    int32_t end = ReadIntExpr();
    int32_t step = 1;
    // An `s` behind the end value can only start `step`; any other word with that letter is a
    // format error. Without `step` the loop counts up by 1.
    if (SkipBlanks() == 's') {
        ExpectForWord("step");
        step = ReadIntExpr();
    }
    // Tested before the first pass, so `for %0=5 to 3` does not run its body at all. No frame has
    // been pushed yet, and the matching `next` is jumped over, so the stack stays balanced.
    if (LoopFinished(NumberValue(variable), end, step)) {
        SkipPastNext();
        return 0;
    }
    // The position is now at the start of the body, which is where `next` returns to.
    for (int32_t entry : {variable, end, step, -Script().position}) Push(entry);
    return 0;
}

int CommandNext() {
    constexpr const char* kMismatch = "next文とfor文が正しく対応していません。";
    if (!ForFrameOnTop()) StackError(kMismatch);
    ForFrame frame = TopForFrame();
    // Added in 64 bits and brought back to 32, so a step past the largest number does not overflow
    // a signed sum. The variable keeps the value that ended the loop: counting from 1 to 3 leaves
    // 4.
    StoreNumber(frame.variable, Wrap32(int64_t{NumberValue(frame.variable)} + frame.step));
    if (LoopFinished(NumberValue(frame.variable), frame.end, frame.step)) {
        DropForFrame();
        return 0;
    }
    // Turns the stored -120 back into 120. The frame stays on the stack for the next pass.
    MoveToStackPosition(-int64_t{frame.loopTop}, kMismatch);
    return 0;
}

int CommandBreak() {
    if (!ForFrameOnTop()) StackError("break文とfor文が正しく対応していません。");
    // With a label the script goes on there; without one it goes on behind the first `next` ahead.
    // Either way just the innermost loop is dropped.
    if (SkipBlanks() == '*') {
        std::string label = ReadLabel();
        DropForFrame();
        JumpToLabel(label);
        return 0;
    }
    SkipPastNext();
    DropForFrame();
    return 0;
}

// --- Conditions ---

[[noreturn]] void WrongCondition() { Fatal("エラー", "if条件式が間違っています。"); }

enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// `=` and `==` mean the same, as do `<>` and `!=`. The two characters of a sign must stand
// together.
Comparison ReadComparison() {
    ScriptCursor& s = Script();
    char c = SkipBlanks();
    // Looked up only after SkipBlanks, which moves the position to the sign itself.
    char next = s.At(s.position + 1);
    Comparison comparison;
    int width = 1;
    if (c == '=') {
        comparison = Comparison::Equal;
        if (next == '=') width = 2;
    } else if (c == '!' && next == '=') {
        comparison = Comparison::NotEqual;
        width = 2;
    } else if (c == '<') {
        comparison = next == '>' ? Comparison::NotEqual : next == '=' ? Comparison::LessOrEqual : Comparison::Less;
        if (next == '>' || next == '=') width = 2;
    } else if (c == '>') {
        comparison = next == '=' ? Comparison::GreaterOrEqual : Comparison::Greater;
        if (next == '=') width = 2;
    } else {
        // A `!` without `=` ends up here too.
        WrongCondition();
    }
    s.position += width;
    return comparison;
}

bool OrderSatisfies(Comparison comparison, int order) {
    switch (comparison) {
        case Comparison::Equal: return order == 0;
        case Comparison::NotEqual: return order != 0;
        case Comparison::Less: return order < 0;
        case Comparison::LessOrEqual: return order <= 0;
        case Comparison::Greater: return order > 0;
        case Comparison::GreaterOrEqual: return order >= 0;
    }
    return false;
}

bool StringComparisonHolds() {
    std::string left = ReadStrExpr();
    Comparison comparison = ReadComparison();
    // Only the sign of the byte comparison counts, as OrderSatisfies compares it with 0.
    return OrderSatisfies(comparison, CompareBytes(left, ReadStrExpr()));
}

bool IntegerComparisonHolds() {
    int32_t left = ReadIntExpr();
    Comparison comparison = ReadComparison();
    int32_t right = ReadIntExpr();
    // Gives -1, 0 or 1. Subtracting the numbers instead could overflow, for example with
    // -2147483648 and 1.
    return OrderSatisfies(comparison, (left > right) - (left < right));
}

// The caller has seen only the first letter; here the whole word is required, so a term beginning
// with `f` or `l` is either the log check or an error.
void ExpectLogCheck(const char* word, const char* utf8DefinitionBlockMessage) {
    if (ReadToken() != word) WrongCondition();
    if (Engine().definitionMode) Fatal("エラー", utf8DefinitionBlockMessage);
}

bool ReadConditionTerm() {
    char c = SkipBlanks();
    if (c == 'f') {
        ExpectLogCheck("fchk", "fchk条件式は、定義ブロックでは使えません。");
        return FileLogContains(ReadStrExpr());
    }
    if (c == 'l') {
        ExpectLogCheck("lchk", "lchk条件式は、定義ブロックでは使えません。");
        return LabelLogContains(ReadLabel());
    }
    // A quote or `$` starts a comparison of texts; anything else is read as numbers.
    return c == '"' || c == '$' ? StringComparisonHolds() : IntegerComparisonHolds();
}

enum class Combiner { None, And, Or };

Combiner ReadCombiner() {
    ScriptCursor& s = Script();
    char c = SkipBlanks();
    // Any other character is left unread, since it already belongs to the command behind the
    // condition.
    if (c != '&' && c != '|') return Combiner::None;
    ++s.position;
    // `&` and `&&` are the same, and so are `|` and `||`.
    if (s.Current() == c) ++s.position;
    return c == '&' ? Combiner::And : Combiner::Or;
}

// `negated` reads the list of notif. With '&' the first term that fails (holds, for notif)
// ends the list unread; with '|' every term is read. notif looks only at the last term read.
bool ConditionsHold(bool negated) {
    Combiner mode = Combiner::None;
    bool anyPassed = false;
    bool last = false;
    while (true) {
        last = ReadConditionTerm();
        bool passed = last != negated;
        Combiner next = ReadCombiner();
        if (next == Combiner::None) break;
        // Noticed only when the second sign is read: a list of `&` that ends early does not look
        // at a `|` further on.
        if (mode != Combiner::None && mode != next) Fatal("エラー", "&と|は混在させないでください。");
        mode = next;
        // The result is false in this case for both commands, so RunConditional skips the rest of
        // the line and the unread terms are not taken for statements.
        if (next == Combiner::And && !passed) break;
        if (next == Combiner::Or) anyPassed = anyPassed || passed;
    }
    // `if 1=1 | 1=2` holds through `anyPassed`, though its last term fails. `notif 1=2 | 1=1` does
    // not hold, because its last term does. With `&`, `anyPassed` stays false and `last` alone
    // decides.
    return negated ? !last : anyPassed || last;
}

void SkipRestOfLine() {
    // Every statement left on the line goes, also those behind a colon. The line feed is stepped
    // over as well, so the next line starts the script again.
    ScriptCursor& s = Script();
    while (s.Current() != '\n' && s.Current() != '\0') ++s.position;
    if (s.Current() == '\n') ++s.position;
}

int RunConditional(bool negated) {
    // When the condition holds, nothing moves: the read position is already at the command behind
    // it.
    if (!ConditionsHold(negated)) SkipRestOfLine();
    return 0;
}

int CommandIf() { return RunConditional(false); }
int CommandNotIf() { return RunConditional(true); }

int CommandLabelExist() {
    int number = ReadNumberDestination("labelexistの第一引数は数字変数です。");
    ExpectComma();
    // The name is lower-cased before the search, and a negative result means there is no such
    // label. A missing label is an answer here, not an error.
    NumberVariable(number) = FindLabel(LowerCaseSjis(ReadLabel())) >= 0 ? 1 : 0;
    return 0;
}

// --- Reading the caller's arguments and text tags ---

// Reads at another place of the script for as long as it lives (the caller's arguments or a
// tag), then leaves `position` behind what was read there and the read position as it was.
class ReadingAt {
public:
    // Holds a reference to `position`, so the variable must outlive this object. The users keep it
    // in a small block, which puts the script's own position back before they go on.
    explicit ReadingAt(int32_t& position) : position_(position), own_(Script().position) {
        Script().position = position;
    }
    ~ReadingAt() {
        // The order matters: the place reached must be saved before the read position is
        // overwritten.
        position_ = Script().position;
        Script().position = own_;
    }
    // A copy would move the read position a second time when it is destroyed.
    ReadingAt(const ReadingAt&) = delete;
    ReadingAt& operator=(const ReadingAt&) = delete;

private:
    int32_t& position_;
    int32_t own_;
};

// The stack slot of the caller's position; an empty stack or a loop frame on top has no caller.
int32_t CallerSlot(const char* command) {
    const CallStack& calls = Calls();
    // ReturnPositionOnTop comes first, as TopEntry must not look at an empty stack. The length is
    // tested because the entry can come from a saved game.
    if (!ReturnPositionOnTop() || TopEntry() > Script().length)
        FatalScriptError(SJ("スタックエラー"), Format(SJ("%sの呼び出し元がスタックにありません。").c_str(), command));
    return calls.depth - 1;
}

// Strict demands every argument from the caller. Lenient gives 0 or an empty text for those that
// are missing at the end.
enum class ParamMode { Strict, Lenient };

const char* ParamCommandName(ParamMode mode) { return mode == ParamMode::Strict ? "getparam" : "getparam2"; }

[[noreturn]] void WrongParamList(ParamMode mode) {
    FatalScriptError(SJ("エラー"), Format(SJ("%s指定が間違っています。").c_str(), ParamCommandName(mode)));
}

bool CallerArgumentsEnd(ParamMode mode) { return mode == ParamMode::Lenient && IsStatementEnd(SkipBlanks()); }

std::string ReadCallerString(ParamMode mode) {
    if (CallerArgumentsEnd(mode)) return {};
    // A label is passed as text with its star put back, so an argument `*start` arrives as
    // "*start".
    if (SkipBlanks() == '*') return "*" + ReadLabel();
    return ReadStrExpr();
}

int32_t ReadCallerInteger(ParamMode mode) { return CallerArgumentsEnd(mode) ? 0 : ReadIntExpr(); }

// i%n and s%n: the number of the variable the caller passed, not its value.
void ReadPassedVariableNumber(char form, ParamMode mode, int32_t& caller) {
    // `getparam i%5` called with `%12` stores 12 in %5. The destination is read from the
    // subroutine's own text first, and only then the argument from the caller's.
    ScriptCursor& s = Script();
    ++s.position;
    if (s.Current() != '%') WrongParamList(mode);
    ++s.position;
    int destination = ReadIntTerm();
    RequireNumberVariable(destination);
    // `i` asks for a number variable and `s` for a string variable; the caller's argument must
    // start with the matching sign.
    char marker = form == 'i' ? '%' : '$';
    int32_t passed;
    {
        ReadingAt at(caller);
        if (SkipBlanks() != marker)
            Fatal("エラー", form == 'i' ? "数字変数があるべきところで数字変数がありません"
                                      : "文字列変数があるべきところで文字列変数がありません");
        ++s.position;
        passed = ReadIntTerm();
    }
    StoreNumber(destination, passed);
}

void ReadOneParam(ParamMode mode, int32_t& caller) {
    char c = SkipBlanks();
    if (c == 'i' || c == 's') {
        ReadPassedVariableNumber(c, mode, caller);
        return;
    }
    std::optional<VariableRef> destination = TryReadVariableRef();
    if (!destination) WrongParamList(mode);
    RequireVariable(*destination);
    if (destination->kind == VariableKind::Number) {
        int32_t value;
        {
            // This block covers just the caller's argument: `caller` moves behind it while the
            // subroutine's position comes back unchanged.
            ReadingAt at(caller);
            value = ReadCallerInteger(mode);
        }
        StoreNumber(destination->number, value);
    } else {
        std::string value;
        {
            ReadingAt at(caller);
            value = ReadCallerString(mode);
        }
        StoreString(destination->number, std::move(value));
    }
}

void StepOverCallerComma(ParamMode mode, int32_t& caller) {
    ReadingAt at(caller);
    // In the lenient mode a missing comma is accepted; the argument read next then finds the end
    // of the statement and takes its default.
    if (mode == ParamMode::Strict) ExpectComma();
    else StepOverListComma();
}

int RunGetParam(ParamMode mode) {
    int32_t slot = CallerSlot(ParamCommandName(mode));
    // A working copy that moves along the caller's arguments. `getparam %1,$2` called with
    // `10,"abc"` gives 10 and "abc", and the copy ends behind the closing quote.
    int32_t caller = Calls().entries[Slot(slot)];
    ReadOneParam(mode, caller);
    // The subroutine's list decides how many arguments are taken; the caller's text is followed in
    // step with it.
    while (StepOverListComma()) {
        StepOverCallerComma(mode, caller);
        ReadOneParam(mode, caller);
    }
    // Written back so that `return` goes on behind the arguments instead of running them as
    // statements.
    Calls().entries[Slot(slot)] = caller;
    Calls().changedSinceSavePoint = true;
    return 0;
}

int CommandGetParam() { return RunGetParam(ParamMode::Strict); }
int CommandGetParam2() { return RunGetParam(ParamMode::Lenient); }

bool EndsTagElement(char c) { return c == '/' || c == ']' || c == '\n' || c == '\0'; }

std::string CopyTagElement() {
    ScriptCursor& s = Script();
    SkipBlanks();
    std::string element;
    while (!EndsTagElement(s.Current())) {
        // A `]` can also be the second byte of a Shift_JIS character, so whole characters are
        // copied and the end is tested only between them.
        int32_t width = CharWidthAt(s.position);
        element.append(s.Data() + s.position, static_cast<size_t>(width));
        s.position += width;
    }
    return element;
}

void ReadOneTagElement(bool inTag, int32_t& tag) {
    std::optional<VariableRef> destination = TryReadVariableRef();
    if (!destination) Fatal("エラー", "gettag指定が間違っています。");
    RequireVariable(*destination);
    if (destination->kind == VariableKind::Number) {
        // Without a tag, or once it has ended, the variable still gets a value: 0 here, an empty
        // text below.
        int32_t value = 0;
        if (inTag) {
            ReadingAt at(tag);
            // A single term and not an expression, which leaves the `/` behind it as the
            // separator.
            value = ReadIntTerm();
        }
        StoreNumber(destination->number, value);
    } else {
        std::string value;
        if (inTag) {
            ReadingAt at(tag);
            value = CopyTagElement();
        }
        StoreString(destination->number, std::move(value));
    }
}

// Steps over the separator behind an element; false once the tag is finished.
bool StepOverTagSeparator(int32_t& tag) {
    ReadingAt at(tag);
    ScriptCursor& s = Script();
    char separator = SkipBlanks();
    // The end of the line or script ends the tag without being stepped over, so the text behind it
    // is still there on return.
    if (separator == '\n' || separator == '\0') return false;
    ++s.position;
    SkipBlanks();
    // A `]` has been stepped over by now but ends the tag; the variables that are left get their
    // defaults.
    return separator != ']';
}

int CommandGetTag() {
    int32_t slot = CallerSlot("gettag");
    int32_t tag = Calls().entries[Slot(slot)];
    // Without `[` at the return position there is no tag: every variable gets its default and no
    // text is used up.
    bool inTag = Script().At(tag) == '[';
    if (inTag) ++tag;
    ReadOneTagElement(inTag, tag);
    while (StepOverListComma()) {
        // Once false, `inTag` stays false and the tag position no longer moves. For `[3/abc]` and
        // `gettag %1,$2`, %1 gets 3, the `/` is stepped over and $2 gets "abc".
        if (inTag) inTag = StepOverTagSeparator(tag);
        ReadOneTagElement(inTag, tag);
    }
    while (Script().At(tag) == ']') ++tag;
    // The return position now lies behind the tag, so the text output after `return` does not show
    // it.
    Calls().entries[Slot(slot)] = tag;
    Calls().changedSinceSavePoint = true;
    return 0;
}

// Several messages above spell these words out, getparam's through ParamCommandName, so a changed
// word needs its messages changed as well.
constexpr CommandRow kCommonRows[] = {
    {"goto", CommandGoto},
    {"tablegoto", CommandTableGoto},
    {"skip", CommandSkip},
    {"jumpf", CommandJumpForward},
    {"jumpb", CommandJumpBack},
    {"gosub", CommandGosub},
    {"return", CommandReturn},
    {"noreturn", CommandNoReturn},
    {"for", CommandFor},
    {"next", CommandNext},
    {"break", CommandBreak},
    {"if", CommandIf},
    {"notif", CommandNotIf},
    {"labelexist", CommandLabelExist},
    {"getparam", CommandGetParam},
    {"getparam2", CommandGetParam2},
    {"gettag", CommandGetTag},
};

}  // namespace

void RegisterControlFlowCommands() { RegisterCommands(CommandGroup::Common, kCommonRows, CommandReach::ScriptState); }

}  // namespace zent
