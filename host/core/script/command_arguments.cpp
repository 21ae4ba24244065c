/*
 * Reads argument pieces that commands share, moving the script's read position past what it takes,
 * and adds text helpers that work only on what they are passed. A destination is read marker
 * first, then number, and its range is tested last.
 */
#include "host/core/script/command_arguments.h"

#include <limits>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int ReadDestination(char marker, const char* utf8Message) {
    if (SkipBlanks() != marker) FatalScriptError(SJ("構文エラー"), SJ(utf8Message));
    ++Script().position;
    return ReadIntTerm();
}

}  // namespace

int ReadNumberDestination(const char* utf8Message) {
    int number = ReadDestination('%', utf8Message);
    RequireNumberVariable(number);
    return number;
}

int ReadStringDestination(const char* utf8Message) {
    int number = ReadDestination('$', utf8Message);
    RequireStringVariable(number);
    return number;
}

bool StepOverListComma() {
    if (SkipBlanks() != ',') return false;
    ExpectComma();
    return true;
}

int32_t LeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // One above the largest int32, which is the magnitude of the smallest: "-2147483648" keeps its
    // value, while "2147483648" is lowered to 2147483647 below.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Capping after each digit keeps the 64-bit product from overflowing, however many digits
        // follow.
        if (magnitude > kLimit) magnitude = kLimit;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int CompareBytes(std::string_view a, std::string_view b) {
    // The size of a nonzero result is unspecified, so only its sign is passed on.
    int order = a.compare(b);  // char_traits<char> orders bytes as unsigned values
    return (order > 0) - (order < 0);
}

bool IsStatementEnd(char c) { return c == '\n' || c == ':' || c == ';' || c == '\0'; }

}  // namespace zent
