#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"

namespace zent {

// Argument pieces that several command families read the same way.

enum class VariableKind { Number, String };

struct VariableRef {
    VariableKind kind;
    int number;
};

// A '%' or '$' at the read position (after blanks) and the variable number behind it, read as
// an integer term; nothing is read when neither character is there. The number is not checked.
// The commonest commands begin with it, so it is inline.
inline std::optional<VariableRef> TryReadVariableRef() {
    const char c = SkipBlanks();
    if (c != '%' && c != '$') return std::nullopt;
    ++Script().position;
    const VariableKind kind = c == '%' ? VariableKind::Number : VariableKind::String;
    return VariableRef{kind, ReadIntTerm()};
}

// "%n" / "$n" output arguments: a missing '%' or '$' is the syntax error `utf8Message`, a
// number outside the variable table the range error of its kind.
// The message is a plain pointer, as the commonest commands call these: nothing is measured
// unless it is shown.
int ReadNumberDestination(const char* utf8Message);
int ReadStringDestination(const char* utf8Message);

inline void RequireNumberVariable(int number) {
    if (!IsVariableNumber(number)) NumberVariableRangeError();
}
inline void RequireStringVariable(int number) {
    if (!IsVariableNumber(number)) StringVariableRangeError();
}
// The range test of the reference's own kind.
inline void RequireVariable(const VariableRef& ref) {
    if (ref.kind == VariableKind::Number) RequireNumberVariable(ref.number);
    else RequireStringVariable(ref.number);
}

// Behind one item of an argument list: steps over a following comma (and the blanks around
// it) and returns true, or returns false when the list ends here.
bool StepOverListComma();

// The leading decimal number of a text as C's atoi reads it (blanks, sign, digits), held to
// the 32-bit range instead of overflowing.
int32_t LeadingInteger(std::string_view text);

// Script arithmetic wraps in 32 bits.
inline int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }


// -1, 0 or 1 as `a` sorts before, equal to or after `b`, byte by byte as unsigned values.
int CompareBytes(std::string_view a, std::string_view b);

// True when `c` ends a statement: line feed, ':', ';' or the end of the text.
bool IsStatementEnd(char c);

}  // namespace zent
