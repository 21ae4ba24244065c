#include "layer/shell/redraw_switch.h"

#include <optional>

#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent::morrow {
namespace {

RedrawSwitch& Switch() {
    static RedrawSwitch state;
    return state;
}

// Sits in front of the game window's procedure while painting is off: each frame the window
// is given leaves the suppressed part as it was on screen.
std::optional<intptr_t> RedrawWndProc(const platform::Message& m) {
    const RedrawSwitch& state = Switch();
    if (m.id != platform::msg::Paint || m.lParam == 0 || state.paintingOn) return std::nullopt;
    auto* update = reinterpret_cast<platform::PaintUpdate*>(m.lParam);
    const PaintRect& r = state.suppressed;
    if (r.WholeClient()) update->wholeHeld = true;
    else update->held.push_back({r.left, r.top, r.right, r.bottom});
    return std::nullopt;
}

}  // namespace

const RedrawSwitch& Redraw() { return Switch(); }

void SetPainting(bool on, PaintRect suppressed) {
    RedrawSwitch& state = Switch();
    if (state.paintingOn && !on) platform::AddWindowHook(RedrawWndProc);
    if (!state.paintingOn && on) platform::RemoveWindowHook(RedrawWndProc);
    state.paintingOn = on;
    state.suppressed = suppressed;
}

// The rectangle is a window update rectangle: right and bottom lie one past the last pixel.
bool PaintSuppressedAt(int32_t x, int32_t y) {
    const RedrawSwitch& state = Switch();
    if (state.paintingOn) return false;
    const PaintRect& r = state.suppressed;
    return r.WholeClient() || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
}

}  // namespace zent::morrow
