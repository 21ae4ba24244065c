#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/script/script_text.h"

namespace zent {

// Argument readers: each works at the read position of the ScriptCursor and leaves it
// behind what it read. Errors are fatal script errors.

constexpr int kMaxStringLength = 8190;

// Spaces and tabs; returns the next character. Inline, as every reader calls it, mostly to
// find nothing to skip.
inline char SkipBlanks() {
    ScriptCursor& s = Script();
    const char* text = s.Data();
    int32_t position = s.position;
    // Anything above the space is no blank: most reads stop here, with nothing to write back.
    if (static_cast<unsigned char>(text[position]) > ' ') return text[position];
    while (text[position] == ' ' || text[position] == '\t') ++position;
    s.position = position;
    return text[position];
}
char SkipWhite();   // spaces, tabs and newlines
[[noreturn]] void MissingComma();
// Between most arguments, so inline.
inline void ExpectComma() {
    if (SkipBlanks() != ',') MissingComma();
    ++Script().position;
    SkipBlanks();
}
// A word of letters, '_' and (after the first) digits, lower-cased; blanks behind skipped.
std::string ReadToken();
int32_t ReadIntExpr();
std::string ReadStrExpr();
int32_t ReadIntTerm();
uint32_t ReadColour();
uint32_t ParseHexColour(const char* six);

enum class ArrayRefMode { Element = 1, Row = 2 };
struct ArrayRef {
    int number;
    std::vector<int32_t> subscripts;
};
// The read position is behind the '?'; the subscripts are checked against the declaration.
ArrayRef ReadArrayRef(ArrayRefMode mode);

// Full-width digits (and minus) of a number, as text lines show numeric variables.
std::string FullWidthNumber(int32_t value);

}  // namespace zent
