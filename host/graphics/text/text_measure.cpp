/*
 * Works out how much room a script line takes before it is typed. CountTextCells walks the text,
 * passing over inline codes and ruby readings, and CursorAfterText adds the result to the cursor's
 * place on the page. The row filler and the last-row test both derive their answers from that sum.
 * Nothing here moves the cursor or changes the window.
 */
#include "host/graphics/text/text_measure.h"

#include <algorithm>

#include "host/core/script/command_arguments.h"
#include "host/graphics/text/text_layout.h"
#include "host/graphics/text/text_window.h"
#include "platform/system/ascii_text.h"
#include "platform/system/codepage.h"

namespace zent {
namespace {

constexpr char kFullWidthSpace[] = "\x81\x40";
constexpr size_t kColourDigits = 6;

bool IsHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    return i;
}

// Where a "!d", "!w", "!s" or "!sd" code ends; `i` itself when the '!' starts none.
size_t ExclamationCodeEnd(std::string_view text, size_t i) {
    const char code = i + 1 < text.size() ? text[i + 1] : '\0';
    // Tested first because "!sd" takes no number, while the other codes need at least one digit.
    // "!w500" ends five bytes on; "!wx" is no code, so its '!' takes a cell.
    if (code == 's' && i + 2 < text.size() && text[i + 2] == 'd') return i + 3;
    if ((code == 'd' || code == 'w' || code == 's') && i + 2 < text.size() && IsAsciiDigit(text[i + 2]))
        return SkipDigits(text, i + 2);
    return i;
}

bool IsColourCode(std::string_view text, size_t i) {
    // The last digit sits at i + 6 and must exist, so "#FFFFFF" at the very end of the text still
    // counts.
    if (i + kColourDigits >= text.size()) return false;
    for (size_t k = 1; k <= kColourDigits; ++k)
        if (!IsHexDigit(text[i + k])) return false;
    return true;
}

size_t BraceEnd(std::string_view text, size_t i) {
    // A brace that is never closed swallows the rest of the text.
    const size_t close = text.find('}', i);
    return close == std::string_view::npos ? text.size() : close + 1;
}

int32_t CountEnglishCells(std::string_view text) {
    int64_t bytes = 0;
    for (char c : text)
        if (c != '@' && c != '\\' && c != '_') ++bytes;
    // Two single-byte letters share a cell, rounded up: five bytes take three cells.
    return static_cast<int32_t>((bytes + 1) / 2);
}

// Where the cursor stands after `text`: cells counted along the page from its first row.
struct CursorAfter {
    int64_t cells = 0;
    int32_t perRow = 1;
    int32_t rows = 1;
};

CursorAfter CursorAfterText(std::string_view text) {
    const TextWindow& w = TextWin();
    // At the start of a page the requested direction counts, as it has not been taken over yet.
    const bool vertical = w.column == 0 && w.line == 0 ? w.verticalRequested : w.verticalNow;
    // At least 1, because the callers divide by it.
    const int32_t perRow = std::max(1, CellsPerLine(w, vertical));
    return {int64_t{w.line} * perRow + w.column + CountTextCells(text), perRow, LinesPerPage(w, vertical)};
}

}  // namespace

int32_t CountTextCells(std::string_view text) {
    const TextWindow& w = TextWin();
    if (w.englishMode) return CountEnglishCells(text);
    const bool rubyOn = RubyIsOn(w, text);
    bool inRuby = false, inReading = false;
    int32_t cells = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inReading) {
            if (c == ')') inReading = inRuby = false;
            i += c == ')' ? 1 : platform::SjisCharWidth(text, i);
            continue;
        }
        size_t next = i + 1;
        switch (c) {
            case '\t': case ' ': case '@': case '\\': case '_': case '>': break;
            // Inside ruby the reading starts here and runs to the ')', so a base of two characters
            // takes two cells however long its reading is. Outside ruby the '/' is passed over
            // without a cell.
            case '/': inReading = inRuby; break;
            case '!': next = ExclamationCodeEnd(text, i); break;
            case '#': next = IsColourCode(text, i) ? i + kColourDigits + 1 : i; break;
            case '&': next = SkipDigits(text, i + 1); break;
            case '<': next = SkipDigits(text, i + 1); break;
            case '{': next = BraceEnd(text, i); break;
            case '(':
                if (rubyOn && !inRuby) inRuby = true;
                else next = i;
                break;
            default: next = i; break;
        }
        // An unmoved position marks an ordinary character. It is stepped over at its full width,
        // so the second byte of a two-byte character is never taken for a code such as '\\'.
        if (next == i) {
            ++cells;
            next = i + platform::SjisCharWidth(text, i);
        }
        i = next;
    }
    return cells;
}

std::string RowFillingSpaces(std::string_view text) {
    const CursorAfter after = CursorAfterText(text);
    const int64_t used = after.cells % after.perRow;
    std::string spaces;
    // A full row needs no filling; without this test a whole blank row would be added.
    if (used == 0) return spaces;
    // With 23 cells per row and the text ending at 51, 5 cells are used and 18 spaces follow.
    for (int64_t k = used; k < after.perRow; ++k) spaces += kFullWidthSpace;
    return spaces;
}

bool TextEndsOnLastRow(std::string_view text) {
    const CursorAfter after = CursorAfterText(text);
    // Looks at the last cell filled, not the one after it: 46 cells in rows of 23 end on row 1,
    // not row 2. The lower limit covers an empty text at the page start.
    const int64_t lastCell = std::max<int64_t>(after.cells - 1, 0);
    return lastCell / after.perRow >= after.rows - 1;
}

}  // namespace zent
