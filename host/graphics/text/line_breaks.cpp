/*
 * Moves the text window's cursor to new lines and indents them, writing the matching characters to
 * the history where a function is meant to record them.
 */
#include "host/graphics/text/line_breaks.h"

#include <algorithm>

#include "host/core/engine/fatal_error.h"
#include "host/core/state/history_log.h"
#include "host/graphics/text/text_layout.h"
#include "host/graphics/text/text_window.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

constexpr char kFullWidthSpace[] = "\x81\x40";

}  // namespace

int32_t TextLineFeed() {
    AppendHistoryChar('\n');
    TextLineBreak();
    return 1;
}

void TextLineBreak() {
    TextWindow& w = TextWin();
    ++w.line;
    w.column = 0;
    if (w.line >= LinesPerPage(w, w.verticalNow))
        FatalScriptError(SJ("エラー"), SJ("文字が枠をはみ出してしまいました。"));
}

void TextIndentLine() {
    TextWindow& w = TextWin();
    if (w.indent <= 0) return;
    AppendHistoryChar('\n');
    // An indent of 50 on a 20-cell line gives 20 spaces.
    const int32_t steps = std::min(w.indent, CellsPerLine(w, w.verticalNow));  // scripts may give any count
    for (int32_t i = 0; i < steps; ++i) {
        ++w.column;
        AppendHistoryChar(kFullWidthSpace[0]);
        AppendHistoryChar(kFullWidthSpace[1]);
    }
}

}  // namespace zent
