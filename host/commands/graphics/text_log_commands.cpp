// Reading text back: the text log's pages, the cursor's pixel position, plain text of a line.
#include <algorithm>
#include <string>
#include <string_view>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/core/state/history_log.h"
#include "host/graphics/text/text_window.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// --- The text log ---

int CommandLookbackFlush() {
    ResetHistoryLog();
    return 0;
}

int CommandCheckPage() {
    const int number = ReadNumberDestination("checkpageの第一引数は数字変数です。");
    ExpectComma();
    const int32_t pages = ReadIntExpr();
    // The count is made signed before comparing; against an unsigned size a negative page number
    // would turn into a huge one. With 3 pages in the log, 3 gives 1 and 4 gives 0.
    StoreNumber(number, pages <= static_cast<int64_t>(History().lines.size()) ? 1 : 0);
    return 0;
}

// Characters are copied whole; `drop` decides on the single-byte ones.
template <typename Drop>
std::string WithoutSingleBytes(std::string_view text, Drop drop) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // The text is stepped by whole characters because the second byte of a Shift-JIS character
        // can be 0x5C, the code of the backslash. A filter working byte by byte would tear such
        // characters apart.
        const size_t width = platform::SjisCharWidth(text, i);
        if (width == 1 && drop(text[i])) {
            ++i;
            continue;
        }
        out.append(text.substr(i, width));
        i += width;
    }
    return out;
}

bool IsNewline(char c) { return c == '\n'; }
// Used by gettext, which drops the page marks as well; getlogtext removes only the newlines and
// keeps them.
bool IsNewlineOrPageMark(char c) { return c == '\n' || c == '\\'; }

int CommandGetText() {
    const int number = ReadStringDestination("gettextの引数は文字変数です。");
    StoreString(number, WithoutSingleBytes(GetHistoryLine(0), IsNewlineOrPageMark));
    return 0;
}

// A page number below 0 reads the page being written, like 0.
template <HistoryList list>
int CommandGetLog() {
    const int number = ReadStringDestination(list == HistoryList::Text ? "getlogの引数は文字変数です。"
                                                                        : "gettaglogの引数は文字変数です。");
    ExpectComma();
    StoreString(number, GetHistoryLine(ReadIntExpr(), list));
    return 0;
}

int CommandGetLogText() {
    const int number = ReadStringDestination("getlogtextの引数は文字変数です。");
    ExpectComma();
    StoreString(number, WithoutSingleBytes(GetHistoryLine(ReadIntTerm()), IsNewline));
    return 0;
}

// --- Cursor positions ---

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Vertical text runs its columns from the right edge of the box.
PixelPoint CellPixel(int32_t column, int32_t line) {
    const TextWindow& w = TextWin();
    if (w.verticalNow)
        return {Wrap32(w.textLeft + (int64_t{w.charsPerLine} - line - 1) * w.xPitch),
                Wrap32(w.textTop + int64_t{column} * w.yPitch)};
    return {Wrap32(w.textLeft + int64_t{column} * w.xPitch), Wrap32(w.textTop + int64_t{line} * w.yPitch)};
}

// Reads both destinations first, then works out the point once and stores its two halves, so that
// x and y belong to the same cursor state. The message serves for either destination.
void StorePoint(const char* utf8Message, PixelPoint (*where)()) {
    const int xNumber = ReadNumberDestination(utf8Message);
    ExpectComma();
    const int yNumber = ReadNumberDestination(utf8Message);
    const PixelPoint point = where();
    StoreNumber(xNumber, point.x);
    StoreNumber(yNumber, point.y);
}

PixelPoint CursorPixel() { return CellPixel(TextWin().column, TextWin().line); }
PixelPoint SavedCursorPixel() { return CellPixel(TextWin().savedColumn, TextWin().savedLine); }
PixelPoint NextLinePixel() {
    const TextWindow& w = TextWin();
    return {w.textLeft, Wrap32(w.textTop + (int64_t{w.line} + 1) * w.yPitch)};
}

int CommandGetCursorPos() {
    StorePoint("getcurposの第１，２引数は数字変数です。", CursorPixel);
    return 0;
}

int CommandGetCursorPos2() {
    StorePoint("getcurpos2の第１，２引数は数字変数です。", SavedCursorPixel);
    return 0;
}

int CommandGetNextLine() {
    StorePoint("getnextlineの第１，２引数は数字変数です。", NextLinePixel);
    return 0;
}

// --- Plain text ---

[[noreturn]] void WrongRuby() { FatalScriptError(SJ("エラー"), SJ("ルビ形式に間違いがあります。")); }

// The text without '\' marks and with every "(base/reading)" group reduced to its base.
std::string PlainText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Tested before the special characters, because a second byte may have the value of a
        // backslash and would otherwise be dropped.
        if (platform::IsSjisLeadByte(static_cast<unsigned char>(c))) {
            // A lead byte that ends the text counts as one byte, so the position never runs past
            // the end.
            const size_t width = std::min<size_t>(2, text.size() - i);
            out.append(text.substr(i, width));
            i += width;
            continue;
        }
        if (c == '(') {
            // A plain byte search is enough here: '/' and ')' lie below 0x40, where Shift-JIS has
            // no second bytes.
            const size_t slash = text.find('/', i + 1);
            // Any '(' outside a group opens one, so a bracket without a slash and a closing
            // bracket behind it ends the script with an error.
            if (slash == std::string_view::npos) WrongRuby();
            const size_t close = text.find(')', slash + 1);
            if (close == std::string_view::npos) WrongRuby();
            // For "(ABC/xy)d" the slash is at 4 and the closing bracket at 7: the 3 bytes from 1
            // are kept and reading goes on at 8. The base is copied as it stands, without dropping
            // marks inside it.
            out.append(text.substr(i + 1, slash - i - 1));
            i = close + 1;
            continue;
        }
        if (c != '\\') out += c;
        ++i;
    }
    return out;
}

int CommandToPlain() {
    const int number = ReadStringDestination("toplainの引数は文字変数です。");
    ExpectComma();
    StoreString(number, PlainText(ReadStrExpr()));
    return 0;
}

constexpr CommandRow kGameRows[] = {
    {"lookbackflush", CommandLookbackFlush},
    {"checkpage", CommandCheckPage},
    {"getnextline", CommandGetNextLine},
    {"getcursorpos", CommandGetCursorPos},
    {"getcursorpos2", CommandGetCursorPos2},
    {"toplain", CommandToPlain},
    {"gettext", CommandGetText},
    {"getlog", CommandGetLog<HistoryList::Text>},
    {"gettaglog", CommandGetLog<HistoryList::Tags>},
    {"getlogtext", CommandGetLogText},
};

}  // namespace

void RegisterTextLogCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
