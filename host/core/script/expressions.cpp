#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "host/core/dispatch/trace_switch.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/decoded_pieces.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "host/core/state/name_logs.h"
#include "platform/system/ascii_text.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr size_t kMaxTokenLength = 254;
constexpr int kMaxLiteralDigits = 18;
// Operands nest through %, [], ?n[...] and the conditional strings; a bound keeps a runaway
// line from exhausting the stack.
constexpr int kMaxNesting = 1000;

enum class TokenKind : uint8_t { Operand, Add, Subtract, Multiply, Divide, Modulo, Open, Close };

// Where an operand's value comes from: a literal, or a variable whose number is a literal, is
// taken again from the expression's decoded form; anything else is read again every time.
enum class OperandSource : uint8_t { Computed, Constant, Variable };

struct ExprToken {
    TokenKind kind;
    OperandSource source = OperandSource::Computed;  // operands only
    int32_t value = 0;                               // operands only
    int32_t variable = 0;                            // Variable operands: the variable's number
};

constexpr size_t kMaxDecodedTokens = 8;

// An expression of literals and variables named by literals, read before: its tokens in
// postfix order and the position behind it. Longer expressions are read every time.
struct DecodedIntExpr {
    int32_t end = 0;
    uint32_t count = 0;
    bool readsVariables = false;
    // The range of the variable numbers it reads (none: lowest above highest), checked
    // against today's variable count before it is taken.
    int32_t lowestVariable = 0;
    int32_t highestVariable = -1;
    std::array<ExprToken, kMaxDecodedTokens> postfix{};
};

// A literal term read before, with the position behind it.
struct DecodedLiteral {
    int32_t end = 0;
    int32_t value = 0;
};

// Buffers reused by every expression so that reading one allocates nothing once they have
// grown. An operand may hold a whole expression of its own: its tokens stack up behind those
// of the expression around it and are dropped when it is done.
struct ExpressionWork {
    std::vector<ExprToken> tokens;
    std::vector<ExprToken> postfix;
    std::vector<ExprToken> operators;
    std::vector<int32_t> values;
    int nesting = 0;
    DecodedPieces<DecodedIntExpr, 4096> expressions;
    DecodedPieces<DecodedLiteral, 4096> literals;
};

// At namespace scope rather than inside Work(), so that the many calls per statement pay no
// check of a first-use guard; its members are all constant-initialised.
ExpressionWork gWork;

ExpressionWork& Work() { return gWork; }

[[noreturn]] void Fatal(const char* utf8Caption, const char* utf8Message) {
    FatalScriptError(SJ(utf8Caption), SJ(utf8Message));
}

[[noreturn]] void MalformedExpression() { Fatal("エラー", "式が間違っています"); }

class NestingGuard {
public:
    NestingGuard() {
        if (Work().nesting >= kMaxNesting) MalformedExpression();
        ++Work().nesting;
    }
    ~NestingGuard() { --Work().nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Drops the tokens of one expression, also when a fatal error unwinds through it.
class TokenFrame {
public:
    TokenFrame() : base_(Work().tokens.size()) {}
    ~TokenFrame() { Work().tokens.resize(base_); }
    TokenFrame(const TokenFrame&) = delete;
    TokenFrame& operator=(const TokenFrame&) = delete;
    std::span<const ExprToken> Tokens() const {
        const std::vector<ExprToken>& tokens = Work().tokens;
        return {tokens.data() + base_, tokens.size() - base_};
    }

private:
    size_t base_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

using WordBuffer = std::array<char, kMaxTokenLength + 2>;

// The word at the read position, lower-cased into `buffer`; blanks around it are skipped.
std::string_view ReadWord(WordBuffer& buffer) {
    ScriptCursor& s = Script();
    SkipBlanks();
    size_t length = 0;
    const char* text = s.Data();
    int32_t position = s.position;
    if (IsWordStart(text[position])) {
        for (char c = text[position]; IsWordStart(c) || IsAsciiDigit(c); c = text[position]) {
            buffer[length++] = LowerAscii(c);
            ++position;
            if (length <= kMaxTokenLength) continue;
            s.position = position;
            FatalScriptError(SJ("命令エラー"),
                             Format(SJ("長すぎるトークンです:%s").c_str(), std::string(buffer.data(), length).c_str()));
        }
    }
    s.position = position;
    SkipBlanks();
    return {buffer.data(), length};
}

int32_t ReadDecimalLiteral() {
    ScriptCursor& s = Script();
    int32_t start = s.position;
    int64_t sign = 1;
    if (s.Current() == '-') {
        sign = -1;
        ++s.position;
    }
    int64_t magnitude = 0;
    for (int digits = 1; IsAsciiDigit(s.Current()); ++digits, ++s.position) {
        if (digits > kMaxLiteralDigits) {
            std::string literal(s.Data() + start, static_cast<size_t>(s.position - start + 1));
            FatalScriptError(SJ("構文エラー"), Format(SJ("数字が長すぎます。:%s").c_str(), literal.c_str()));
        }
        magnitude = magnitude * 10 + (s.Current() - '0');
    }
    SkipBlanks();
    return Wrap32(sign * magnitude);
}

// The debug trace of a value read; the format is UTF-8 and is converted only when tracing.
template <typename... Args>
void Trace(const char* utf8Format, Args... args) {
    if (TraceOn()) TraceValue(Format(SJ(utf8Format).c_str(), args...));
}

int32_t ReadNumericAlias() {
    WordBuffer buffer;
    const std::string_view word = ReadWord(buffer);
    const int32_t* value = FindNumericAlias(word);
    if (!value) Fatal("構文エラー", "数字がくるべきところに数字がありません。");
    Trace("エイリアス%.*sへアクセス：値%d", static_cast<int>(word.size()), word.data(), *value);
    return *value;
}

int32_t ReadBracketedExpr() {
    ScriptCursor& s = Script();
    ++s.position;
    int32_t value = ReadIntExpr();
    if (s.Current() != ']') Fatal("エラー", "数値の記述に間違いがあります");
    ++s.position;
    SkipBlanks();
    Trace("[]内の式の値%d", value);
    return value;
}

struct SubscriptList {
    int32_t number = 0;
    size_t count = 0;
    std::array<int32_t, kMaxArrayDimensions> values{};

    std::span<const int32_t> Subscripts() const { return {values.data(), count}; }
};

[[noreturn]] void WrongSubscriptCount() { Fatal("エラー", "配列の添字指定が間違っています。"); }

// The array number and its bracketed subscripts, checked against the declaration; the read
// position is behind the '?'. A fixed list keeps element reads free of allocations.
SubscriptList ReadSubscriptList(ArrayRefMode mode) {
    ScriptCursor& s = Script();
    SubscriptList list;
    list.number = ReadIntTerm();
    while (s.Current() == '[') {
        ++s.position;
        int32_t subscript = ReadIntExpr();
        if (SkipBlanks() != ']') Fatal("エラー", "配列変数指定が間違っています。");
        ++s.position;
        if (list.count == list.values.size()) WrongSubscriptCount();
        list.values[list.count++] = subscript;
    }
    SkipBlanks();
    const ArrayVariable& array = DeclaredArray(list.number);
    size_t expected = array.maxima.size() - (mode == ArrayRefMode::Row ? 1 : 0);
    if (list.count != expected) WrongSubscriptCount();
    CheckSubscripts(array, list.Subscripts());
    return list;
}

int32_t ReadArrayElement() {
    ++Script().position;
    SubscriptList list = ReadSubscriptList(ArrayRefMode::Element);
    const int32_t value = ArrayElementValue(list.number, list.Subscripts());
    Trace("配列変数?%dへアクセス：値%d", list.number, value);
    return value;
}

ExprToken Computed(int32_t value) { return {TokenKind::Operand, OperandSource::Computed, value}; }

ExprToken ReadOperand();

ExprToken ReadNumericVariable() {
    ++Script().position;
    const ExprToken number = ReadOperand();
    const int32_t value = NumberValue(number.value);
    SkipBlanks();
    Trace("数字変数%%%dへアクセス：値%d", number.value, value);
    if (number.source != OperandSource::Constant) return Computed(value);
    return {TokenKind::Operand, OperandSource::Variable, value, number.value};
}

// An integer term, as the token that tells how to take its value again.
ExprToken ReadOperand() {
    NestingGuard guard;
    char c = SkipBlanks();
    if (c == '%') return ReadNumericVariable();
    if (c == '?') return Computed(ReadArrayElement());
    if (c == '[') return Computed(ReadBracketedExpr());
    if (c == '-' || IsAsciiDigit(c)) return {TokenKind::Operand, OperandSource::Constant, ReadDecimalLiteral()};
    return Computed(ReadNumericAlias());
}

// --- Integer expressions: tokens, then postfix, then the value ---

bool IsModWord(const char* p) {
    return (p[0] | 0x20) == 'm' && (p[1] | 0x20) == 'o' && (p[2] | 0x20) == 'd' &&
           (p[3] == ' ' || p[3] == '\t' || p[3] == '\n');
}

// The operator at `p` and its length in bytes, or 0 when none stands there.
int OperatorAt(const char* p, TokenKind& kind) {
    switch (*p) {
        case '+': kind = TokenKind::Add; return 1;
        case '-': kind = TokenKind::Subtract; return 1;
        case '*': kind = TokenKind::Multiply; return 1;
        case '/': kind = TokenKind::Divide; return 1;
        default: break;
    }
    if (!IsModWord(p)) return 0;
    kind = TokenKind::Modulo;
    return 3;
}

void Tokenise(std::vector<ExprToken>& tokens) {
    ScriptCursor& s = Script();
    bool expectOperand = true;
    int depth = 0;
    for (char c = SkipBlanks(); c != '\0'; c = SkipBlanks()) {
        if (c == '(' || c == ')') {
            tokens.push_back({c == '(' ? TokenKind::Open : TokenKind::Close});
            depth += c == '(' ? 1 : -1;
            ++s.position;
            continue;
        }
        TokenKind kind;
        if (int length = OperatorAt(s.Data() + s.position, kind)) {
            if (expectOperand && kind != TokenKind::Subtract) MalformedExpression();
            // A leading minus subtracts from 0, also after '*', '/' and mod: 2*-3 is (2*0)-3.
            if (expectOperand) tokens.push_back({TokenKind::Operand, OperandSource::Constant, 0});
            tokens.push_back({kind});
            s.position += length;
            expectOperand = true;
            continue;
        }
        if (!expectOperand) break;
        tokens.push_back(ReadOperand());
        expectOperand = false;
    }
    if (depth != 0) Fatal("エラー", "式のカッコの対応が間違っています");
}

int Precedence(TokenKind kind) { return kind == TokenKind::Add || kind == TokenKind::Subtract ? 1 : 2; }

void EmitOperatorsDownTo(int precedence, std::vector<ExprToken>& operators, std::vector<ExprToken>& postfix) {
    while (!operators.empty() && operators.back().kind != TokenKind::Open &&
           Precedence(operators.back().kind) >= precedence) {
        postfix.push_back(operators.back());
        operators.pop_back();
    }
}

void CloseGroup(std::vector<ExprToken>& operators, std::vector<ExprToken>& postfix) {
    EmitOperatorsDownTo(0, operators, postfix);
    if (operators.empty()) MalformedExpression();
    operators.pop_back();
}

// Two levels, both left-associative; a parenthesised group goes out as one unit.
void ToPostfix(std::span<const ExprToken> tokens, std::vector<ExprToken>& postfix, std::vector<ExprToken>& operators) {
    postfix.clear();
    operators.clear();
    bool expectOperand = true;
    for (const ExprToken& token : tokens) {
        switch (token.kind) {
            case TokenKind::Operand:
            case TokenKind::Open:
                if (!expectOperand) MalformedExpression();
                (token.kind == TokenKind::Open ? operators : postfix).push_back(token);
                expectOperand = token.kind == TokenKind::Open;
                break;
            case TokenKind::Close:
                if (expectOperand) MalformedExpression();
                CloseGroup(operators, postfix);
                break;
            default:
                if (expectOperand) MalformedExpression();
                EmitOperatorsDownTo(Precedence(token.kind), operators, postfix);
                operators.push_back(token);
                expectOperand = true;
                break;
        }
    }
    if (expectOperand) MalformedExpression();
    EmitOperatorsDownTo(0, operators, postfix);
    if (!operators.empty()) MalformedExpression();
}

// 32-bit wrap-around as the engine always had; INT_MIN / -1 wraps instead of trapping.
// Inline in every evaluation, which mostly applies one operator.
[[gnu::always_inline]] inline int32_t Apply(TokenKind kind, int32_t left, int32_t right) {
    uint32_t a = static_cast<uint32_t>(left);
    uint32_t b = static_cast<uint32_t>(right);
    switch (kind) {
        case TokenKind::Add: return static_cast<int32_t>(a + b);
        case TokenKind::Subtract: return static_cast<int32_t>(a - b);
        case TokenKind::Multiply: return static_cast<int32_t>(a * b);
        case TokenKind::Divide:
            if (right == 0) Fatal("０除算エラー", "０で除算しました。");
            return right == -1 ? static_cast<int32_t>(0u - a) : left / right;
        case TokenKind::Modulo:
            if (right == 0) Fatal("０除算エラー", "０で剰余演算しました。");
            return right == -1 ? 0 : left % right;
        default: MalformedExpression();
    }
}

// `valueOf` gives each operand's value; a lambda, so that it is inlined. `stack` has room for
// a value per token, more than the operands can ever stack up.
template <typename ValueOf>
int32_t Evaluate(std::span<const ExprToken> postfix, std::span<int32_t> stack, ValueOf valueOf) {
    size_t depth = 0;
    for (const ExprToken& token : postfix) {
        if (token.kind == TokenKind::Operand) {
            stack[depth++] = valueOf(token);
            continue;
        }
        if (depth < 2) MalformedExpression();
        --depth;
        stack[depth - 1] = Apply(token.kind, stack[depth - 1], stack[depth]);
    }
    if (depth != 1) MalformedExpression();
    return stack[0];
}

// --- Expressions read before ---

void KeepDecoded(int32_t start, std::span<const ExprToken> postfix) {
    if (postfix.size() > kMaxDecodedTokens || !Work().expressions.Keeps(start)) return;
    DecodedIntExpr fresh;
    for (const ExprToken& token : postfix) {
        if (token.kind == TokenKind::Operand && token.source == OperandSource::Computed) return;
        if (token.kind != TokenKind::Operand || token.source != OperandSource::Variable) continue;
        fresh.lowestVariable = fresh.readsVariables ? std::min(fresh.lowestVariable, token.variable) : token.variable;
        fresh.highestVariable = fresh.readsVariables ? std::max(fresh.highestVariable, token.variable) : token.variable;
        fresh.readsVariables = true;
    }
    DecodedIntExpr& decoded = Work().expressions.Take(start);
    decoded = fresh;
    decoded.end = Script().position;
    decoded.count = static_cast<uint32_t>(postfix.size());
    std::copy(postfix.begin(), postfix.end(), decoded.postfix.begin());
}

// False when a variable number is out of range, whose error only reading the text again
// raises where it always was.
bool VariablesInRange(const DecodedIntExpr& decoded) {
    return !decoded.readsVariables || (IsVariableNumber(decoded.lowestVariable) && IsVariableNumber(decoded.highestVariable));
}

// A decoded operand's value: a variable's is today's.
int32_t CurrentValue(const ExprToken& token) {
    if (token.source != OperandSource::Variable) return token.value;
    return Variables().numbers[static_cast<size_t>(token.variable)];
}

// Apart from the frequent shapes, so that their path saves no registers for it.
[[gnu::noinline]] int32_t EvaluatePostfix(const DecodedIntExpr& decoded) {
    std::array<int32_t, kMaxDecodedTokens> stack;
    const auto currentValue = [](const ExprToken& token) { return CurrentValue(token); };
    return Evaluate({decoded.postfix.data(), decoded.count}, stack, currentValue);
}

// A lone operand and a single operation, the most frequent expressions, are taken without the
// stack: a valid postfix of three tokens is two operands and their operator. Inline on both
// paths that take decoded forms.
bool IsShort(const DecodedIntExpr& decoded) { return decoded.count == 1 || decoded.count == 3; }
[[gnu::always_inline]] inline int32_t ShortValue(const DecodedIntExpr& decoded) {
    const ExprToken* postfix = decoded.postfix.data();
    if (decoded.count == 1) return CurrentValue(postfix[0]);
    return Apply(postfix[2].kind, CurrentValue(postfix[0]), CurrentValue(postfix[1]));
}

// Whether the decoded form stands for reading the text, which would trace the variable reads or
// raise an error for an operand: the nesting error, or a variable out of range, whose error only
// reading the text raises where it always was. Only the arithmetic's own errors come after the
// read position has moved, as they do when the text is read.
[[gnu::always_inline]] inline bool Takes(const DecodedIntExpr& decoded) {
    return Work().nesting < kMaxNesting - 1 && !(decoded.readsVariables && TraceOn()) && VariablesInRange(decoded);
}

// A short form while nothing is traced and the debug window was never made, asked without a
// call, so that the frequent path saves no registers.
bool TakesShortAtOnce(const DecodedIntExpr& decoded) {
    const TraceSwitch& trace = DebugTrace();
    return IsShort(decoded) && !trace.commandLog && !trace.windowMade && Takes(decoded);
}

int32_t NoteLastValue(int32_t value) {
    Variables().lastExpressionValue = value;
    return value;
}

[[gnu::noinline]] int32_t ReadAndKeepTerm(int32_t start) {
    const ExprToken term = ReadOperand();
    if (term.source == OperandSource::Constant && Work().literals.Keeps(start))
        Work().literals.Take(start) = {Script().position, term.value};
    return term.value;
}

// Reads the expression from the text and keeps its decoded form when it has one.
[[gnu::noinline]] int32_t ReadAndDecode(int32_t start) {
    ExpressionWork& work = Work();
    TokenFrame frame;
    Tokenise(work.tokens);
    // A lone operand, the most frequent expression, is its own value.
    const std::span<const ExprToken> tokens = frame.Tokens();
    if (tokens.size() == 1 && tokens[0].kind == TokenKind::Operand) {
        KeepDecoded(start, tokens);
        return tokens[0].value;
    }
    ToPostfix(tokens, work.postfix, work.operators);
    KeepDecoded(start, work.postfix);
    work.values.resize(work.postfix.size());
    return Evaluate(work.postfix, work.values, [](const ExprToken& token) { return token.value; });
}

// The expression at `start` from the text, or from a decoded form that needs the stack or the
// debug window's answer.
[[gnu::noinline]] int32_t ReadIntExprAt(int32_t start, const DecodedIntExpr* decoded) {
    if (!decoded || !Takes(*decoded)) return NoteLastValue(ReadAndDecode(start));
    Script().position = decoded->end;
    return NoteLastValue(IsShort(*decoded) ? ShortValue(*decoded) : EvaluatePostfix(*decoded));
}

// --- String operands ---

void AppendStrTerm(std::string& out);

void AppendStringLiteral(std::string& out) {
    ScriptCursor& s = Script();
    int32_t start = ++s.position;
    for (char c = s.Current(); c != '"'; c = s.Current()) {
        if (c == '\n' || c == '\0') Fatal("構文エラー", "文字列中に改行が有ります。");
        if (s.position - start >= kMaxStringLength) {
            std::string_view literal(s.Data() + start, static_cast<size_t>(s.position - start));
            FatalScriptError(SJ("構文エラー"),
                             Format(SJ("文字列が長すぎます。:%s").c_str(), std::string(platform::SjisPrefix(literal, kMaxStringLength)).c_str()));
        }
        ++s.position;
    }
    out.append(s.Data() + start, static_cast<size_t>(s.position - start));
    ++s.position;
    SkipBlanks();
}

void ExpectConditionClose(char closing) {
    if (SkipBlanks() != closing) Fatal("エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
    ++Script().position;
}

// Both operands are read; only the chosen one stays in `out`.
void AppendChoice(std::string& out, bool takeFirst) {
    size_t start = out.size();
    AppendStrTerm(out);
    size_t middle = out.size();
    AppendStrTerm(out);
    if (takeFirst) out.resize(middle);
    else out.erase(start, middle - start);
}

void AppendStringAlias(std::string& out) {
    WordBuffer buffer;
    const std::string* value = FindStringAlias(ReadWord(buffer));
    if (!value) Fatal("構文エラー", "文字列が来るべきところに文字列がありません。");
    out += *value;
}

void AppendStrTerm(std::string& out) {
    NestingGuard guard;
    ScriptCursor& s = Script();
    switch (SkipBlanks()) {
        case '$': {
            ++s.position;
            const int32_t number = ReadIntTerm();
            const std::string& value = StringValue(number);
            out += value;
            SkipBlanks();
            Trace("文字列変数$%dへアクセス：値\"%s\"", number, value.c_str());
            return;
        }
        case '"': AppendStringLiteral(out); return;
        case '(': {
            ++s.position;
            bool shown = FileLogContains(ReadStrExpr());
            ExpectConditionClose(')');
            AppendChoice(out, shown);
            return;
        }
        case '[': {
            ++s.position;
            bool passed = LabelLogContains(ReadLabel());
            ExpectConditionClose(']');
            AppendChoice(out, passed);
            return;
        }
        default: AppendStringAlias(out); return;
    }
}

void CheckStringLength(const std::string& text) {
    if (text.size() > kMaxStringLength) Fatal("エラー", "文字列が長すぎます。");
}

[[noreturn]] void WrongColour() {
    Fatal("構文エラー", "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

char SkipWhite() {
    ScriptCursor& s = Script();
    while (IsBlank(s.Current()) || s.Current() == '\n') ++s.position;
    return s.Current();
}

void MissingComma() { Fatal("構文エラー", "コンマが必要なところにコンマが有りません。"); }

std::string ReadToken() {
    WordBuffer buffer;
    return std::string(ReadWord(buffer));
}

// A literal read before is taken from its decoded form, as long as reading it could not raise
// the nesting error. Reading the text is kept apart, so that the frequent path saves no
// registers for it.
int32_t ReadIntTerm() {
    ExpressionWork& work = Work();
    ScriptCursor& s = Script();
    const int32_t start = s.position;
    if (const DecodedLiteral* literal = work.literals.Find(start); literal && work.nesting < kMaxNesting) {
        s.position = literal->end;
        return literal->value;
    }
    return ReadAndKeepTerm(start);
}

int32_t ReadIntExpr() {
    const int32_t start = Script().position;
    const DecodedIntExpr* decoded = Work().expressions.Find(start);
    if (!decoded || !TakesShortAtOnce(*decoded)) return ReadIntExprAt(start, decoded);
    Script().position = decoded->end;
    return NoteLastValue(ShortValue(*decoded));
}

std::string ReadStrExpr() {
    ScriptCursor& s = Script();
    std::string out;
    AppendStrTerm(out);
    CheckStringLength(out);
    while (s.Current() == '+') {
        ++s.position;
        AppendStrTerm(out);
        CheckStringLength(out);
    }
    return out;
}

uint32_t ParseHexColour(const char* six) {
    uint32_t colour = 0;
    for (int i = 0; i < 6; ++i) {
        int digit = HexDigitValue(six[i]);
        if (digit < 0) WrongColour();
        colour = colour << 4 | static_cast<uint32_t>(digit);
    }
    return colour;
}

uint32_t ReadColour() {
    ScriptCursor& s = Script();
    if (SkipBlanks() == '#') {
        uint32_t colour = ParseHexColour(s.Data() + s.position + 1);
        s.position += 7;
        return colour;
    }
    std::string value = ReadStrExpr();
    if (value.empty() || value[0] != '#') WrongColour();
    return ParseHexColour(value.c_str() + 1);
}

ArrayRef ReadArrayRef(ArrayRefMode mode) {
    SubscriptList list = ReadSubscriptList(mode);
    std::span<const int32_t> subscripts = list.Subscripts();
    return {list.number, std::vector<int32_t>(subscripts.begin(), subscripts.end())};
}

std::string FullWidthNumber(int32_t value) {
    static constexpr char kFullWidthMinus[] = "\x81\x7C";
    std::string out;
    for (char c : std::to_string(value)) {
        if (c == '-') {
            out += kFullWidthMinus;
            continue;
        }
        out += '\x82';
        out += static_cast<char>(0x4F + (c - '0'));
    }
    return out;
}

}  // namespace zent
