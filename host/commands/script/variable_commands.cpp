// Assigning, computing and cutting numeric and string variables and array elements.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/lua_calls.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "platform/system/codepage.h"
#include "platform/system/random.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

[[noreturn]] void Fatal(const char* utf8Caption, const char* utf8Message) {
    FatalScriptError(SJ(utf8Caption), SJ(utf8Message));
}

int32_t Saturate32(double value) {
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// --- Assignment ---

int CommandMov() {
    ScriptCursor& s = Script();
    if (SkipBlanks() == '?') {
        ++s.position;
        ArrayRef element = ReadArrayRef(ArrayRefMode::Element);
        ExpectComma();
        SetArrayElement(element.number, element.subscripts, ReadIntExpr());
        return 0;
    }
    std::optional<VariableRef> destination = TryReadVariableRef();
    if (!destination) Fatal("構文エラー", "movの第一引数は数字／文字変数／配列です。");
    RequireVariable(*destination);
    ExpectComma();
    if (destination->kind == VariableKind::Number) StoreNumber(destination->number, ReadIntExpr());
    else StoreString(destination->number, ReadStrExpr());
    return 0;
}

// mov3 ... mov10: K values into K consecutive variables.
template <int K>
int CommandMovSeveral() {
    int first = ReadNumberDestination(Format("mov%dの第一引数は数字変数です。", K).c_str());
    RequireNumberVariable(first + K - 1);
    for (int i = 0; i < K; ++i) {
        ExpectComma();
        StoreNumber(first + i, ReadIntExpr());
    }
    return 0;
}

int CommandMovRow() {
    ScriptCursor& s = Script();
    if (SkipBlanks() != '?') Fatal("エラー", "movlの第一引数は?数字です。");
    ++s.position;
    ArrayRef row = ReadArrayRef(ArrayRefMode::Row);
    std::vector<int32_t> values(static_cast<size_t>(DeclaredArray(row.number).maxima.back()) + 1);
    for (int32_t& value : values) {
        ExpectComma();
        value = ReadIntExpr();
    }
    SetArrayRow(row.number, row.subscripts, values);
    return 0;
}

// --- Arithmetic ---

int CommandAdd() {
    std::optional<VariableRef> destination = TryReadVariableRef();
    if (!destination) Fatal("構文エラー", "addの第一引数は数字／文字変数です。");
    RequireVariable(*destination);
    ExpectComma();
    int number = destination->number;
    if (destination->kind == VariableKind::Number) {
        int32_t operand = ReadIntExpr();
        StoreNumber(number, Wrap32(int64_t{NumberValue(number)} + operand));
        return 0;
    }
    std::string joined = StringValue(number) + ReadStrExpr();
    if (joined.size() >= kMaxStringLength) Fatal("エラー", "足し合わせた結果の文字列が長すぎます。");
    StoreString(number, std::move(joined));
    return 0;
}

using Operation = int32_t (*)(int32_t value, int32_t operand);

int32_t Subtract(int32_t value, int32_t operand) { return Wrap32(int64_t{value} - operand); }
int32_t Multiply(int32_t value, int32_t operand) { return Wrap32(int64_t{value} * operand); }

// Dividing the smallest value by -1 wraps like the other operations instead of trapping.
int32_t Divide(int32_t value, int32_t operand) {
    if (operand == 0) Fatal("０除算エラー", "０で除算しました。");
    return Wrap32(int64_t{value} / operand);
}

int32_t Remainder(int32_t value, int32_t operand) {
    if (operand == 0) Fatal("０除算エラー", "０で剰余演算しました。");
    return static_cast<int32_t>(int64_t{value} % operand);
}

int ApplyToVariable(const char* utf8Message, Operation operation) {
    int number = ReadNumberDestination(utf8Message);
    ExpectComma();
    int32_t operand = ReadIntExpr();
    StoreNumber(number, operation(NumberValue(number), operand));
    return 0;
}

int CommandSub() { return ApplyToVariable("subの第一引数は数字変数です。", Subtract); }
int CommandMul() { return ApplyToVariable("mulの第一引数は数字変数です。", Multiply); }
int CommandDiv() { return ApplyToVariable("divの第一引数は数字変数です。", Divide); }
int CommandMod() { return ApplyToVariable("modの第一引数は数字変数です。", Remainder); }

int StepVariable(const char* utf8Message, int32_t step) {
    int number = ReadNumberDestination(utf8Message);
    StoreNumber(number, Wrap32(int64_t{NumberValue(number)} + step));
    return 0;
}

int CommandInc() { return StepVariable("incの引数は数字変数です。", 1); }
int CommandDec() { return StepVariable("decの引数は数字変数です。", -1); }

// A maximum of 0 or below, or a range whose top lies below its bottom, gives its lowest value.
int CommandRandom() {
    int number = ReadNumberDestination("rndの第一引数は数字変数です。");
    ExpectComma();
    int32_t maximum = ReadIntExpr();
    int32_t drawn = platform::NextRandom();
    StoreNumber(number, maximum > 0 ? drawn % maximum : 0);
    return 0;
}

int CommandRandomRange() {
    int number = ReadNumberDestination("rnd2の第一引数は数字変数です。");
    ExpectComma();
    int32_t low = ReadIntExpr();
    ExpectComma();
    int64_t span = int64_t{ReadIntExpr()} - low + 1;
    int32_t drawn = platform::NextRandom();
    StoreNumber(number, span > 0 ? static_cast<int32_t>(low + drawn % span) : low);
    return 0;
}

using Trigonometry = double (*)(double radians);

// Degrees to radians with the engine's own value of pi, so results match old games to the
// unit; values beyond 32 bits (tan near 90 degrees) are held at the 32-bit limits.
int RunTrigonometry(const char* utf8Message, Trigonometry function) {
    int number = ReadNumberDestination(utf8Message);
    ExpectComma();
    double radians = ReadIntExpr() * 2.0 * 3.1415927 / 360.0;
    StoreNumber(number, Saturate32(std::round(function(radians) * 1000.0)));
    return 0;
}

int CommandSin() {
    return RunTrigonometry("sinの第一引数は数字変数です。", [](double x) { return std::sin(x); });
}
int CommandCos() {
    return RunTrigonometry("cosの第一引数は数字変数です。", [](double x) { return std::cos(x); });
}
int CommandTan() {
    return RunTrigonometry("tanの第一引数は数字変数です。", [](double x) { return std::tan(x); });
}

// --- Numbers and text ---

int StoreNumberText(std::string (*format)(int32_t)) {
    int number = ReadStringDestination("itoaの第一引数は文字変数です。");
    ExpectComma();
    StoreString(number, format(ReadIntExpr()));
    return 0;
}

int CommandItoa() {
    return StoreNumberText([](int32_t value) { return std::to_string(value); });
}
int CommandItoa2() { return StoreNumberText(FullWidthNumber); }

// The commands that measure text store their result without the limit clamp.
int CommandAtoi() {
    int number = ReadNumberDestination("atoiの第一引数は数字変数です。");
    ExpectComma();
    NumberVariable(number) = LeadingInteger(ReadStrExpr());
    return 0;
}

int CommandLen() {
    int number = ReadNumberDestination("lenの第一引数は数字変数です。");
    ExpectComma();
    NumberVariable(number) = static_cast<int32_t>(ReadStrExpr().size());
    return 0;
}

int CommandCmp() {
    int number = ReadNumberDestination("cmpの第一引数は数字変数です。");
    ExpectComma();
    std::string first = ReadStrExpr();
    ExpectComma();
    NumberVariable(number) = CompareBytes(first, ReadStrExpr());
    return 0;
}

// The whole characters of `text` inside the bytes [start, start + length): a two-byte
// character cut by either end is left out rather than split.
std::string SjisSlice(std::string_view text, int64_t start, int64_t length) {
    std::string slice;
    if (length < 1) return slice;
    int64_t end = start + length;
    for (size_t offset = 0; offset < text.size() && static_cast<int64_t>(offset) < end;) {
        size_t width = platform::SjisCharWidth(text, offset);
        if (static_cast<int64_t>(offset) >= start && static_cast<int64_t>(offset + width) <= end)
            slice.append(text.substr(offset, width));
        offset += width;
    }
    return slice;
}

int CommandMid() {
    int number = ReadStringDestination("midの第一引数は文字変数です。");
    ExpectComma();
    std::string text = ReadStrExpr();
    ExpectComma();
    int32_t start = ReadIntExpr();
    ExpectComma();
    int32_t length = ReadIntExpr();
    StoreString(number, SjisSlice(text, start, length));
    return 0;
}

// The engine's strings end at a NUL byte, so code 0 gives the empty string.
int CommandAsciiChar() {
    int number = ReadStringDestination("asciicharの第一引数は文字列変数です。");
    ExpectComma();
    char byte = static_cast<char>(static_cast<uint8_t>(ReadIntExpr()));
    StoreString(number, byte == '\0' ? std::string() : std::string(1, byte));
    return 0;
}

// The next piece of `text` from `offset` up to `separator`, which is consumed; a two-byte
// character is never taken for the separator. Empty once the text is used up.
std::string NextPiece(std::string_view text, size_t& offset, char separator) {
    std::string piece;
    while (offset < text.size()) {
        size_t width = platform::SjisCharWidth(text, offset);
        if (width == 1 && text[offset] == separator) {
            ++offset;
            break;
        }
        piece.append(text.substr(offset, width));
        offset += width;
    }
    return piece;
}

void StorePieces(std::string_view text, char separator) {
    size_t offset = 0;
    do {
        std::string piece = NextPiece(text, offset, separator);
        std::optional<VariableRef> destination = TryReadVariableRef();
        if (!destination)
            Fatal("エラー", "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）");
        RequireNumberVariable(destination->number);
        if (destination->kind == VariableKind::Number) StoreNumber(destination->number, LeadingInteger(piece));
        else StoreString(destination->number, std::move(piece));
    } while (StepOverListComma());
}

char ReadSeparator(std::string& text) {
    text = ReadStrExpr();
    ExpectComma();
    std::string separator = ReadStrExpr();
    if (separator.size() != 1) Fatal("エラー", "splitの分割文字は一文字です");
    return separator[0];
}

int CommandSplit() {
    std::string text;
    char separator = ReadSeparator(text);
    ExpectComma();
    StorePieces(text, separator);
    return 0;
}

// The count argument is read for old scripts and has no effect.
int CommandSplitNum() {
    std::string text;
    char separator = ReadSeparator(text);
    ExpectComma();
    ReadIntExpr();
    ExpectComma();
    StorePieces(text, separator);
    return 0;
}

// A bare word alone is never a Lua statement, so a quoted text or a string variable is read as
// the Lua text itself. Without a Lua library the fault is the missing library, not the text.
int CommandLuaString() {
    const char next = SkipBlanks();
    const std::string text = next == '"' || next == '$' ? ReadStrExpr() : ReadToken();
    if (!IsLuaBound()) Fatal("エラー", kLuaLibraryMissing);
    if (!Lua().doString(text)) Fatal("エラー", "luastrが呼び出したLuaスクリプト内でエラーが発生しました。");
    return 0;
}

constexpr CommandRow kCommonRows[] = {
    {"mov", CommandMov},
    {"mov3", CommandMovSeveral<3>},
    {"mov4", CommandMovSeveral<4>},
    {"mov5", CommandMovSeveral<5>},
    {"mov6", CommandMovSeveral<6>},
    {"mov7", CommandMovSeveral<7>},
    {"mov8", CommandMovSeveral<8>},
    {"mov9", CommandMovSeveral<9>},
    {"mov10", CommandMovSeveral<10>},
    {"movl", CommandMovRow},
    {"add", CommandAdd},
    {"sub", CommandSub},
    {"mul", CommandMul},
    {"div", CommandDiv},
    {"mod", CommandMod},
    {"inc", CommandInc},
    {"dec", CommandDec},
    {"rnd", CommandRandom},
    {"rnd2", CommandRandomRange},
    {"sin", CommandSin},
    {"cos", CommandCos},
    {"tan", CommandTan},
    {"itoa", CommandItoa},
    {"itoa2", CommandItoa2},
    {"atoi", CommandAtoi},
    {"len", CommandLen},
    {"mid", CommandMid},
    {"cmp", CommandCmp},
    {"asciichar", CommandAsciiChar},
    {"split", CommandSplit},
    {"splitnum", CommandSplitNum},
};

// Lua may change anything.
constexpr CommandRow kLuaRows[] = {
    {"luastr", CommandLuaString},
};

}  // namespace

void RegisterVariableCommands() {
    RegisterCommands(CommandGroup::Common, kCommonRows, CommandReach::ScriptState);
    RegisterCommands(CommandGroup::Common, kLuaRows);
}

}  // namespace zent
