/*
 * Keeps the one shared call stack. A subroutine call pushes its return position before it jumps,
 * so a full stack ends in the fatal error with no jump made.
 */
#include "host/core/script/call_stack.h"

#include "host/core/engine/fatal_error.h"
#include "host/core/script/script_text.h"
#include "platform/system/sjis_text.h"

namespace zent {

namespace detail {
CallStack gCallStack;
}  // namespace detail

void PushReturnPosition(int32_t position, const char* overflowMessage) {
    CallStack& calls = Calls();
    // Depth 999 still takes an entry; at 1000 the error comes before anything is written.
    if (calls.depth >= kCallStackSize) FatalScriptError(SJ("スタックエラー"), SJ(overflowMessage));
    calls.entries[static_cast<size_t>(calls.depth++)] = position;
    calls.changedSinceSavePoint = true;
}

void CallSubroutine(int32_t returnPosition, std::string_view label, const char* overflowMessage) {
    PushReturnPosition(returnPosition, overflowMessage);
    JumpToLabel(label);
}

}  // namespace zent
