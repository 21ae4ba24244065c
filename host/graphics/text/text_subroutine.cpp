/*
 * Finishes a wait that was handed to a text subroutine, with a line feed or a page clear. Flags in
 * TextWin().textSubroutine carry the state between calls, including a clear put off until later.
 */
#include "host/graphics/text/text_subroutine.h"

#include "host/core/state/history_log.h"
#include "host/graphics/text/line_breaks.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"

namespace zent {
namespace {

constexpr int32_t kClickWaitKind = 0;
constexpr int32_t kPageWaitKind = 1;

void ClearPage() {
    TextWindow& window = TextWin();
    window.column = 0;
    window.line = 0;
    FlushHistoryLine();
    ClearTextWindow();
}

}  // namespace

void EndTextSubroutineWait(bool deferPageClear) {
    TextWindow& window = TextWin();
    TextSubroutine& sub = window.textSubroutine;
    if (!sub.pending) return;
    // Dropped before acting, so a second call does nothing.
    sub.pending = false;
    if (sub.waitKind == kClickWaitKind) {
        // At column 0 the cursor already begins a line, and another feed would leave a blank one.
        if (sub.lineEndFollows && window.column != 0) TextLineFeed();
    } else if (sub.waitKind == kPageWaitKind) {
        if (deferPageClear) sub.pageClearPending = true;
        else ClearPage();
    }
}

void CarryOutPendingPageClear() {
    TextSubroutine& sub = TextWin().textSubroutine;
    if (!sub.pageClearPending) return;
    // Reset first, so one request clears one page.
    sub.pageClearPending = false;
    ClearPage();
}

}  // namespace zent
