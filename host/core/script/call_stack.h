#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zent {

constexpr int kCallStackSize = 1000;

// Shared by gosub, defsub, textgosub, rgosub and for: a return position is >= 0; a negative
// entry tops a four-entry for frame (variable, end, step, -loop position).
struct CallStack {
    int32_t depth = 0;
    std::array<int32_t, kCallStackSize> entries{};
    int32_t textSubroutineDepth = 0;
    bool inTextSubroutine = false;
    int32_t rightClickReturnPending = 0;
    int32_t interruptedWaitKind = 0;
    // Set by every change of `depth` or `entries`: a save point copies the stack only then.
    bool changedSinceSavePoint = true;
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern CallStack gCallStack;
}  // namespace detail
inline CallStack& Calls() { return detail::gCallStack; }

// Pushes a return position; a full stack is the fatal "スタックエラー" with `overflowMessage`
// (UTF-8), which names the command that overflowed it.
void PushReturnPosition(int32_t position, const char* overflowMessage);
// Every subroutine call of the engine: push where to come back, then jump to the label.
void CallSubroutine(int32_t returnPosition, std::string_view label, const char* overflowMessage);

}  // namespace zent
