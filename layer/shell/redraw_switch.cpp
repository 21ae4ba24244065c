#include "layer/shell/redraw_switch.h"

namespace zent::morrow {
namespace {

RedrawSwitch& Switch() {
  static RedrawSwitch state;
  return state;
}

}  // namespace

const RedrawSwitch& Redraw() { return Switch(); }

void SetPainting(bool on, PaintRect suppressed) {
  RedrawSwitch& state = Switch();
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
