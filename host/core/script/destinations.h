#pragma once

namespace zent {

// How the number behind '%' or '$' is read: one integer term, or a whole integer expression.
enum class VariableNumberSyntax { Term, Expression };

// Skips blanks; the next byte must be `sigil` ('%' or '$'), else the fatal "構文エラー" with
// `utf8Message`. Returns the variable number behind it, not yet tested against the count, for
// commands that read further arguments before the test or whose number is an expression.
int ReadVariableNumber(char sigil, VariableNumberSyntax syntax, const char* utf8Message);

}  // namespace zent
