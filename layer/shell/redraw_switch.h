// The script's switch that stops the main window from being repainted, wholly or inside one
// rectangle, until it is switched on again.
#pragma once

#include <cstdint>

namespace zent::morrow {

// Client coordinates; all four -1 stands for the whole client area.
struct PaintRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool WholeClient() const { return left == -1 && top == -1 && right == -1 && bottom == -1; }
};

struct RedrawSwitch {
    bool paintingOn = true;
    PaintRect suppressed;  // what stays unpainted while painting is off
};

const RedrawSwitch& Redraw();

// Switching to the state it already has only replaces the rectangle.
void SetPainting(bool on, PaintRect suppressed);

// Whether a repaint of the window point (x, y) is held back now.
bool PaintSuppressedAt(int32_t x, int32_t y);

}  // namespace zent::morrow
